#include "app/model_view.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QStackedLayout>
#include <string>

#include "app/gl_view_module.h"
#include "loader/module_loader.h"

namespace {

namespace view_module = zem::view_module;

const zem::ModuleName kViewModule{"Модуль 3D-вида", view_module::kFileName, view_module::kEntryName,
                                  "Без него нет 3D-вида; всё остальное работает."};

// The module's table, loaded on the first call; null with `error` set when it cannot be.
const view_module::Table* ViewModule(QString& error)
{
    static std::string why;
    static const view_module::Table* const table = zem::LoadTable<view_module::Table>(
        kViewModule, zem::ModuleFiles(kViewModule, ZEM_VIEW_BUILD_DIR), view_module::kVersion, view_module::kLayout, why);
    error = QString::fromStdString(why);
    return table;
}

}  // namespace

QString OpenGlProblem()
{
    static const QString problem = [] {
        QOpenGLContext context;
        if (!context.create())
            return QStringLiteral("3D-вид недоступен: OpenGL на этом экране не работает.");
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface))
            return QStringLiteral("3D-вид недоступен: OpenGL на этом экране не работает.");
        context.doneCurrent();
        // The view's own module is loaded only where it can draw.
        QString error;
        if (!ViewModule(error))
            return QStringLiteral("3D-вид недоступен: %1").arg(error);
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
        QString error;
        gl_ = ViewModule(error)->make(this);
        QWidget* widget = gl_->Widget();
        widget->setObjectName(QStringLiteral("ModelGl"));
        widget->setToolTip(QStringLiteral("Повернуть: тянуть мышью; приблизить: колесо; сначала: двойной щелчок"));
        stack_->addWidget(widget);
    }
    ShowMessage(QString());
}

void ModelView::ShowPlates(std::vector<zem::PlateMesh> plates, std::vector<std::size_t> colours)
{
    triangles_ = 0;
    for (const auto& p : plates)
        triangles_ += p.triangles.size();
    if (!gl_) {
        ShowMessage(OpenGlProblem());
        return;
    }
    std::vector<view_module::Rgb> rgb;
    for (std::size_t p = 0; p < plates.size(); ++p)
        rgb.push_back(PlateColour(p < colours.size() ? colours[p] : p));
    gl_->SetPlates(plates, rgb);
    stack_->setCurrentWidget(gl_->Widget());
}

void ModelView::ShowMessage(const QString& text)
{
    // Without OpenGL the view has only this to say, whatever else there would be.
    message_->setText(gl_ ? text : OpenGlProblem());
    stack_->setCurrentWidget(message_);
}

bool ModelView::Drawing() const { return gl_ && stack_->currentWidget() == gl_->Widget(); }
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

QImage ModelView::Picture() { return Drawing() ? gl_->Picture() : QImage(); }
