/*
 * Turns plate solids into coloured triangles and draws them with OpenGL, or shows a text where
 * there is no model or no OpenGL. ModelDialog runs the mesher on a worker thread; the watcher's
 * finished signal brings the outcome back to the GUI thread, where Computed passes either the
 * meshes or the problem text to ModelView. The GL widget takes the meshes in two steps: SetPlates
 * builds the vertex array in ordinary memory, and the next paintGL, which has a current context,
 * uploads it. The uploaded_ flag links the two steps. Every path that touches gl_ first has to
 * allow for its being null.
 */
#include "app/model_view.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QStackedLayout>
#include <QVector3D>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Each vertex: position, normal, colour.
constexpr int kFloatsPerVertex = 9;

// The normal goes in with w = 0, so the view's shift does not touch it; this holds while modelView
// only turns and shifts, as in paintGL. Brightness runs from 0.35 for a face edge-on to the light
// up to 1.0 for one square to it. The attribute and uniform names are repeated as strings in
// initializeGL and paintGL.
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

// The three corners of a triangle carry the same normal and colour, so the interpolated shade is
// even across the face.
const char* const kFragmentShader = R"(
varying mediump vec3 shade;
void main()
{
    gl_FragColor = vec4(shade, 1.0);
}
)";

}  // namespace

QString OpenGlProblem()
{
    // The static is filled by the first call and kept until the program ends, so later calls cost
    // nothing. That first call needs the application object to exist and must come from the GUI
    // thread, as Qt requires for an offscreen surface.
    static const QString problem = [] {
        QOpenGLContext context;
        if (!context.create())
            return QStringLiteral("3D-вид недоступен: OpenGL на этом экране не работает.");
        // A context can be created and still fail to become current, so it is tried on a surface
        // of the same format without opening a window.
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface))
            return QStringLiteral("3D-вид недоступен: OpenGL на этом экране не работает.");
        context.doneCurrent();
        return QString();
    }();
    return problem;
}

std::array<float, 3> PlateColour(std::size_t index)
{
    // Steel blue, ochre, green, brick, violet, teal, olive, grey, rose: told apart in daylight.
    // Nine: three for each of three strakes in turn (PlateColourIndex).
    static constexpr std::array<std::array<float, 3>, 9> kColours{{
        {0.30f, 0.50f, 0.80f}, {0.85f, 0.65f, 0.20f}, {0.35f, 0.70f, 0.35f}, {0.80f, 0.35f, 0.30f},
        {0.60f, 0.40f, 0.75f}, {0.25f, 0.70f, 0.70f}, {0.65f, 0.65f, 0.25f}, {0.60f, 0.60f, 0.60f},
        {0.85f, 0.45f, 0.65f},
    }};
    // The index wraps, so index 9 takes the first colour again.
    return kColours[index % kColours.size()];
}

std::size_t PlateColourIndex(int ring, int column, int around)
{
    // Of three in turn, a last plate that would take the first's colour takes the middle one,
    // which neither the first nor the one before it (the third) has.
    int k = column % 3;
    // With around = 4 the columns 0 to 3 get k = 0, 1, 2, 1 instead of 0, 1, 2, 0, where the last
    // would match its neighbour, the first. A strake of one plate is left out of this: its plate
    // is both first and last and keeps k = 0.
    if (around > 1 && column == around - 1 && k == 0)
        k = 1;
    // Strake 0 uses colours 0 to 2, strake 1 uses 3 to 5, strake 2 uses 6 to 8, and strake 3
    // starts over. Ring and column count from zero.
    return static_cast<std::size_t>(3 * (ring % 3) + k);
}

// The GL part of ModelView: one vertex buffer of all plates' triangles, an orbit camera about
// the middle of their box.
class ModelGlWidget : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    explicit ModelGlWidget(QWidget* parent) : QOpenGLWidget(parent) { setMinimumSize(200, 200); }
    // The buffer and the program belong to the widget's GL context, so they are freed here while
    // it is current. Left to the member destructors, they would go after doneCurrent.
    ~ModelGlWidget() override
    {
        makeCurrent();
        buffer_.destroy();
        program_.reset();
        doneCurrent();
    }

    // Makes no GL call, so it may run before the widget was ever shown. The old plates are
    // replaced as a whole and the camera goes back to its starting position.
    void SetPlates(const std::vector<zem::PlateMesh>& plates, const std::vector<std::size_t>& colours)
    {
        vertices_.clear();
        // Starting from the infinities lets the first vertex set both bounds.
        float low[3] = {INFINITY, INFINITY, INFINITY};
        float high[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (std::size_t p = 0; p < plates.size(); ++p) {
            // Without a colour given for it, a plate takes the one of its own position in the
            // list.
            const auto colour = PlateColour(p < colours.size() ? colours[p] : p);
            const auto& mesh = plates[p];
            for (const auto& t : mesh.triangles) {
                const QVector3D a(mesh.vertices[t[0]][0], mesh.vertices[t[0]][1], mesh.vertices[t[0]][2]);
                const QVector3D b(mesh.vertices[t[1]][0], mesh.vertices[t[1]][1], mesh.vertices[t[1]][2]);
                const QVector3D c(mesh.vertices[t[2]][0], mesh.vertices[t[2]][1], mesh.vertices[t[2]][2]);
                // Flat shading: the plates are thin, and their edges show best with a face's
                // own normal.
                const QVector3D n = QVector3D::crossProduct(b - a, c - a).normalized();
                // Corners are not shared between triangles, since each face needs its own normal:
                // a triangle adds 3 vertices, 27 floats.
                for (const QVector3D& v : {a, b, c}) {
                    vertices_.insert(vertices_.end(), {v.x(), v.y(), v.z(), n.x(), n.y(), n.z(),
                                                       colour[0], colour[1], colour[2]});
                    for (int k = 0; k < 3; ++k) {
                        low[k] = std::min(low[k], v[k]);
                        high[k] = std::max(high[k], v[k]);
                    }
                }
            }
        }
        // With no vertex the bounds are still infinite, and a centre computed from them would not
        // be a number.
        if (vertices_.empty()) {
            centre_ = QVector3D();
            radius_ = 1;
        } else {
            centre_ = QVector3D((low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2);
            // Half the diagonal of the box is the radius of a sphere round it: a box of 300 by 400
            // by 1200 has the diagonal 1300 and gives 650. The floor of 1 keeps the camera
            // distance above zero for a tiny or degenerate model.
            radius_ = std::max(1.0f, QVector3D(high[0] - low[0], high[1] - low[1], high[2] - low[2]).length() / 2);
        }
        yaw_ = -30;
        pitch_ = 25;
        zoom_ = 1;
        uploaded_ = false;
        update();
    }

protected:
    // Qt calls this before the first paint, and again if the widget gets a new context, for
    // instance after moving to another window. The program is therefore built afresh and the
    // vertices are marked as not uploaded.
    void initializeGL() override
    {
        initializeOpenGLFunctions();
        program_.emplace();
        program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
        program_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
        // Locations take effect at linking, so they are bound before it. The loops in paintGL rely
        // on 0, 1 and 2 being in the order of the floats of a vertex.
        program_->bindAttributeLocation("position", 0);
        program_->bindAttributeLocation("normal", 1);
        program_->bindAttributeLocation("colour", 2);
        // An empty program_ is the sign of failure: paintGL then clears the background and draws
        // nothing.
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
        // Turning and zooming change just the matrices, so the vertices are copied once after each
        // SetPlates or initializeGL.
        if (!uploaded_) {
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
        // The near plane must stay above zero. In a square view at zoom 1 the distance is about
        // 3.9 radii and the first term serves; from a zoom of about 1.9 the camera is within two
        // radii and distance / 1000 takes over.
        projection.perspective(kFieldDeg, aspect, std::max(distance - 2 * radius_, distance / 1000),
                               distance + 2 * radius_);
        // The steps act on a vertex from the last to the first: centre to the origin, yaw about
        // the model's own z, tilt, then push away from the eye. In another order the model would
        // not turn about its middle.
        QMatrix4x4 view;
        view.translate(0, 0, -distance);
        // Pitch 0 looks from the side, 90 straight down from above, -90 from below.
        view.rotate(pitch_ - 90, 1, 0, 0);  // the piece stands on its lower circle, z up
        view.rotate(yaw_, 0, 0, 1);
        view.translate(-centre_);
        program_->setUniformValue("modelView", view);
        program_->setUniformValue("projection", projection);
        const int stride = kFloatsPerVertex * static_cast<int>(sizeof(float));
        // Position, normal and colour start at bytes 0, 12 and 24 of a vertex, and the next vertex
        // follows after 36.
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
    // Half a degree per pixel: a drag of 100 pixels turns the model by 50 degrees. Yaw may grow
    // without limit, while pitch stops at straight up and down, so the piece is never turned
    // upside down.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const QPointF step = event->position() - last_;
        last_ = event->position();
        yaw_ += static_cast<float>(step.x()) * 0.5f;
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
    // Qt reports 120 for one notch of an ordinary wheel. Each notch multiplies the zoom by 1.15,
    // so two give about 1.32 and the same number back undoes them, short of the limits.
    void wheelEvent(QWheelEvent* event) override
    {
        const float notches = static_cast<float>(event->angleDelta().y()) / 120.0f;
        zoom_ = std::clamp(zoom_ * std::pow(1.15f, notches), 0.2f, 20.0f);
        update();
    }

private:
    // Kept after the upload too: its size gives paintGL the vertex count, and a new context is
    // filled from it.
    std::vector<float> vertices_;
    QVector3D centre_;
    float radius_ = 1;
    float yaw_ = -30;
    float pitch_ = 25;
    float zoom_ = 1;
    QPointF last_;
    std::optional<QOpenGLShaderProgram> program_;
    QOpenGLBuffer buffer_{QOpenGLBuffer::VertexBuffer};
    bool uploaded_ = false;
};

// The message page is always made, the GL page only if OpenGL works. The choice is final for this
// view, so gl_ never changes afterwards.
ModelView::ModelView(QWidget* parent) : QWidget(parent)
{
    stack_ = new QStackedLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("ModelMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setMinimumSize(200, 200);
    stack_->addWidget(message_);
    const QString problem = OpenGlProblem();
    if (problem.isEmpty()) {
        gl_ = new ModelGlWidget(this);
        gl_->setObjectName(QStringLiteral("ModelGl"));
        gl_->setToolTip(QStringLiteral("Повернуть: тянуть мышью; приблизить: колесо; сначала: двойной щелчок"));
        stack_->addWidget(gl_);
    }
    ShowMessage(QString());
}

// The triangles are counted before the check for OpenGL, so TriangleCount is right even where
// nothing can be drawn.
void ModelView::ShowPlates(std::vector<zem::PlateMesh> plates, std::vector<std::size_t> colours)
{
    triangles_ = 0;
    for (const auto& p : plates)
        triangles_ += p.triangles.size();
    if (!gl_) {
        ShowMessage(OpenGlProblem());
        return;
    }
    gl_->SetPlates(plates, colours);
    stack_->setCurrentWidget(gl_);
}

void ModelView::ShowMessage(const QString& text)
{
    // Without OpenGL the view has only this to say, whatever else there would be.
    message_->setText(gl_ ? text : OpenGlProblem());
    stack_->setCurrentWidget(message_);
}

// Tells which page is in front; it is true after ShowPlates with an empty list as well.
bool ModelView::Drawing() const { return gl_ && stack_->currentWidget() == gl_; }
QString ModelView::MessageText() const { return message_->text(); }
std::size_t ModelView::TriangleCount() const { return triangles_; }

namespace {

// Runs on the worker thread and touches no widget. A standard exception from the mesher becomes
// text here, which Computed can show, instead of being thrown again by result().
PlateMeshes MakeMeshes(const Mesher& mesher, const zem::Pattern& pattern)
{
    PlateMeshes out;
    try {
        out.plates = mesher(pattern);
    } catch (const std::exception& e) {
        out.problem = QStringLiteral("3D-модель не построена: %1").arg(QString::fromUtf8(e.what()));
    }
    return out;
}

}  // namespace

ModelDialog::ModelDialog(const zem::Pattern& pattern, Mesher mesher, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ModelDialog"));
    setWindowTitle(QStringLiteral("3D-вид"));
    auto* layout = new QVBoxLayout(this);
    view_ = new ModelView(this);
    view_->setMinimumSize(480, 420);
    layout->addWidget(view_, 1);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("ModelSummary"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const std::size_t plates = pattern.plates.size();
    // Colours are matched to the meshes by position, so the mesher has to return the plates in the
    // pattern's order. Plates of an undivided pattern all get colour 0.
    for (const zem::Plate& plate : pattern.plates)
        colours_.push_back(pattern.divided ? PlateColourIndex(plate.facts.ring, plate.facts.column,
                                                              pattern.division.Around(plate.facts.ring))
                                           : 0);
    summary_->setText(plates > 1 ? QStringLiteral("Деталей: %1, каждая своим цветом, по порядку от шва.").arg(plates)
                                 : QStringLiteral("Развертка одной деталью."));
    // Without OpenGL no meshing is started and computation_ stays null, which the destructor and
    // Calculating allow for.
    if (!OpenGlProblem().isEmpty()) {
        view_->ShowMessage(OpenGlProblem());
        return;
    }
    view_->ShowMessage(QStringLiteral("считается…"));
    // The watcher is the dialog's child: a dialog closed while the solids are made is never
    // called back once it is gone, and the worker's copy of the pattern keeps it alive.
    computation_ = new QFutureWatcher<PlateMeshes>(this);
    // Connected before setFuture, so that even a very quick computation is reported.
    connect(computation_, &QFutureWatcherBase::finished, this, &ModelDialog::Computed);
    computation_->setFuture(QtConcurrent::run(MakeMeshes, std::move(mesher), pattern));
}

ModelDialog::~ModelDialog()
{
    // The worker holds only its own copies; waiting here keeps it from outliving the program.
    if (computation_)
        computation_->waitForFinished();
}

// May turn false shortly before Computed has run, since the finished signal arrives through the
// event loop.
bool ModelDialog::Calculating() const { return computation_ && computation_->isRunning(); }

void ModelDialog::Computed()
{
    PlateMeshes result = computation_->result();
    if (!result.problem.isEmpty())
        view_->ShowMessage(result.problem);
    else
        view_->ShowPlates(std::move(result.plates), colours_);
}

// Drawing() being true also guarantees that gl_ is not null.
QImage ModelView::Picture() { return Drawing() ? gl_->grabFramebuffer() : QImage(); }
