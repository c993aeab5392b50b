#pragma once
// A single-line box whose typed characters pass a character handler first, the way the
// window's EditXKeyPress handlers expect: the handler may replace the character with the null
// character, which discards it. Pasted text and editing keys that type nothing (arrows,
// Delete, Ctrl+V, Ctrl+A) are not filtered.

#include <QLineEdit>

#include <functional>

class FilteredEdit : public QLineEdit {
    Q_OBJECT
public:
    using KeyPressHandler = std::function<void(QChar& key)>;

    explicit FilteredEdit(QWidget* parent);
    void SetKeyPressHandler(KeyPressHandler handler);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The whole text is selected when the focus comes from the keyboard, the program or the
    // window's return to activity, not from a mouse click (a click places the cursor).
    void focusInEvent(QFocusEvent* event) override;

private:
    KeyPressHandler keyPress_;
};
