#include "app/order_dialog.h"

#include <QApplication>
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
#include <QVBoxLayout>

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
    settings_.quantity = 1;

    editOrder_ = new QPlainTextEdit(this);
    editOrder_->setObjectName(QStringLiteral("EditOrder"));
    editOrder_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editOrder_->setToolTip(QStringLiteral("Строка заголовка «%1», затем по строке на изделие: S Dv Dn H Alfa E, "
                                          "количество и, если нужно, свои настройки деталей (--plates 4 "
                                          "--allowance-joint 5 …). «#» начинает примечание.")
                               .arg(QString::fromUtf8(zem::kOrderHeader.data(),
                                                      static_cast<qsizetype>(zem::kOrderHeader.size()))));
    editOrder_->setPlainText(text.isEmpty() ? QString::fromUtf8(zem::kOrderHeader.data(),
                                                                static_cast<qsizetype>(zem::kOrderHeader.size())) +
                                                  QLatin1Char('\n') + PieceLine(current_, 1) + QLatin1Char('\n')
                                            : text);
    connect(editOrder_, &QPlainTextEdit::textChanged, this, &OrderDialog::Changed);

    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = button("ButtonAddPiece", QStringLiteral("Добавить изделие из окна"));
    QPushButton* open = button("ButtonOpenOrder", QStringLiteral("Открыть…"));
    QPushButton* save = button("ButtonSaveOrder", QStringLiteral("Сохранить…"));
    QPushButton* nest = button("ButtonNestOrder", QStringLiteral("Раскроить"));
    connect(add, &QPushButton::clicked, this, &OrderDialog::AddCurrentPiece);
    connect(nest, &QPushButton::clicked, this, &OrderDialog::Nest);
    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть заказ"), QString(),
                                                          QStringLiteral("Заказ (*.txt);;Все файлы (*)"));
        if (!path.isEmpty())
            OpenOrder(path);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить заказ"), QString(),
                                                    QStringLiteral("Заказ (*.txt)"));
        if (path.isEmpty())
            return;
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
    ok_->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    for (QPushButton* b : {add, open, save, nest})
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

void OrderDialog::Changed()
{
    // What is shown is no longer the text's: nothing is taken until it is nested again.
    result_.reset();
    preview_->Show(std::nullopt);
    labelSummary_->clear();
    ok_->setEnabled(false);
}

void OrderDialog::AddCurrentPiece()
{
    QString text = Text();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    editOrder_->setPlainText(text + PieceLine(current_, 1) + QLatin1Char('\n'));
}

void OrderDialog::Nest()
{
    Changed();
    ShowProblem({});
    if (!settings_.sheet) {
        ShowProblem(QStringLiteral("Заказ раскраивается на листах металла: выберите лист в окне «Раскрой…»."));
        return;
    }
    const std::string text = Text().toStdString();
    zem::OrderFile file = zem::ReadOrderText(text, settings_, {});
    if (file.problem) {
        ShowProblem(OrderProblemText(*file.problem));
        return;
    }
    int line = 0;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result_ = zem::MakeOrder(file.pieces, settings_, options_, {}, &line);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ShowProblem(line > 0 ? QStringLiteral("Строка %1 заказа: %2").arg(line).arg(PlatesRefusalText(e))
                             : PlatesRefusalText(e));
        return;
    }
    preview_->Show(result_);
    labelSummary_->setText(QString::fromStdString(zem::OrderText(*result_, false)).trimmed());
    ok_->setEnabled(true);
}

bool OrderDialog::OpenOrder(const QString& path)
{
    const std::string name = QFile::encodeName(path).toStdString();
    const std::optional<std::string> text = zem::ReadSmallFile(name, zem::kMostListFileBytes);
    if (!text) {
        ShowProblem(QStringLiteral("Файл заказа «%1» не читается (нужен файл не больше 1 МБ).")
                        .arg(QFileInfo(path).fileName()));
        return false;
    }
    ShowProblem({});
    editOrder_->setPlainText(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
    return true;
}

bool OrderDialog::SaveOrder(const QString& path)
{
    const QByteArray bytes = Text().toUtf8();
    const std::filesystem::path target(QFile::encodeName(path).toStdString());
    const zem::WriteOutcome outcome =
        zem::WriteFileAtomically(target, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!outcome.ok) {
        ShowProblem(WriteFailureText(QDir::toNativeSeparators(path), outcome.cause, QString::fromStdString(outcome.reason)));
        return false;
    }
    ShowProblem({});
    return true;
}
