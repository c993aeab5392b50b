#include "app/message_sink.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "app/program_texts.h"

std::unique_ptr<QDialog> MakeInformationBox(const QString& text)
{
    // No parent: a parentless dialog is centred on the screen rather than on the window.
    auto box = std::make_unique<QDialog>();
    box->setWindowTitle(ApplicationTitle());

    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);

    // A message box caps its text at about 500 pixels, which broke most lines of the 43-line
    // help in two and made the box taller than the screen. Here only lines wider than half
    // the screen wrap, and a text taller than the screen scrolls.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int width = std::min(widest + 2, available.width() / 2);
    const int height = label->heightForWidth(width);
    label->resize(width, height);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(label);
    const int highest = available.height() * 3 / 4;
    const int scrollBar = height > highest ? scroll->verticalScrollBar()->sizeHint().width() : 0;
    scroll->setFixedSize(width + scrollBar, std::min(height, highest));

    auto* buttons = new QDialogButtonBox;
    buttons->setCenterButtons(true);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);

    auto* layout = new QVBoxLayout(box.get());
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    return box;
}

void MessageBoxSink::Information(const QString& text)
{
    MakeInformationBox(text)->exec();
}

void MessageBoxSink::Error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool MessageBoxSink::Question(const QString& text)
{
    // Standard buttons, so that Qt's translation loaded at start captions them in Russian.
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), text,
                    QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
