#pragma once
// The "Заказ…" dialog: an order of several pieces written as the order file vokrazv --order
// reads (a header line, then a line per piece: its six inputs, its quantity, its own plate
// settings), opened from and saved to such a file, and nested on the sheets of the layout
// dialog's settings (sheet, gaps, stock on hand, the order's plate settings). The sheets of the
// nesting are drawn as the layout dialog draws them, with the order's figures; all of it is one
// zem::MakeOrder of the text as it stands, the value the window's shop files are then written
// from. A text changed since it was nested is not taken: OK waits for "Раскроить".

#include <QDialog>

#include <optional>

#include "calc/inputs.h"
#include "pattern/pattern.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class LayoutPreview;

class OrderDialog : public QDialog {
    Q_OBJECT
public:
    // `current`: the main window's six inputs, for "Добавить изделие из окна"; `text`: the
    // order to start from (empty: the header and the current piece once).
    OrderDialog(const zem::InputTexts& current, const zem::FabricationSettings& settings,
                const zem::PatternOptions& options, const QString& text, QWidget* parent = nullptr);

    QString Text() const;
    // The order nested, of Text() as it stands; nothing before "Раскроить" or after a change.
    const std::optional<zem::Pattern>& Result() const { return result_; }
    // Why the order could not be nested or a file not read or written; empty when none.
    QString Problem() const;

    // "Раскроить": reads the text and nests the order now.
    void Nest();
    // "Добавить изделие из окна": a line of the main window's inputs, one piece.
    void AddCurrentPiece();
    // The order file's text into the editor, or its problem shown and the editor left as it was.
    bool OpenOrder(const QString& path);
    // The editor's text into the file, whole or not at all.
    bool SaveOrder(const QString& path);

private:
    void Changed();
    void ShowProblem(const QString& problem);

    zem::InputTexts current_;
    zem::FabricationSettings settings_;
    zem::PatternOptions options_;
    std::optional<zem::Pattern> result_;
    QPlainTextEdit* editOrder_;
    LayoutPreview* preview_;
    QLabel* labelSummary_;
    QLabel* labelProblem_;
    QPushButton* ok_;
};
