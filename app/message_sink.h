#pragma once
// How the window reports to the user. The window talks to a MessageSink only, so that tests
// can record the messages instead of opening modal boxes.

#include <QString>

#include <memory>

class QDialog;

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // The information box: the text, one "OK" button, no icon, centred on the screen.
    virtual void Information(const QString& text) = 0;
    // The error box of the top-level error handler; text already carries its full stop.
    virtual void Error(const QString& text) = 0;
    // A question with the buttons Yes and No; true for Yes. No is the default button, so that
    // Enter pressed by habit does not start a long or destructive action.
    virtual bool Question(const QString& text) = 0;
};

// The real boxes: modal, titled with the application title.
class MessageBoxSink final : public MessageSink {
public:
    void Information(const QString& text) override;
    void Error(const QString& text) override;
    bool Question(const QString& text) override;
};

// The information box, not yet shown: the text in lines no wider than half the screen (wider
// ones wrap), scrolled when taller than the screen, one "OK" button, no icon.
std::unique_ptr<QDialog> MakeInformationBox(const QString& text);
