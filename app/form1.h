#pragma once
// The program's one window, Form1.
//
// How the pieces fit: the controls are plain children placed at fixed pixel positions (no
// layouts), created in the order in which they overlap. Each command handler reads the boxes,
// calls the core (calc/, output/) and writes widgets; it never computes anything itself. A
// command runs inside RunCommand, the top-level error handler: an error that ends it goes to
// the error box, a silent stop ends it quietly, and nothing is thrown into Qt's event loop.
// Every message goes through a MessageSink, which the tests replace with a recorder.
//
// After a complete calculation the pattern that is cut can be saved for the shop floor (DXF, 1:1
// PDF template, coordinate table) from two places holding the same three items: the shown
// development picture's context menu and the button ButtonShopFiles in the free area below
// the results, last in the tab chain so that the designed controls keep their order. The
// file dialog is reached through a replaceable function, so that tests can answer it.
// LabelPatternNote, in the free area beside Calculate, says when the pattern folds over itself
// (the three items are then disabled: no sheet can be cut to it), when no smooth developable
// band exists (the files then hold the equal-angle pattern, and saving says how far it misses),
// and how much shorter than the cut pattern an edge marked out by the 12 divisions comes out.
// The save dialogs start in the folder last saved to (QSettings); a completed save is said in
// ButtonShopFiles' tooltip, not in a box. The result labels keep their designed boxes; a text
// that would not fit gets a smaller lettering (the sizes B1, B2 first run on beside their lines).
// A fourth item there opens the "Раскрой…" dialog (app/layout_dialog.h), whose fabrication
// settings the window keeps, remembers in QSettings and hands to the shop outputs.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "calc/calc_state.h"
#include "calc/inputs.h"
#include "output/csv.h"
#include "pattern/fabrication.h"
#include "pattern/pattern.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class FilteredEdit;
class LayoutDialog;
class OrderDialog;
class MessageSink;
class SvgPicture;
namespace zem {
struct WriteOutcome;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // sink: where messages go; null means the real message boxes. The window does not own a
    // sink it is given.
    explicit TForm1(MessageSink* sink = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, named as the window's designer named them (also their object names).
    SvgPicture* ImagePerexod;
    QLabel* LabelVvod;
    SvgPicture* ImageRazv1;
    QLabel* LabelB1;
    QLabel* LabelB2;
    SvgPicture* ImageRazv2;
    QLabel* LabelSpravka;
    QLabel* LabelZZZ;
    QLabel* LabelSpravka1;
    FilteredEdit* EditDv;
    FilteredEdit* EditDn;
    FilteredEdit* EditH;
    FilteredEdit* EditS;
    QPushButton* ButtonRaschetRazv;
    QPushButton* ButtonFileSCR;
    QPushButton* ButtonNewRaschet;
    QPushButton* ButtonAboutProgram;
    FilteredEdit* EditAlfa;
    FilteredEdit* EditE;
    // Not of the designed window: the way to the shop-floor files that a keyboard reaches too.
    // Shown only while the three items are available.
    QToolButton* ButtonShopFiles;
    // Not of the designed window: the plain note beside the results about the pattern that is
    // cut and the marking-out shortfall; hidden in the entry state and while there is nothing
    // to say.
    QLabel* LabelPatternNote;
    // Not of the designed window: while plate settings other than the one-piece pattern's are
    // active (they shape every shop file, also after a restart), what they are, and the way
    // back to the one-piece pattern.
    QLabel* LabelActiveSettings;
    QToolButton* ButtonOnePiece;  // a tool button, as the other added one: not of the designed four
    // The items of the development pictures' context menu and of ButtonShopFiles.
    QAction* ItemSaveDxf;
    QAction* ItemSaveSheetFiles;  // one DXF per stock sheet, for the cutting machine
    QAction* ItemSaveCutList;     // the cut list of the nesting (CSV)
    QAction* ItemSaveForming;     // the forming table of the plates (CSV)
    QAction* ItemSaveTemplate;
    QAction* ItemSaveTable;
    QAction* ItemSaveStock;
    QAction* ItemLayout;  // "Раскрой…"
    QAction* ItemOrder;   // "Заказ…": several pieces nested together
    QAction* ItemSaveModel;  // "3D-модель…": STEP or STL
    QAction* ItemModelView;  // "3D-вид…"

    // The save dialog: title, proposed path, filter list (";;"-separated) and the selected
    // filter, which comes in as the default and goes out as the user's choice. Returns the
    // chosen path, empty when cancelled; the window adds the filter's extension when the name
    // lacks it. By default Qt's own (not the desktop's) save dialog.
    using SaveDialog = std::function<QString(const QString& title, const QString& proposedPath,
                                             const QString& filters, QString& selectedFilter)>;
    void SetSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }
    // Runs the layout dialog; true when the user accepted its settings. By default exec().
    using LayoutRunner = std::function<bool(LayoutDialog& dialog)>;
    void SetLayoutRunner(LayoutRunner runner) { layoutRunner_ = std::move(runner); }
    // Runs the order dialog; true when the user took its nested order. By default exec().
    using OrderRunner = std::function<bool(OrderDialog& dialog)>;
    void SetOrderRunner(OrderRunner runner) { orderRunner_ = std::move(runner); }
    // The order the shop files are made from, while one is taken; none: the piece's.
    const std::optional<zem::Pattern>& CurrentOrder() const { return order_; }

    // The fabrication settings the shop outputs are made with: the last ones accepted in the
    // layout dialog, in this run or an earlier one.
    zem::FabricationSettings CurrentFabrication() const { return fabrication_; }
    // The same for the pattern options (the bend angle per hit).
    zem::PatternOptions CurrentPatternOptions() const { return patternOptions_; }

    // Start-up on the first activation; runs once per window, later calls do nothing. The
    // activation event triggers it; tests without a window manager may call it directly.
    void RunFormActivate();
    bool FormActivated() const { return formActivated_; }

    const zem::CalcState& State() const { return state_; }
    const std::optional<zem::Pattern>& CalculatedPattern() const { return pattern_; }
    const std::string& OsmodeValue() const { return osmodeValue_; }

    // The six character handlers: a character that may not be typed becomes null.
    void EditSKeyPress(QChar& key);
    void EditDvKeyPress(QChar& key);
    void EditDnKeyPress(QChar& key);
    void EditHKeyPress(QChar& key);
    void EditAlfaKeyPress(QChar& key);
    void EditEKeyPress(QChar& key);

protected:
    bool event(QEvent* event) override;

private:
    class WindowDisplay;

    // Command handlers. They may throw; they run only inside RunCommand.
    void FormActivate();
    void ButtonRaschetRazvClick();
    void ButtonFileSCRClick();
    void ButtonNewRaschetClick();
    void ButtonAboutProgramClick();
    void ImagePerexodDblClick();
    void ItemSaveDxfClick();
    void ItemSaveSheetFilesClick();
    void ItemSaveCutListClick();
    void ItemSaveFormingClick();
    // A shop table saved as CSV, plain or for a spreadsheet, by the filter chosen.
    void SaveTable(const QString& title, const std::function<std::string(zem::CsvSeparator)>& make);
    // The items of the development pictures' context menu and of ButtonShopFiles, in order.
    QList<QAction*> ShopItems() const;
    void ItemSaveTemplateClick();
    void ItemSaveTableClick();
    void ItemSaveStockClick();
    void ItemLayoutClick();
    void ItemOrderClick();
    // An order is taken: the items made piece by piece say so and return true.
    bool RefusedForOrder();
    void ButtonOnePieceClick();
    // Shows or hides LabelActiveSettings and ButtonOnePiece for the settings now active.
    void ShowActiveSettings();
    void ItemSaveModelClick();
    void ItemModelViewClick();

    void ObrabS();
    void ObrabDv();
    void ObrabDn();
    void ObrabH();
    void ObrabAlfa();
    void ObrabE();
    void ReadInput(zem::InputBox box, QLineEdit* edit);

    void RunCommand(const std::function<void()>& command);
    // A command the user gave from control source: the start-up runs first if the window was
    // used before it was ever activated (no window manager, focus-stealing prevention), and a
    // command whose control the start-up has just disabled does not run.
    void RunUserCommand(const QWidget* source, const std::function<void()>& command);
    void ShowError(const QString& message);
    void FocusBox(QLineEdit* edit);
    void FitOuterSize();
    zem::InputTexts CurrentInputTexts() const;
    void SetDevelopmentMenu(bool available);
    QString AskSavePath(const QString& title, const QString& extension, const QString& filters,
                        QString& selectedFilter);
    void ReportWrite(const QString& path, const zem::WriteOutcome& outcome);
    // A shop file was written: its folder is remembered for the next save dialog, and the
    // save is confirmed without a box.
    void ConfirmSaved(const QString& path, const QString& shown = QString());
    // The pattern of the calculation shown; throws the reason it could not be made.
    // The pattern the shop files are made from: the calculation's one-piece pattern, or, with
    // fabrication settings from the Раскрой… dialog, its plates (made on the first save and kept
    // until the next calculation or a change of the settings).
    const zem::Pattern& CurrentPattern();
    // Writes the bytes that make() returns; a writer's failure is reported like a write's.
    void SaveOutput(const QString& path, const std::function<std::string()>& make);
    // The note and the availability of the shop files for the calculation just made.
    void ShowPatternNote();
    void ShowNote(const QString& text);

    void CreateControls();
    void ConnectHandlers();

    std::unique_ptr<MessageSink> ownSink_;
    MessageSink* sink_;
    std::unique_ptr<WindowDisplay> display_;
    zem::CalcState state_;
    // Made once after a complete calculation, cleared by New calculation; the save commands
    // draw it instead of computing the development again.
    std::optional<zem::Pattern> pattern_;
    std::string patternError_;  // why pattern_ is empty after a complete calculation
    std::optional<zem::Pattern> platesPattern_;  // pattern_'s piece cut by fabrication_ and patternOptions_
    std::string osmodeValue_;
    SaveDialog saveDialog_;
    LayoutRunner layoutRunner_;
    OrderRunner orderRunner_;
    // An order taken in the order dialog: the shop files are its own until the plate settings
    // change or "Одна развертка".
    std::optional<zem::Pattern> order_;
    zem::FabricationSettings fabrication_;
    zem::PatternOptions patternOptions_;
    QString markLayer_;  // of the sheet files for the cutting machine, as the layout dialog set it
    // The one-piece pattern_ is what is saved: no plate setting and no bend angle per hit.
    bool OnePiece() const { return !order_ && zem::IsDefault(fabrication_) && patternOptions_.bendAngleDeg == 0; }
    bool formActivated_ = false;
    bool outerSizeFitted_ = false;
};
