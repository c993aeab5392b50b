/*
 * Edits an order as text, nests it on sheets on a worker thread and enables OK once the text shown
 * has been nested. Nest parses the text and hands the worker copies, a stop token and shared
 * progress counts; Nested receives the outcome on the GUI thread. Stale outcomes are kept out by
 * two numbers: Changed and CancelNesting raise generation_, Nest notes it in nestingGeneration_,
 * and Nested drops an outcome when they differ. A stop is just a request, so running_ stays true
 * until the worker has really returned, and there is never a second nesting beside it.
 */
#include "app/order_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <filesystem>
#include <string>

#include "app/fabrication_texts.h"
#include "app/layout_dialog.h"
#include "app/program_texts.h"
#include "output/accuracy.h"
#include "output/atomic_file.h"
#include "output/order_file.h"

namespace {

// A line of the order file for a piece of the window's inputs, `count` of it.
QString PieceLine(const zem::InputTexts& t, int count)
{
    // The six texts are put in by one call, which leaves %7 as the marker for the count. The order
    // of the fields is the one the editor's tooltip gives.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(QString::fromStdString(t.S), QString::fromStdString(t.Dv), QString::fromStdString(t.Dn),
             QString::fromStdString(t.H), QString::fromStdString(t.Alfa), QString::fromStdString(t.E))
        .arg(count);
}

}  // namespace

OrderDialog::OrderDialog(const zem::InputTexts& current, const zem::FabricationSettings& settings,
                         const zem::PatternOptions& options, const QString& text, QWidget* parent)
    : QDialog(parent), current_(current), settings_(settings), options_(options)
{
    setWindowTitle(QStringLiteral("Заказ"));
    // The window's choice of a division gets its second here too, for each line.
    if (!settings_.choiceSeconds)
        settings_.choiceSeconds = kWindowChoiceSeconds;
    // Each line of an order states its own quantity, so one carried over from the settings passed
    // in must not count as well.
    settings_.quantity = 1;

    editOrder_ = new QPlainTextEdit(this);
    editOrder_->setObjectName(QStringLiteral("EditOrder"));
    editOrder_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editOrder_->setToolTip(QStringLiteral("Строка заголовка «%1», затем по строке на изделие: S Dv Dn H Alfa E, "
                                          "количество и, если нужно, свои настройки деталей (--plates 4 "
                                          "--allowance-joint 5 …). «#» начинает примечание.")
                               .arg(QString::fromUtf8(zem::kOrderHeader.data(),
                                                      static_cast<qsizetype>(zem::kOrderHeader.size()))));
    // An empty text starts the order with the header and one piece from the window, which can be
    // nested at once.
    editOrder_->setPlainText(text.isEmpty() ? QString::fromUtf8(zem::kOrderHeader.data(),
                                                                static_cast<qsizetype>(zem::kOrderHeader.size())) +
                                                  QLatin1Char('\n') + PieceLine(current_, 1) + QLatin1Char('\n')
                                            : text);
    // Connected after the first text is set: Changed uses the preview, the summary and the OK
    // button, which do not exist yet at that point.
    connect(editOrder_, &QPlainTextEdit::textChanged, this, &OrderDialog::Changed);

    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // A push button in a dialog is an auto-default one unless told otherwise, and Enter could
        // then press it.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = button("ButtonAddPiece", QStringLiteral("Добавить изделие из окна"));
    QPushButton* open = button("ButtonOpenOrder", QStringLiteral("Открыть…"));
    QPushButton* save = button("ButtonSaveOrder", QStringLiteral("Сохранить…"));
    nest_ = button("ButtonNestOrder", QStringLiteral("Раскроить"));
    cancel_ = button("ButtonCancelOrder", QStringLiteral("Отменить"));
    cancel_->setVisible(false);
    connect(add, &QPushButton::clicked, this, &OrderDialog::AddCurrentPiece);
    connect(nest_, &QPushButton::clicked, this, &OrderDialog::Nest);
    connect(cancel_, &QPushButton::clicked, this, &OrderDialog::CancelNesting);
    // One watcher serves every nesting; each call of Nest gives it a new future, and the
    // connection made here stays.
    nesting_ = new QFutureWatcher<Outcome>(this);
    connect(nesting_, &QFutureWatcherBase::finished, this, &OrderDialog::Nested);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, &OrderDialog::ShowProgress);
    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть заказ"), QString(),
                                                          QStringLiteral("Заказ (*.txt);;Все файлы (*)"));
        // An empty path means that the user closed the file dialog without choosing.
        if (!path.isEmpty())
            OpenOrder(path);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить заказ"), QString(),
                                                    QStringLiteral("Заказ (*.txt)"));
        if (path.isEmpty())
            return;
        // The name "order" becomes "order.txt", while a name with a suffix of its own is kept.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".txt");
        SaveOrder(path);
    });

    preview_ = new LayoutPreview(this);
    preview_->setMinimumSize(420, 260);
    labelSummary_ = new QLabel(this);
    labelSummary_->setObjectName(QStringLiteral("LabelOrderSummary"));
    labelSummary_->setWordWrap(true);
    labelSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labelProblem_ = new QLabel(this);
    labelProblem_->setObjectName(QStringLiteral("LabelOrderProblem"));
    labelProblem_->setWordWrap(true);
    QPalette warning = labelProblem_->palette();
    warning.setColor(QPalette::WindowText, QColor(170, 20, 20));
    labelProblem_->setPalette(warning);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    // Nested enables OK after a success, and Changed disables it again.
    ok_->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    for (QPushButton* b : {add, open, save, nest_, cancel_})
        row->addWidget(b);
    auto* left = new QVBoxLayout;
    left->addWidget(editOrder_, 1);
    left->addLayout(row);
    auto* right = new QVBoxLayout;
    right->addWidget(preview_, 1);
    right->addWidget(labelSummary_);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addWidget(labelProblem_);
    all->addWidget(buttons);
    resize(1000, 560);
}

QString OrderDialog::Text() const { return editOrder_->toPlainText(); }

QString OrderDialog::Problem() const { return labelProblem_->text(); }

void OrderDialog::ShowProblem(const QString& problem) { labelProblem_->setText(problem); }

// Does not wait for the worker. Its function captures no pointer to the dialog, and its own shared
// pointer keeps the progress counts alive, so it can finish after the dialog is gone.
OrderDialog::~OrderDialog() { stopNesting_.request_stop(); }

// Runs on every edit, including texts set by AddCurrentPiece and OpenOrder, and at the start of
// Nest. It leaves the problem label alone; callers clear that themselves.
void OrderDialog::Changed()
{
    // What is shown is no longer the text's: nothing is taken until it is nested again, and a
    // nesting under way is of a text no longer asked for.
    if (running_)
        stopNesting_.request_stop();
    // Raised even with nothing running, so a number noted earlier can no longer match.
    ++generation_;
    result_.reset();
    preview_->Show(std::nullopt);
    labelSummary_->clear();
    ok_->setEnabled(false);
}

void OrderDialog::AddCurrentPiece()
{
    QString text = Text();
    // Without the line break the new piece would be joined to an unfinished last line.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    // Replacing the whole text fires textChanged, so an earlier result is dropped by Changed. It
    // also clears the editor's undo history.
    editOrder_->setPlainText(text + PieceLine(current_, 1) + QLatin1Char('\n'));
}

void OrderDialog::Nest()
{
    // Also true after a cancel or an edit, until the stopped worker has returned.
    if (running_)
        return;
    // The text is the same, but the old result has to go first: if a check below fails, no earlier
    // nesting is left for OK to take.
    Changed();
    ShowProblem({});
    if (!settings_.sheet) {
        ShowProblem(QStringLiteral("Заказ раскраивается на листах металла: выберите лист в окне «Раскрой…»."));
        return;
    }
    // The text is read here on the GUI thread, so a mistake in it is shown at once and no worker
    // is started.
    zem::OrderFile file = zem::ReadOrderText(Text().toStdString(), settings_, {});
    if (file.problem) {
        ShowProblem(OrderProblemText(*file.problem));
        return;
    }
    running_ = true;
    // Noted after Changed has raised the number, otherwise the outcome would count as stale from
    // the start.
    nestingGeneration_ = generation_;
    // A stop once requested cannot be taken back, so each nesting needs a new source; with the old
    // one a nesting after a cancel would be stopped from the outset.
    stopNesting_ = std::stop_source();
    // A new object for each run, so the counts start afresh.
    progress_ = std::make_shared<zem::NestingProgress>();
    nest_->setEnabled(false);
    cancel_->setVisible(true);
    labelSummary_->setText(QStringLiteral("раскраивается…"));
    progressTimer_->start();
    // The worker gets copies and shares the progress counts; its result comes back on this
    // thread through the watcher, and not at all once the dialog is gone.
    nesting_->setFuture(QtConcurrent::run([pieces = std::move(file.pieces), settings = settings_, options = options_,
                                           stop = stopNesting_.get_token(), progress = progress_] {
        Outcome outcome;
        // MakeOrder is given its address, and the handler below reads it after an exception. Above
        // zero it names the line of the order at fault; at zero the text goes without a line
        // number.
        int line = 0;
        try {
            outcome.pattern = zem::MakeOrder(pieces, settings, options, stop, &line, progress.get());
        } catch (const zem::NestingCancelled&) {
            // Stands before the general handler, so that a cancel gets its own words and not those
            // of a refusal.
            outcome.problem = QStringLiteral("Раскрой заказа отменен.");
        } catch (const std::exception& e) {
            outcome.problem = line > 0 ? QStringLiteral("Строка %1 заказа: %2").arg(line).arg(PlatesRefusalText(e))
                                       : PlatesRefusalText(e);
        } catch (...) {
            // No exception leaves the worker's function, so Nested can call result() without one
            // being thrown at it.
            outcome.problem = PlatesRefusalText();
        }
        return outcome;
    }));
}

void OrderDialog::ShowProgress()
{
    // The timer goes on after a cancel or an edit until the worker returns; comparing the numbers
    // keeps it from writing into the cleared summary.
    if (!running_ || !progress_ || nestingGeneration_ != generation_)
        return;
    const int total = progress_->total;
    const int done = progress_->done;
    if (total > 0)
        labelSummary_->setText(done + 1 < total ? QStringLiteral("раскраивается… строка %1 из %2").arg(done + 1).arg(total - 1)
                                                : QStringLiteral("раскраивается… все детали на листы"));
}

void OrderDialog::CancelNesting()
{
    if (!running_)
        return;
    stopNesting_.request_stop();
    // The worker may finish before it notices the stop. With the number raised, say from 5 to 6
    // against a noted 5, Nested drops even a complete pattern.
    ++generation_;
    labelSummary_->clear();
    ShowProblem(QStringLiteral("Раскрой заказа отменен."));
}

void OrderDialog::Nested()
{
    // The state and the buttons are restored before the outcome is judged; a return for a stale
    // one would otherwise leave the dialog locked.
    running_ = false;
    progressTimer_->stop();
    nest_->setEnabled(true);
    cancel_->setVisible(false);
    Outcome outcome = nesting_->result();
    // A text changed or a nesting cancelled meanwhile: this result is no longer asked for.
    if (nestingGeneration_ != generation_)
        return;
    // An outcome holds either a pattern or a problem text, so a missing pattern means there is
    // something to show.
    if (!outcome.pattern) {
        labelSummary_->clear();
        ShowProblem(outcome.problem);
        return;
    }
    // Stored before OK is enabled, so Result() has a value whenever OK can be pressed.
    result_ = std::move(outcome.pattern);
    preview_->Show(result_);
    labelSummary_->setText(QString::fromStdString(zem::OrderText(*result_, false)).trimmed());
    ok_->setEnabled(true);
}

bool OrderDialog::OpenOrder(const QString& path)
{
    const std::string name = QFile::encodeName(path).toStdString();
    // Gives nothing for a file that cannot be read or is over the size limit; the editor is then
    // left untouched.
    const std::optional<std::string> text = zem::ReadSmallFile(name, zem::kMostListFileBytes);
    if (!text) {
        ShowProblem(QStringLiteral("Файл заказа «%1» не читается (нужен файл не больше 1 МБ).")
                        .arg(QFileInfo(path).fileName()));
        return false;
    }
    ShowProblem({});
    // The bytes are taken as UTF-8, the encoding SaveOrder writes. Setting the text runs Changed,
    // so the opened order has to be nested before OK.
    editOrder_->setPlainText(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
    return true;
}

bool OrderDialog::SaveOrder(const QString& path)
{
    // Held in a local variable because the view passed to the writer points into it.
    const QByteArray bytes = Text().toUtf8();
    const std::filesystem::path target(QFile::encodeName(path).toStdString());
    const zem::WriteOutcome outcome =
        zem::WriteFileAtomically(target, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The text is not altered by saving, so an order already nested stays valid whether or not the
    // write succeeds.
    if (!outcome.ok) {
        ShowProblem(WriteFailureText(QDir::toNativeSeparators(path), outcome.cause, QString::fromStdString(outcome.reason)));
        return false;
    }
    ShowProblem({});
    return true;
}
