#include "app/message_sink.h"

#include <QMessageBox>

#include "app/program_texts.h"

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& text)
{
    // No parent: a parentless dialog is centred on the screen rather than on the window.
    QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

}  // namespace

void MessageBoxSink::Information(const QString& text)
{
    ShowBox(QMessageBox::NoIcon, text);
}

void MessageBoxSink::Error(const QString& text)
{
    ShowBox(QMessageBox::Critical, text);
}
