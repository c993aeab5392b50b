#pragma once
// The "Заказ…" dialog: an order of several pieces written as the order file vokrazv --order
// reads (a header line, then a line per piece: its six inputs, its quantity, its own plate
// settings), opened from and saved to such a file, and nested on the sheets of the layout
// dialog's settings (sheet, gaps, stock on hand, the order's plate settings). The sheets of the
// nesting are drawn as the layout dialog draws them, with the order's figures; all of it is one
// zem::MakeOrder of the text as it stands, the value the window's shop files are then written
// from. A text changed since it was nested is not taken: OK waits for "Раскроить".

#include <QDialog>
#include <QFutureWatcher>

#include <memory>
#include <optional>
#include <stop_token>

#include "calc/inputs.h"
#include "pattern/pattern.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class LayoutPreview;

class OrderDialog : public QDialog {
    Q_OBJECT
public:
    // `current`: the main window's six inputs, for "Добавить изделие из окна"; `text`: the
    // order to start from (empty: the header and the current piece once).
    OrderDialog(const zem::InputTexts& current, const zem::FabricationSettings& settings,
                const zem::PatternOptions& options, const QString& text, QWidget* parent = nullptr);
    // A nesting still running is told to stop: it works on copies and its result goes nowhere.
    ~OrderDialog() override;

    QString Text() const;
    // The order nested, of Text() as it stands; nothing before "Раскроить" or after a change.
    const std::optional<zem::Pattern>& Result() const { return result_; }
    // Why the order could not be nested or a file not read or written; empty when none.
    QString Problem() const;

    // "Раскроить": reads the text now and nests the order on a worker thread; the summary
    // counts the lines made meanwhile, and "Отменить" stops it.
    void Nest();
    // The nesting is under way.
    bool Busy() const { return running_; }
    // "Отменить": the nesting under way stops, and nothing is shown.
    void CancelNesting();
    // "Добавить изделие из окна": a line of the main window's inputs, one piece.
    void AddCurrentPiece();
    // The order file's text into the editor, or its problem shown and the editor left as it was.
    bool OpenOrder(const QString& path);
    // The editor's text into the file, whole or not at all.
    bool SaveOrder(const QString& path);

private:
    struct Outcome {
        std::optional<zem::Pattern> pattern;
        QString problem;
    };
    void Changed();
    void ShowProblem(const QString& problem);
    void ShowProgress();
    void Nested();

    zem::InputTexts current_;
    zem::FabricationSettings settings_;
    zem::PatternOptions options_;
    std::optional<zem::Pattern> result_;
    QPlainTextEdit* editOrder_;
    LayoutPreview* preview_;
    QLabel* labelSummary_;
    QLabel* labelProblem_;
    QPushButton* ok_;
    QPushButton* nest_;
    QPushButton* cancel_;
    QTimer* progressTimer_;
    QFutureWatcher<Outcome>* nesting_;
    std::stop_source stopNesting_;
    std::shared_ptr<zem::NestingProgress> progress_;
    bool running_ = false;
    // Counts the changes of the text: a nesting of an older text shows nothing.
    int generation_ = 0;
    int nestingGeneration_ = 0;
};
