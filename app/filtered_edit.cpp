#include "app/filtered_edit.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <utility>

namespace {

// Whether a key event types characters into the box, as opposed to an editing command.
bool TypesCharacters(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    // Delete reports the DEL character on some platforms; it is an editing key.
    if (event.key() == Qt::Key_Delete)
        return false;
    static const QKeySequence::StandardKey kEditingKeys[] = {
        QKeySequence::Paste, QKeySequence::Copy,  QKeySequence::Cut,
        QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo,
        QKeySequence::DeleteEndOfWord,
    };
    for (const QKeySequence::StandardKey key : kEditingKeys)
        if (event.matches(key))
            return false;
    // Other Ctrl chords arrive as control characters (Ctrl+V as 22): shortcuts, not typing.
    const bool chord = (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    if (chord && text.size() == 1 && text.front().category() == QChar::Other_Control
        && text.front() != QLatin1Char('\b'))
        return false;
    return true;
}

}  // namespace

FilteredEdit::FilteredEdit(QWidget* parent) : QLineEdit(parent)
{
    // Input methods would deliver committed text past keyPressEvent; the boxes take digits
    // and points only, which need none.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void FilteredEdit::SetKeyPressHandler(KeyPressHandler handler)
{
    keyPress_ = std::move(handler);
}

void FilteredEdit::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Backspace types the DEL character (127) where these boxes come from, and the
    // filter discards it; it must not delete a word here either.
    if (keyPress_ && event->matches(QKeySequence::DeleteStartOfWord)) {
        event->accept();
        return;
    }
    if (!keyPress_ || !TypesCharacters(*event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    QString passed;
    for (QChar key : typed) {
        keyPress_(key);
        if (!key.isNull())
            passed += key;
    }
    if (passed == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Something was discarded: the box sees only what passed, and the key goes no further.
    event->accept();
    if (!passed.isEmpty())
        insert(passed);
}

void FilteredEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
    // The focus coming back when the window is active again (a message box closed, the user
    // came back from another program) was not placed by a click either.
    case Qt::ActiveWindowFocusReason:
        selectAll();
        break;
    default:
        break;
    }
}
