#pragma once
// The rolled plates in 3D, each in a colour of its own, to be turned with the mouse: a check of
// the piece against what it joins before steel is cut. The view only draws the triangles of the
// plates' solids (the same the STL holds); it computes no geometry of the piece.
//
// Drawn with a QOpenGLWidget, which a module of its own brings (app/gl_view_module.h). Where
// OpenGL is missing (the offscreen platform, a remote display without GLX), or the module,
// no GL widget is made at all: the view says so in words instead.

#include <QString>
#include <array>
#include <QDialog>
#include <QImage>
#include <QFutureWatcher>
#include <QWidget>
#include <functional>
#include <vector>

#include "model/plate_mesh.h"
#include "pattern/pattern.h"

class QLabel;
class QStackedLayout;

namespace zem::view_module {
class PlatesGl;
}

// Why the GL view cannot be used here: no OpenGL context can be made current, or its module
// does not load. Empty when it can. Tried once.
QString OpenGlProblem();

// One of nine colours a plate is drawn in.
std::array<float, 3> PlateColour(std::size_t index);
// The colour of plate `column` of `around` in strake `ring`: three colours a strake, taken in
// turn round it (its last plate never the first's), the next strake three others, so that no
// two plates that meet, beside or above each other, share one, whatever the counts and stagger.
std::size_t PlateColourIndex(int ring, int column, int around);

class ModelView : public QWidget {
    Q_OBJECT
public:
    explicit ModelView(QWidget* parent = nullptr);

    // The plates to draw; the view turns to its starting angle and fits them in.
    void ShowPlates(std::vector<zem::PlateMesh> plates, std::vector<std::size_t> colours = {});
    // A text in place of the plates ("считается…", or why there is no model).
    void ShowMessage(const QString& text);

    bool Drawing() const;           // the GL view is shown (not a text)
    QString MessageText() const;    // the text shown in place of the view
    std::size_t TriangleCount() const;  // of the plates handed to the view
    // The picture drawn, as on the screen; null when nothing is drawn.
    QImage Picture();

private:
    QStackedLayout* stack_ = nullptr;
    QLabel* message_ = nullptr;
    zem::view_module::PlatesGl* gl_ = nullptr;  // null where OpenGL or the view's module is missing
    std::size_t triangles_ = 0;
};


// The plates' solids of one pattern, triangulated, or why they could not be made.
struct PlateMeshes {
    std::vector<zem::PlateMesh> plates;
    QString problem;
};
using Mesher = std::function<std::vector<zem::PlateMesh>(const zem::Pattern&)>;

// A window of its own with the 3D view of one pattern, the solids made on a worker thread (a
// big piece takes a moment): "считается…" until then. Closing it while they are made is safe.
class ModelDialog : public QDialog {
    Q_OBJECT
public:
    ModelDialog(const zem::Pattern& pattern, Mesher mesher, QWidget* parent = nullptr);
    ~ModelDialog() override;

    const ModelView& View() const { return *view_; }
    bool Calculating() const;

private:
    void Computed();

    ModelView* view_ = nullptr;
    QLabel* summary_ = nullptr;
    QFutureWatcher<PlateMeshes>* computation_ = nullptr;
    std::vector<std::size_t> colours_;  // PlateColourIndex of each plate, in the pattern's order
};
