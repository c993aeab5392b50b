// The 3D view's GL part (app/gl_view_module.h): a QOpenGLWidget behind one exported entry
// point, so that only a window that shows a model loads Qt's OpenGL libraries.
#include "app/gl_view_module.h"

#include <QMatrix4x4>
#include <QMouseEvent>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QVector3D>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

namespace zem {

namespace {

// Each vertex: position, normal, colour.
constexpr int kFloatsPerVertex = 9;

// The names here are bound in initializeGL and set in paintGL, so a rename has to be made in all
// three places. The normal gets w = 0, which keeps the view's shift out of it; the view only turns
// and shifts, so no separate normal matrix is needed. Brightness runs from 0.35 for a face edge-on
// to the light up to 1.0 for one square to it.
const char* const kVertexShader = R"(
attribute highp vec3 position;
attribute highp vec3 normal;
attribute mediump vec3 colour;
uniform highp mat4 modelView;
uniform highp mat4 projection;
varying mediump vec3 shade;
void main()
{
    // The normal is turned with the model; the light comes from over the viewer's shoulder.
    // Both sides of a face are lit alike: the inside of a plate is as much to be seen.
    vec3 n = normalize((modelView * vec4(normal, 0.0)).xyz);
    float lit = abs(dot(n, normalize(vec3(0.3, 0.5, 1.0))));
    shade = colour * (0.35 + 0.65 * lit);
    gl_Position = projection * modelView * vec4(position, 1.0);
}
)";

const char* const kFragmentShader = R"(
varying mediump vec3 shade;
void main()
{
    gl_FragColor = vec4(shade, 1.0);
}
)";

// The GL part of ModelView: one vertex buffer of all plates' triangles, an orbit camera about
// the middle of their box.
class ModelGlWidget final : public QOpenGLWidget, public view_module::PlatesGl, protected QOpenGLFunctions {
public:
    explicit ModelGlWidget(QWidget* parent) : QOpenGLWidget(parent) { setMinimumSize(200, 200); }
    QWidget* Widget() override { return this; }
    // Renders a frame first, so plates set just before are in the picture.
    QImage Picture() override { return grabFramebuffer(); }
    ~ModelGlWidget() override
    {
        // The buffer and the program belong to this widget's context and can be freed only while
        // it is current, so this comes before the base class takes the context down.
        makeCurrent();
        buffer_.destroy();
        program_.reset();
        doneCurrent();
    }

    // Touches only memory, no GL: it may run before initializeGL, and paintGL uploads the vertices
    // later.
    void SetPlates(const std::vector<zem::PlateMesh>& plates, const std::vector<view_module::Rgb>& colours) override
    {
        vertices_.clear();
        float low[3] = {INFINITY, INFINITY, INFINITY};
        float high[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (std::size_t p = 0; p < plates.size(); ++p) {
            // A plate beyond the end of colours is drawn grey.
            const view_module::Rgb colour = p < colours.size() ? colours[p] : view_module::Rgb{0.6f, 0.6f, 0.6f};
            const auto& mesh = plates[p];
            for (const auto& t : mesh.triangles) {
                const QVector3D a(mesh.vertices[t[0]][0], mesh.vertices[t[0]][1], mesh.vertices[t[0]][2]);
                const QVector3D b(mesh.vertices[t[1]][0], mesh.vertices[t[1]][1], mesh.vertices[t[1]][2]);
                const QVector3D c(mesh.vertices[t[2]][0], mesh.vertices[t[2]][1], mesh.vertices[t[2]][2]);
                // Flat shading: the plates are thin, and their edges show best with a face's
                // own normal.
                const QVector3D n = QVector3D::crossProduct(b - a, c - a).normalized();
                for (const QVector3D& v : {a, b, c}) {
                    // Corners are repeated, not shared, because each face has its own normal: two
                    // triangles give 6 vertices, 54 floats.
                    vertices_.insert(vertices_.end(), {v.x(), v.y(), v.z(), n.x(), n.y(), n.z(),
                                                       colour[0], colour[1], colour[2]});
                    for (int k = 0; k < 3; ++k) {
                        low[k] = std::min(low[k], v[k]);
                        high[k] = std::max(high[k], v[k]);
                    }
                }
            }
        }
        // With no triangle the bounds are still infinite and would make the centre NaN.
        if (vertices_.empty()) {
            centre_ = QVector3D();
            radius_ = 1;
        } else {
            centre_ = QVector3D((low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2);
            // Half the box's diagonal: a box of 600 × 800 × 0 gives 500. The minimum of 1 keeps
            // the camera distance above zero for a single point.
            radius_ = std::max(1.0f, QVector3D(high[0] - low[0], high[1] - low[1], high[2] - low[2]).length() / 2);
        }
        yaw_ = -30;
        pitch_ = 25;
        zoom_ = 1;
        uploaded_ = false;
        update();
    }

protected:
    void initializeGL() override
    {
        initializeOpenGLFunctions();
        program_.emplace();
        program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
        program_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
        // Locations take effect only at linking, so they are bound before it; 0, 1, 2 are the k of
        // paintGL's loop.
        program_->bindAttributeLocation("position", 0);
        program_->bindAttributeLocation("normal", 1);
        program_->bindAttributeLocation("colour", 2);
        // Without a linked program paintGL shows just the background.
        if (!program_->link())
            program_.reset();
        buffer_.create();
        uploaded_ = false;
    }

    void paintGL() override
    {
        glClearColor(0.97f, 0.97f, 0.95f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!program_ || vertices_.empty())
            return;
        glEnable(GL_DEPTH_TEST);
        buffer_.bind();
        if (!uploaded_) {
            // The size is in bytes, not floats.
            buffer_.allocate(vertices_.data(), static_cast<int>(vertices_.size() * sizeof(float)));
            uploaded_ = true;
        }
        program_->bind();
        const float aspect = static_cast<float>(width()) / static_cast<float>(std::max(1, height()));
        constexpr float kFieldDeg = 30;
        // Far enough that the bounding sphere fills the narrower side of the view.
        const float fit = radius_ / std::sin(kFieldDeg / 2 * static_cast<float>(M_PI) / 180) /
                          std::min(1.0f, aspect);
        const float distance = fit / zoom_;
        QMatrix4x4 projection;
        // The near plane must stay above zero. Radius 500 at distance 1932 gives 932; zoomed in 4
        // times, 483 - 1000 is negative and 0.483 is used.
        projection.perspective(kFieldDeg, aspect, std::max(distance - 2 * radius_, distance / 1000),
                               distance + 2 * radius_);
        QMatrix4x4 view;
        // Each call multiplies from the right, so a point goes through them from last to first:
        // centre to the origin, yaw, tilt, then away from the camera.
        view.translate(0, 0, -distance);
        view.rotate(pitch_ - 90, 1, 0, 0);  // the piece stands on its lower circle, z up
        view.rotate(yaw_, 0, 0, 1);
        view.translate(-centre_);
        program_->setUniformValue("modelView", view);
        program_->setUniformValue("projection", projection);
        const int stride = kFloatsPerVertex * static_cast<int>(sizeof(float));
        // Offsets 0, 12 and 24 bytes in a stride of 36, in the order SetPlates writes them.
        for (int k = 0; k < 3; ++k) {
            program_->enableAttributeArray(k);
            program_->setAttributeBuffer(k, GL_FLOAT, k * 3 * static_cast<int>(sizeof(float)), 3, stride);
        }
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / kFloatsPerVertex));
        for (int k = 0; k < 3; ++k)
            program_->disableAttributeArray(k);
        program_->release();
        buffer_.release();
    }

    void mousePressEvent(QMouseEvent* event) override { last_ = event->position(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const QPointF step = event->position() - last_;
        last_ = event->position();
        yaw_ += static_cast<float>(step.x()) * 0.5f;
        // Half a degree per pixel. Pitch stops at straight above and straight below, so the piece
        // never turns over; yaw is free.
        pitch_ = std::clamp(pitch_ + static_cast<float>(step.y()) * 0.5f, -90.0f, 90.0f);
        update();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        yaw_ = -30;
        pitch_ = 25;
        zoom_ = 1;
        update();
    }
    void wheelEvent(QWheelEvent* event) override
    {
        const float notches = static_cast<float>(event->angleDelta().y()) / 120.0f;
        // A power makes equal steps in and out cancel, except at the limits: two notches give
        // 1.3225, and part notches work too.
        zoom_ = std::clamp(zoom_ * std::pow(1.15f, notches), 0.2f, 20.0f);
        update();
    }

private:
    // Kept after the upload: paintGL takes the vertex count from it.
    std::vector<float> vertices_;
    QVector3D centre_;
    float radius_ = 1;
    float yaw_ = -30;
    float pitch_ = 25;
    float zoom_ = 1;
    QPointF last_;
    std::optional<QOpenGLShaderProgram> program_;
    QOpenGLBuffer buffer_{QOpenGLBuffer::VertexBuffer};
    // False while buffer_ does not yet hold the present vertices_.
    bool uploaded_ = false;
};

view_module::PlatesGl* Make(QWidget* parent) { return new ModelGlWidget(parent); }

constexpr view_module::Table kTable{view_module::kVersion, view_module::kLayout, &Make};

}  // namespace

}  // namespace zem

// C linkage keeps the exported name equal to kEntryName, and the signature must match Entry. The
// table is static, so the pointer holds as long as the module is loaded.
extern "C" __attribute__((visibility("default"))) const zem::view_module::Table* zem_view_module() noexcept {
    return &zem::kTable;
}
