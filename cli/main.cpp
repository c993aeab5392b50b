// vokrazv: the calculation of the window without a display, for batch work and for checking
// a pattern. The inputs are converted and tested exactly as the window does it (same order,
// same messages); the outputs are the window's texts, a JSON object, and the drawing script.
//
// Exit status: 0 done; 1 bad command line; 2 an input or a plate setting was rejected, or a
// template past its sheet limit; 3 --scr without the settings file; 4 the calculation failed,
// or a shop output was asked for a cut pattern that folds over itself, or the 3D model could not
// be made; 5 a file or standard output could not be written, or sheet files of an earlier job
// lie in the way (without --replace-sheet-files).

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "calc/calculation.h"
#include "calc/foldover.h"
#include "calc/fp_error.h"
#include "calc/inputs.h"
#include "calc/number_text.h"
#include "output/accuracy.h"
#include "output/csv.h"
#include "output/dxf.h"
#include "output/format.h"
#include "output/json.h"
#ifdef ZEM_HAVE_MODEL
#include "model/solid_model.h"
#endif
#include "output/messages.h"
#include "output/order_file.h"
#include "output/output_error.h"
#include "output/script.h"
#include "output/settings.h"
#include "output/sheet_files.h"
#include "output/texts.h"
#include "pattern/fabrication.h"
#include "pattern/stock.h"
#include "sheet/tiling.h"

#ifdef ZEM_HAVE_PDF
#include "sheet/pdf_template.h"
#endif

namespace {

using namespace zem;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitInputRejected = 2;
constexpr int kExitNoSettings = 3;
constexpr int kExitCalcFailed = 4;
constexpr int kExitWriteFailed = 5;

// The limits in the text are the program's own, so the help cannot drift from what is checked.
const std::string kUsage = std::string(
    "Usage: vokrazv [--S T] [--Dv T] [--Dn T] [--H T] [--Alfa T] [--E T] [--json] [--scr]\n"
    "               [--dxf FILE] [--pdf FILE [--paper P]]\n"
    "               [--csv FILE [--csv-outline] [--csv-semicolon]] [--accuracy]\n"
    "               [--bend-step DEG] [--bend-angle DEG] [--forming FILE]\n"
    "               [--step FILE] [--stl FILE]\n"
    "               [--allowance-lower MM] [--allowance-upper MM] [--allowance-joint MM[,MM]]\n"
    "               [--kerf MM] [--seam-angle DEG] [--plates N[,N...] | --joints DEG,...[/...]]\n"
    "               [--strakes M] [--strake-heights MM,...] [--joint-offset MM]\n"
    "               [--sheet WxH] [--sheet-gap MM] [--stock WxH:N,...] [--stock-file FILE]\n"
    "               [--price-steel RUB] [--price-weld RUB] [--price-cut RUB]\n"
    "               [--choice-seconds SEC] [--quantity N]\n"
    "               [--plate-gap MM] [--sheet-files [--mark-layer NAME]\n"
    "               [--replace-sheet-files]] [--cut-list FILE] [--remnants FILE]\n"
    "       vokrazv --order FILE --sheet WxH [plate and sheet options] [--dxf FILE\n"
    "               [--sheet-files]] [--cut-list FILE] [--remnants FILE] [--step FILE]\n"
    "               [--stl FILE] [--accuracy] [--json]\n"
    "\n"
    "Calculates the flat pattern of an oblique transition piece between two round sections.\n"
    "Each T is the text of an input box, converted and tested as the window does it\n"
    "(the point is the decimal mark). Inputs not given take the window's initial texts:\n"
    "  --S 0.5     sheet thickness, mm\n"
    "  --Dv 200    outer diameter of the upper (small) section, mm\n"
    "  --Dn 400    outer diameter of the lower (big) section, mm\n"
    "  --H 300     height of the seam point of the upper section above the base, mm\n"
    "  --Alfa 15   inclination of the upper section, degrees\n"
    "  --E 20      offset of the section centres in plan, mm, towards the seam\n"
    "\n"
    "  --json      print one JSON object with the inputs, the state and the results\n"
    "  --scr       write the AutoCAD drawing script into the current directory, with the\n"
    "              object-snap value from Vok_ini.txt in the current directory\n"
    "\n"
    "Shop-floor outputs, built from the developable development (the shape a rolled sheet\n"
    "really takes, N divisions per circle, marked with its true bend lines) rather than from\n"
    "the 12-division pattern, which comes out about 1 % short. Where no smooth developable\n"
    "band joins the two sections they hold the refined equal-angle development instead, and\n"
    "say so. A cut pattern that folds over itself gets no shop output:\n"
    "  --dxf FILE  the whole pattern as DXF (layers CUT, BEND, MARK, TEXT), millimetres\n"
    "  --pdf FILE  a 1:1 paper template, tiled over A4 sheets; --paper A3 for A3 sheets,\n"
    "              roll610, roll914 or roll1067 for a plotter roll of that width (mm);\n"
    "              a template of more than " + std::to_string(kManySheets) +
    " sheets is announced as \"N sheets\" (on\n"
    "              standard error with --json or an output to '-')\n"
    "  --csv FILE  the 26 division points of the pattern that is cut, x and y in mm\n"
    "  --csv-outline    the table holds every point of the cut outline in cutting order,\n"
    "                   the named points marked, instead of the 26 division points\n"
    "  --csv-semicolon  every table (--csv, --cut-list, --forming) for spreadsheets in a\n"
    "                   comma locale: fields separated by ';', decimal comma, Russian\n"
    "                   headers and a UTF-8 byte-order mark (Excel keeps the Cyrillic)\n"
    "  --accuracy  how far the 12-division and the equal-angle patterns are from the one\n"
    "              that is cut, and how far each lands from the upper circle when rolled\n"
    "  --bend-step DEG  a bend line every DEG degrees of the lower section (at least 0.1),\n"
    "              besides the ones through the division points 0..11\n"
    "  --forming FILE  the forming table of a divided pattern (CSV), its bend lines at most\n"
    "              --bend-angle apart (" + ShortestText(kDefaultFormingBendAngleDeg) + " degrees without it, for this whole run):\n"
    "              per bend line of each plate its length, its ends' places along the lower\n"
    "              and upper edges from the plate's first corner and from the previous line,\n"
    "              the hit angle and the rolled radius at both ends\n"
    "  --bend-angle DEG  bend lines close enough that the sheet turns by at most DEG degrees\n"
    "              between neighbours (at least 0.1; 2 to 5 is usual on a press brake),\n"
    "              besides the ones through the division points\n"
    "  --step FILE  a 3D check model of the rolled piece (STEP AP214, mm): every plate a solid\n"
    "              of thickness S about the neutral surface, named as in the DXF, without\n"
    "              allowances or kerf; the plates of a division as one assembly\n"
    "  --stl FILE  the same solids as binary STL, millimetres\n"
    "\n"
    "Plates for cutting (any of these divides the shop outputs into plates, each a closed\n"
    "cut outline with its name and match marks, laid side by side; the defaults give the\n"
    "one-piece pattern above):\n"
    "  --allowance-lower MM   added outward to the lower edge (negative: a weld gap), -200..200\n"
    "  --allowance-upper MM   the same for the upper edge\n"
    "  --allowance-joint A[,B]  on each joint (the seam too): A on the side of the plate that\n"
    "                         starts there going round from the seam, B on the other (0)\n"
    "  --kerf MM              cutting width, 0..10; the contour is moved out by half of it\n"
    "  --seam-angle DEG       where the seam lies on the lower circle, from point 0 towards\n"
    "                         point 1, -360..360 (180: the window's seam)\n"
    "  --plates N             1.." + std::to_string(kMaxJoints) + " plates around, at equal angles from the seam;\n"
    "  --plates N,N,...       or each strake its own number, bottom to top (at most " +
    std::to_string(kMaxStrakes) + ")\n"
    "  --joints DEG,DEG,...   or the joints' own angles on the lower circle (at most " +
    std::to_string(kMaxJoints - 1) + ",\n"
    "                         besides the seam, the same in every strake);\n"
    "  --joints DEG,.../DEG,...  or each strake all its own joints, '/' between strakes\n"
    "  --strakes M            1.." + std::to_string(kMaxStrakes) +
    " rings one above the other, divided by planes between the\n"
    "                         two circles' planes (flat weld seams)\n"
    "  --strake-heights MM,...  the strake seams' heights, bottom to top, in mm along the\n"
    "                         line 6-A6 from the lower circle (one fewer than the strakes;\n"
    "                         sets their number); equal shares of the height without it\n"
    "  --joint-offset MM      the least distance between joints of neighbouring strakes\n"
    "                         along their seam (5 x S, at least 100); equal counts are\n"
    "                         staggered by half a plate; 0 lets joints line up\n"
    "  --sheet WxH            the stock sheet: 1000x2000, 1250x2500, 1500x3000, 2000x6000 or\n"
    "                         any size in mm up to 20000 a side; without --plates/--joints\n"
    "                         and --strakes the division is chosen for the steel (see\n"
    "                         Nesting); plates that do not fit it are refused (exit 2,\n"
    "                         nothing written), the one that overhangs most named with\n"
    "                         what would fit\n"
    "  --sheet-gap MM         kept free along the sheet's edges (10)\n"
    "\n"
    "Nesting (with --sheet): the plates are nested on as few stock sheets as their shapes\n"
    "allow, turned but never mirrored; without --plates/--joints and --strakes the division\n"
    "is the one that costs least in sheets, welds and cuts (up to " + std::to_string(kChoiceMaxJoints) +
    " around and " + std::to_string(kChoiceMaxStrakes) + " high,\n"
    "staggered; up to " + std::to_string(kSeamChoiceMaxJoints) +
    " around with the strake seams set from the bottom so that each strake's\n"
    "plates fit the sheet, also above a narrow first strake with more plates of its own, the\n"
    "other strakes' plates about as long around), the best few listed by --accuracy and\n"
    "--json. --dxf then draws the sheets side by side (layer SHEET: each sheet's outline and\n"
    "number, never cut) with their plates in place, and --accuracy and --json carry the cut\n"
    "list:\n"
    "  --plate-gap MM         between the cut contours of two plates, 0..200 (the kerf + 5)\n"
    "  --price-steel RUB      the price of steel per kg (" + ShortestText(kDefaultSteelPricePerKg) + ")\n"
    "  --price-weld RUB       of a metre of weld seam (" + ShortestText(kDefaultWeldPricePerMetrePerMm) + " x S)\n"
    "  --price-cut RUB        of a metre of cut contour (" + ShortestText(kDefaultCutPricePerMetrePerMm) + " x S)\n"
    "  --choice-seconds SEC   look at divisions for at most about SEC seconds (the one being\n"
    "                         nested is finished), then take the best found so far and say\n"
    "                         so; without it every division is looked at\n"
    "  --quantity N           1.." + std::to_string(kMaxQuantity) + " pieces alike, their plates nested together on the\n"
    "                         sheets (each plate named by its piece, \"изделие 3 из 20\", and\n"
    "                         its match marks numbered so, \"3-5\"); the division is chosen\n"
    "                         for the whole order\n"
    "  --order FILE           an order of several pieces, all their plates nested together:\n"
    "                         after the header line 'S Dv Dn H Alfa E quantity', a line per\n"
    "                         piece, its six inputs, its quantity, then any plate settings of\n"
    "                         its own (--plates, --joints, --strakes, --strake-heights,\n"
    "                         --joint-offset, --allowance-*, --kerf, --seam-angle), in place of\n"
    "                         the order's; '#' starts a comment. One thickness S. A bad line is\n"
    "                         refused with its number, nothing written. Each plate is named by\n"
    "                         its piece among all the order's.\n"
    "  --stock WxH:N,...      sheets on hand (1500x3000:10,1250x2500:4; :N left out: 1),\n"
    "                         used before any is bought, the smallest first (or the largest\n"
    "                         first where that buys less or cuts less stock); what they do\n"
    "                         not hold goes on bought sheets of --sheet, which it needs;\n"
    "                         stock that spares no bought sheet stays in the rack\n"
    "  --stock-file FILE      sheets on hand from a file: lines of WxH:N items, '#' starting\n"
    "                         a comment (what --remnants writes); with --stock, both count\n"
    "  --sheet-files          also one DXF per sheet beside the --dxf file (cut.dxf:\n"
    "                         cut-01.dxf, cut-02.dxf, ...) for the cutting machine: only\n"
    "                         the CUT contours of that sheet, at the origin, in mm\n"
    "  --mark-layer NAME      the sheet files also carry the marking (bend lines, match\n"
    "                         marks, plate names as single-stroke lines) on layer NAME\n"
    "                         (at most " + std::to_string(kMaxMarkLayerNameLength) + " characters, none of <>/\\\":;?*|=`, not CUT)\n"
    "  --replace-sheet-files  remove sheet files of an earlier job in the same series\n"
    "                         (cut-05.dxf ... beside a new cut-01.dxf ... cut-04.dxf), once\n"
    "                         the new ones are written; without it such a run is refused\n"
    "                         (exit 5), naming them. Only regular files of the user's own.\n"
    "  --cut-list FILE        the cut list (CSV): sheets to buy, steel bought and in the\n"
    "                         plates (m2, kg), its use, the last sheet's remnant, the cut and\n"
    "                         weld lengths, where each plate lies, each sheet (size, stock\n"
    "                         or bought, use) and the remnants\n"
    "  --remnants FILE        the stock after this job, as --stock-file reads it: the sheets\n"
    "                         on hand left unused, then the clear band along a whole side\n"
    "                         of each sheet, at least " + ShortestText(kLeastRemnantMm) + " mm either way, starting the\n"
    "                         sheet gap beyond its plates\n"
    "\n"
    "  --help      print this text\n"
    "Each option may be given once, and each FILE name once: an option given twice, or two\n"
    "outputs under one name, is a bad command line.\n"
    "A FILE of '-' sends that output to standard output (then nothing else is printed there).\n"
    "Everything asked for is computed, and every FILE checked (a folder, device, FIFO or\n"
    "write-protected file under the name, a missing folder), before any file is written: a\n"
    "run that fails writes nothing. What fails while writing (a full disk) ends the run, with\n"
    "the files that were and were not written named.\n"
    "\n"
    "Exit status: 0 done, 1 bad command line, 2 an input or a plate setting was rejected\n"
    "(also a template of more than " + std::to_string(kMaxTemplateSheets) +
    " sheets), 3 --scr without Vok_ini.txt or with a first line a script\n"
    "cannot carry (a control byte or one beyond ASCII), 4 the calculation failed, the cut\n"
    "pattern folds over itself (shop outputs) or the 3D model cannot be made, 5 a file or\n"
    "standard output could not be written (also sheet files of an earlier job in the way,\n"
    "without --replace-sheet-files).\n");

struct Options {
    InputTexts texts;
    bool json = false;
    bool scr = false;
    bool help = false;
    bool accuracy = false;
    std::string dxf, pdf, csv, forming, step, stl;  // empty: not asked for; "-": standard output
    std::string cutList;                             // the same
    std::string remnants;                            // the same: the stock after the job
    std::string order;                               // the order file; empty: one piece
    bool inputsGiven = false;                        // one of the six inputs is on the command line
    bool sheetFiles = false;                         // one DXF per nested sheet beside the --dxf file
    std::optional<std::string> markLayer;            // the sheet files' marking layer, only with --sheet-files
    bool replaceSheetFiles = false;                  // remove sheet files of an earlier job in the same series
    std::optional<std::string> paper;  // only with --pdf
    bool csvOutline = false;
    bool csvSemicolon = false;
    std::optional<std::string> bendStep;  // text of --bend-step
    std::optional<std::string> bendAngle;  // text of --bend-angle
    PatternOptions pattern;
    // The plate settings as typed, option name first; checked after the command line.
    std::vector<std::pair<std::string, std::string>> fabrication;

    // The file outputs by their options: every rule on file names (one to standard output at
    // most, no two of one file) goes by this one list.
    std::array<std::pair<std::string_view, const std::string*>, 8> Files() const {
        return {{{"--dxf", &dxf},
                 {"--remnants", &remnants},
                 {"--pdf", &pdf},
                 {"--csv", &csv},
                 {"--forming", &forming},
                 {"--step", &step},
                 {"--stl", &stl},
                 {"--cut-list", &cutList}}};
    }
    // How many of them are asked for; to standard output ("-") only, with toStdout.
    int FilesAsked(bool toStdout = false) const {
        int n = 0;
        for (const auto& [name, file] : Files()) n += toStdout ? *file == "-" : !file->empty();
        return n;
    }
    // The outputs that are made from the refined development and cannot be made without it:
    // every file, and the accuracy text.
    bool NeedsRefined() const { return accuracy || FilesAsked() > 0; }
};

std::optional<double> Number(std::string_view text) { return ReadDecimal(text); }

// Whether two names lead to one file, or would once it is written: the same text, or the same
// absolute path once links, '.' and '..' are resolved.
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    if (a == b) return true;
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a), ea);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b), eb);
    return !ea && !eb && pa == pb;
}

// Why a mark layer's name is refused, in English.
std::string MarkLayerProblemText(const LayerNameProblem& problem) {
    switch (problem.kind) {
        case LayerNameProblem::Empty: return "the name is empty";
        case LayerNameProblem::NotUtf8: return "the name is not UTF-8 text";
        case LayerNameProblem::TooLong:
            return "the name is longer than " + std::to_string(kMaxMarkLayerNameLength) + " characters";
        case LayerNameProblem::Character: {
            if (problem.character < 0x20 || problem.character == 0x7F) return "the name holds a control character";
            if (problem.character >= 0x80) return "the name holds a character outside the Windows-1251 code page";
            return std::string("a layer name cannot hold the character '") + static_cast<char>(problem.character) + "'";
        }
        case LayerNameProblem::EdgeBlank: return "the name begins or ends with a blank";
        case LayerNameProblem::CutLayer: return "that is the layer of the cut contours";
    }
    return "the name cannot be a layer's";
}

// Parses the command line; returns an error text for a bad one.
std::optional<std::string> ParseArgs(const std::vector<std::string_view>& args, Options& opt) {
    // Every option at most once: a second value would silently win or lose, and a flag given
    // twice is most likely a slip for another option.
    std::vector<std::string_view> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        std::string* target = nullptr;
        bool* flag = nullptr;
        if (a == "--S") target = &opt.texts.S;
        else if (a == "--Dv") target = &opt.texts.Dv;
        else if (a == "--Dn") target = &opt.texts.Dn;
        else if (a == "--H") target = &opt.texts.H;
        else if (a == "--Alfa") target = &opt.texts.Alfa;
        else if (a == "--E") target = &opt.texts.E;
        else if (a == "--dxf") target = &opt.dxf;
        else if (a == "--pdf") target = &opt.pdf;
        else if (a == "--csv") target = &opt.csv;
        else if (a == "--forming") target = &opt.forming;
        else if (a == "--step") target = &opt.step;
        else if (a == "--stl") target = &opt.stl;
        else if (a == "--cut-list") target = &opt.cutList;
        else if (a == "--remnants") target = &opt.remnants;
        else if (a == "--order") target = &opt.order;
        else if (a == "--paper") target = &opt.paper.emplace();
        else if (a == "--bend-step") target = &opt.bendStep.emplace();
        else if (a == "--bend-angle") target = &opt.bendAngle.emplace();
        else if (a == "--mark-layer") target = &opt.markLayer.emplace();
        else if (a == "--allowance-lower" || a == "--allowance-upper" || a == "--allowance-joint" ||
                 a == "--kerf" || a == "--seam-angle" || a == "--plates" || a == "--joints" ||
                 a == "--strakes" || a == "--strake-heights" || a == "--joint-offset" || a == "--price-steel" ||
                 a == "--price-weld" || a == "--price-cut" || a == "--choice-seconds" || a == "--quantity" || a == "--sheet" || a == "--sheet-gap" || a == "--plate-gap" ||
                 a == "--stock" || a == "--stock-file")
            target = &opt.fabrication.emplace_back(std::string(a), std::string()).second;
        else if (a == "--accuracy") flag = &opt.accuracy;
        else if (a == "--sheet-files") flag = &opt.sheetFiles;
        else if (a == "--replace-sheet-files") flag = &opt.replaceSheetFiles;
        else if (a == "--csv-outline") flag = &opt.csvOutline;
        else if (a == "--csv-semicolon") flag = &opt.csvSemicolon;
        else if (a == "--json") flag = &opt.json;
        else if (a == "--scr") flag = &opt.scr;
        else if (a == "--help" || a == "-h") flag = &opt.help;
        else return "unknown option '" + std::string(a) + "'";
        if (target == &opt.texts.S || target == &opt.texts.Dv || target == &opt.texts.Dn || target == &opt.texts.H ||
            target == &opt.texts.Alfa || target == &opt.texts.E)
            opt.inputsGiven = true;
        const std::string_view name = a == "-h" ? "--help" : a;
        if (std::find(given.begin(), given.end(), name) != given.end())
            return "option '" + std::string(name) + "' given twice";
        given.push_back(name);
        if (flag) {
            *flag = true;
            continue;
        }
        // "--S --json" would otherwise take the next option as the value and drop it.
        if (i + 1 >= args.size() || args[i + 1].starts_with("--"))
            return "option '" + std::string(a) + "' needs a value";
        *target = std::string(args[++i]);
        const auto files = opt.Files();
        const bool file = std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.second == target; });
        if (file && target->empty())
            return "option '" + std::string(a) + "' needs a file name";
    }
    if (!opt.order.empty()) {
        if (opt.inputsGiven) return "--order gives the six inputs of every piece: none of --S ... --E goes with it";
        for (const auto& [option, asked] : {std::pair{"--scr", opt.scr}, std::pair{"--pdf", !opt.pdf.empty()},
                                            std::pair{"--csv", !opt.csv.empty()},
                                            std::pair{"--forming", !opt.forming.empty()}})
            if (asked)
                return std::string(option) + " is made piece by piece: run vokrazv for the piece; an order makes "
                       "--dxf, --sheet-files, --cut-list, --remnants, --step, --stl, --accuracy and --json";
        if (std::any_of(opt.fabrication.begin(), opt.fabrication.end(), [](const auto& f) { return f.first == "--quantity"; }))
            return "--order gives each piece's quantity in its line: --quantity does not go with it";
    }
    if (opt.paper && opt.pdf.empty()) return "--paper is for --pdf only";
    if (opt.sheetFiles && (opt.dxf.empty() || opt.dxf == "-"))
        return "--sheet-files writes its files beside the --dxf file, which it needs";
    if (opt.markLayer && !opt.sheetFiles) return "--mark-layer is for --sheet-files only";
    if (opt.replaceSheetFiles && !opt.sheetFiles) return "--replace-sheet-files is for --sheet-files only";
    if (opt.markLayer) {
        if (const auto problem = CheckMarkLayerName(*opt.markLayer))
            return "--mark-layer takes a DXF layer name other than " + std::string(kDxfCutLayer) + ", not '" +
                   *opt.markLayer + "': " + MarkLayerProblemText(*problem);
    }
    // Checked here too, so that a build without the template refuses the same names.
    if (opt.paper && !PaperFromName(*opt.paper))
        return "--paper takes " + PaperNamesText() + ", not '" + *opt.paper + "'";
    if (opt.csvOutline && opt.csv.empty()) return "--csv-outline is for --csv only";
    if (opt.csvSemicolon && opt.csv.empty() && opt.cutList.empty() && opt.forming.empty())
        return "--csv-semicolon is for a table (--csv, --cut-list or --forming)";
    const int toStdout = opt.FilesAsked(true);
    if (toStdout > 1) return "only one output can go to standard output ('-')";
    if (toStdout == 1 && opt.json) return "--json and an output to standard output ('-') cannot be combined";
    // Two outputs under one name: the second would silently replace the first.
    const auto files = opt.Files();
    for (std::size_t i = 0; i < std::size(files); ++i) {
        for (std::size_t k = i + 1; k < std::size(files); ++k) {
            const std::string& a = *files[i].second;
            const std::string& b = *files[k].second;
            if (a.empty() || b.empty() || a == "-" || b == "-") continue;
            if (SameFile(a, b))
                return std::string(files[i].first) + " and " + std::string(files[k].first) +
                       " name the same file '" + b + "'";
        }
    }
    // Names derived from others clash as well: the sheet files beside --dxf (any number of
    // them, since the count is known only once the plates are nested) and the script's name.
    const auto sameFolder = [](const std::string& a, const std::string& b) {
        const std::size_t sa = a.find_last_of('/'), sb = b.find_last_of('/');
        return SameFile(sa == std::string::npos ? "." : a.substr(0, sa + 1) + ".",
                        sb == std::string::npos ? "." : b.substr(0, sb + 1) + ".");
    };
    const auto bareName = [](const std::string& a) {
        const std::size_t slash = a.find_last_of('/');
        return slash == std::string::npos ? a : a.substr(slash + 1);
    };
    const std::optional<std::string> script = opt.scr ? std::optional(ScriptFileName(opt.texts)) : std::nullopt;
    for (const auto& [option, file] : files) {
        if (file->empty() || *file == "-") continue;
        if (opt.sheetFiles && option != "--dxf" && InSheetSeries(opt.dxf, bareName(*file)) && sameFolder(*file, opt.dxf))
            return std::string(option) + " names '" + *file + "', a name of the sheet files of --dxf '" + opt.dxf +
                   "' (--sheet-files)";
        if (script && SameFile(*file, *script))
            return std::string(option) + " names '" + *file + "', the file --scr writes the script to";
    }
    if (script && opt.sheetFiles && InSheetSeries(opt.dxf, *script) && sameFolder(*script, opt.dxf))
        return "--scr writes the script to '" + *script + "', a name of the sheet files of --dxf '" + opt.dxf +
               "' (--sheet-files)";
#ifndef ZEM_HAVE_PDF
    if (!opt.pdf.empty()) return "this build has no PDF support (it was built without Qt)";
#endif
#ifndef ZEM_HAVE_MODEL
    if (!opt.step.empty() || !opt.stl.empty())
        return "this build has no 3D model (--step, --stl): it was built without Open CASCADE";
#endif
    return std::nullopt;
}

// Why a pattern folds over itself, in plain words; nothing when it does not.
std::optional<std::string> FoldOverReason(FoldOver fold) {
    switch (fold) {
        case FoldOver::None: return std::nullopt;
        case FoldOver::NonPositiveWidth: return "its width B1 is not positive";
        case FoldOver::NonPositiveArea: return "its area is not positive";
        case FoldOver::SelfIntersecting: return "its outline crosses itself";
    }
    return "its outline is not a simple shape";
}

// The equal-angle fallback, said when a file made from it is written.
std::string FallbackNote(const Pattern& pattern) {
    const RollFigure& roll = pattern.developable.cutRoll;
    std::string note =
        "vokrazv: note: no smooth developable surface joins the two sections (the plane of one section "
        "passes through the other's disc), so no sheet takes this shape without being forced. The shop "
        "outputs hold the refined equal-angle pattern instead; ";
    // Crossing bend lines leave no rolled shape to measure.
    if (roll.bendLinesCross) return note + "its own bend lines cross, so it cannot be rolled at all.\n";
    return note + "rolled with its lower edge on the lower section, its upper edge lands " +
           FormatFixed(roll.upperMiss, 9, 2) + " mm from the upper section.\n";
}


// Standard output, held in a buffer of its own and handed to the C library only whole with a
// flush, so that a write that fails is seen at once with the system's reason. After a failure
// nothing more is written.
class StandardOutputBuffer final : public std::streambuf {
public:
    StandardOutputBuffer() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (Drain() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain(); }

private:
    int Drain() {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        if (error_ == 0 && size > 0) {
            errno = 0;
            if (std::fwrite(pbase(), 1, size, stdout) != size || std::fflush(stdout) != 0)
                error_ = errno != 0 ? errno : EIO;
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0 ? 0 : -1;
    }
    std::array<char, std::size_t{1} << 16> buffer_{};
    int error_ = 0;
};

// Flushes out; when what was written to it did not all arrive, ": " and the reason when known.
std::optional<std::string> StandardOutputLost(std::ostream& out) {
    out.flush();
    if (out) return std::nullopt;
    const auto* buffer = dynamic_cast<const StandardOutputBuffer*>(out.rdbuf());
    if (buffer == nullptr || buffer->error() == 0) return std::string();
    return ": " + std::generic_category().message(buffer->error());
}

// The bend-line settings from their options; the first problem as an English sentence. A value
// that is not a number is refused as the plate settings' are (exit 2), not as a bad command line.
std::optional<std::string> ReadPatternOptions(Options& opt) {
    if (opt.bendStep) {
        const std::optional<double> step = Number(*opt.bendStep);
        if (!step || *step < kMinBendStepDeg)
            return "--bend-step takes a number of degrees of at least 0.1, not '" + *opt.bendStep + "'";
        opt.pattern.bendStepDeg = *step;
    }
    if (opt.bendAngle) {
        const std::optional<double> turn = Number(*opt.bendAngle);
        if (!turn || *turn < kMinBendAngleDeg)
            return "--bend-angle takes a number of degrees of at least 0.1, not '" + *opt.bendAngle + "'";
        opt.pattern.bendAngleDeg = *turn;
    } else if (!opt.forming.empty()) {
        // A forming table is one an operator can work from: hits a brake sets. The whole run is
        // made with these lines, so that the drawing shows the lines the table lists.
        opt.pattern.bendAngleDeg = kDefaultFormingBendAngleDeg;
    }
    return std::nullopt;
}

// The plate settings from their options; the first problem as an English sentence.
std::optional<std::string> ReadFabrication(const Options& opt, FabricationSettings& s) {
    if (const auto problem = ReadPlateOptions(opt.fabrication, s)) return problem->text;
    return std::nullopt;
}

std::string JoinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The texts the window would show, recorded as the display steps run.
struct RecordingDisplay final : DisplaySteps {
    std::optional<std::string> b1, b2, spravka, spravka1;
    void ShowTypeAndSize(const SizeResult& size) override {
        b1 = LabelB1Text(size.B1);
        b2 = LabelB2Text(size.B2);
    }
    void ShowReference(const MassResult& blank, const MassResult& pattern) override {
        spravka = LabelSpravkaText(blank, pattern);
    }
    void ShowMarking(const CalcState& st) override { spravka1 = LabelSpravka1Text(st); }
};

// Every file's bytes are made, and every file's name checked, before the first is written,
// so that a run that fails has written nothing.
struct Output {
    const char* what;
    std::string file;
    std::string bytes;  // empty for the script, which WriteScript makes
    bool script = false;
};

// The bytes of every output the options ask for, in the order they are written; the exit status
// of a refusal (said on `err`), when one of them cannot be made.
std::optional<int> CollectOutputs(const Options& opt, const Pattern* pattern,
                                  const std::optional<std::string>& scriptName, bool anyToStdout, std::ostream& out,
                                  std::ostream& err, std::vector<Output>& outputs) {
    try {
        if (scriptName) outputs.push_back({"script file", *scriptName, {}, true});
        if (!opt.dxf.empty()) outputs.push_back({"DXF file", opt.dxf, DxfBytes(*pattern)});
        if ((opt.sheetFiles || !opt.cutList.empty() || !opt.remnants.empty()) && !pattern->nesting) {
            err << "vokrazv: "
                << (opt.sheetFiles ? "--sheet-files" : !opt.cutList.empty() ? "--cut-list" : "--remnants")
                << " is for a pattern nested on stock sheets (--sheet); nothing was written\n";
            return kExitInputRejected;
        }
        if (opt.sheetFiles) {
            const int sheets = static_cast<int>(pattern->nesting->sheets.size());
            for (int k = 0; k < sheets; ++k)
                outputs.push_back({"DXF file of a sheet", SheetFileName(opt.dxf, k + 1, sheets),
                                   DxfSheetBytes(*pattern, static_cast<std::size_t>(k),
                                                 {opt.markLayer.value_or(std::string())})});
        }
        const CsvSeparator tables = opt.csvSemicolon ? CsvSeparator::Semicolon : CsvSeparator::Comma;
        if (!opt.cutList.empty()) outputs.push_back({"cut list", opt.cutList, CutListCsvText(*pattern, tables)});
        if (!opt.remnants.empty()) {
            if (StockLeft(*pattern).empty()) {
                err << "vokrazv: --remnants: nothing is left for the stock (no sheet on hand unused, no clear "
                       "band of at least "
                    << ShortestText(kLeastRemnantMm) << " mm either way along a sheet); nothing was written\n";
                return kExitInputRejected;
            }
            outputs.push_back({"stock file", opt.remnants, StockFileText(*pattern)});
        }
        if (!opt.csv.empty()) {
            CsvOptions csv;
            if (opt.csvOutline) csv.content = CsvContent::Outline;
            if (opt.csvSemicolon) csv.separator = CsvSeparator::Semicolon;
            outputs.push_back({"coordinate table", opt.csv, CsvText(*pattern, csv)});
        }
        if (!opt.forming.empty()) {
            const bool bends = std::any_of(pattern->plates.begin(), pattern->plates.end(),
                                           [](const Plate& p) { return !p.forming.lines.empty(); });
            if (!pattern->divided || !bends) {
                err << "vokrazv: --forming tabulates the bend lines of the plates of a divided pattern "
                       "(--sheet, --plates, --joints, --strakes or an allowance) cut from the developable "
                       "development; "
                    << (pattern->divided ? "no bend line crosses these plates" : "this pattern is not divided")
                    << "; nothing was written\n";
                return kExitInputRejected;
            }
            outputs.push_back({"forming table", opt.forming, FormingCsvText(*pattern, tables)});
        }
#ifdef ZEM_HAVE_MODEL
        // The solids are built once for both files when both are asked for.
        if (!opt.step.empty() || !opt.stl.empty()) {
            try {
                ModelFiles model = ModelFilesOf(*pattern, !opt.step.empty(), !opt.stl.empty());
                if (!opt.step.empty()) outputs.push_back({"STEP model", opt.step, std::move(model.step)});
                if (!opt.stl.empty()) outputs.push_back({"STL model", opt.stl, std::move(model.stl)});
            } catch (const ModelError& e) {
                err << "vokrazv: the 3D model cannot be made (" << e.what() << "); nothing was written\n";
                return kExitCalcFailed;
            }
        }
#endif
#ifdef ZEM_HAVE_PDF
        if (!opt.pdf.empty()) {
            const std::string paperName = opt.paper.value_or("A4");
            const Paper paper = *PaperFromName(paperName);
            // Counted before anything is drawn. Past the limit the count is the whole
            // grids plus the overview, so at least two more than the limit.
            const int sheets = TemplatePageCount(*pattern, paper);
            if (TemplateRefused(sheets)) {
                err << "vokrazv: the 1:1 template of this piece on " << paperName << " would take more than "
                    << kMaxTemplateSheets << " sheets, and none that large is made; nothing was written\n";
                return kExitInputRejected;
            }
            // Said before the work of drawing them: the only place standard output is
            // free for it is a plain run; JSON or an output on '-' own it, so it goes to
            // standard error there.
            if (TemplateOfManySheets(sheets)) (opt.json || anyToStdout ? err : out) << sheets << " sheets\n" << std::flush;
            // Drawn by the template module, on Qt's offscreen platform.
            outputs.push_back({"PDF template", opt.pdf, TemplatePdfFile(*pattern, paper)});
        }
#endif
    } catch (const OutputError& e) {
        err << "vokrazv: " << WithFullStop(e.what()) << '\n';
        return kExitWriteFailed;
    }
    return std::nullopt;
}

// Sheet files of an earlier job in the same series (n-05.dxf ... n-17.dxf of a run of 17 sheets,
// beside the n-01.dxf ... n-04.dxf of this one) would be taken for part of this job at the
// machine: they are put in `staleSheetFiles`, and the run is refused, naming them, unless the
// user lets them be removed (the exit status of the refusal, said on `err`).
std::optional<int> CheckStaleSheetFiles(const Options& opt, const std::vector<Output>& outputs,
                                        std::vector<std::string>& staleSheetFiles, std::ostream& err) {
    if (opt.sheetFiles && !outputs.empty()) {
        std::vector<std::string> written;
        for (const Output& o : outputs)
            if (o.file != "-") written.push_back(o.file);
        staleSheetFiles = StaleSheetFiles(opt.dxf, written);
        if (!staleSheetFiles.empty() && !opt.replaceSheetFiles) {
            err << "vokrazv: sheet files of an earlier job lie beside " << opt.dxf
                << " in the same series and would be taken for part of this one: " << JoinedNames(staleSheetFiles)
                << "; remove them, or pass --replace-sheet-files to have them removed; nothing was written\n";
            return kExitWriteFailed;
        }
        bool removable = true;
        for (const std::string& file : staleSheetFiles) {
            const std::filesystem::path name(std::u8string(file.begin(), file.end()));
            if (const WriteOutcome check = CheckRemoveOwnFile(name); !check.ok) {
                err << "vokrazv: cannot remove the earlier sheet file " << file << ": " << check.reason << '\n';
                removable = false;
            }
        }
        if (!removable) {
            err << "vokrazv: nothing was written\n";
            return kExitWriteFailed;
        }
    }
    return std::nullopt;
}

// A folder, device, FIFO, write-protected file or missing folder under any of the names fails
// the run before a file is written; each such name is reported on `err`.
bool TargetsFit(const std::vector<Output>& outputs, std::ostream& err) {
    bool targetsFit = true;
    for (const Output& o : outputs) {
        if (o.file == "-") continue;
        const std::filesystem::path name(std::u8string(o.file.begin(), o.file.end()));
        // A script name that is no bare name is WriteScript's to refuse; it is written first.
        if (o.script && (name.has_parent_path() || name.has_root_path())) continue;
        const std::filesystem::path target = o.script ? std::filesystem::current_path() / name : name;
        if (const WriteOutcome check = CheckWriteTarget(target); !check.ok) {
            err << "vokrazv: cannot write the " << o.what << " " << o.file << ": " << check.reason << '\n';
            targetsFit = false;
        }
    }
    return targetsFit;
}

// Every file is written whole or not at all. What can still fail here (a full disk) ends the
// run, which then says which files were written and which were not; the earlier job's sheet
// files go only once this job's are all written. The run's exit status.
int WriteOutputs(const Options& opt, const std::vector<Output>& outputs, const std::vector<std::string>& staleSheetFiles,
                 bool anyToStdout, const CalcState& st, const std::string& osmode, std::ostream& out,
                 std::ostream& err) {
    const auto where = [](const Output& o) { return o.file == "-" ? std::string("standard output") : o.file; };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Output& o = outputs[i];
        std::optional<std::string> failure;
        if (o.file == "-") {
            out.write(o.bytes.data(), static_cast<std::streamsize>(o.bytes.size()));
            if (const auto lost = StandardOutputLost(out))
                failure = "cannot write the " + std::string(o.what) + " to standard output" + *lost;
        } else {
            // The script's name comes from the boxes: WriteScript checks that it is a bare name.
            const WriteOutcome w = o.script
                                       ? WriteScript(std::filesystem::current_path(), o.file, st, osmode)
                                       : WriteFileAtomically(o.file, o.bytes);
            if (!w.ok) failure = "cannot write the " + std::string(o.what) + " " + o.file + ": " + w.reason;
        }
        if (failure) {
            err << "vokrazv: " << *failure << '\n';
            if (outputs.size() > 1) {
                std::string written, notWritten;
                for (std::size_t k = 0; k < outputs.size(); ++k) {
                    std::string& list = k < i ? written : notWritten;
                    list += (list.empty() ? "" : ", ") + where(outputs[k]);
                }
                err << "vokrazv: written: " << (written.empty() ? "none" : written) << "; not written: " << notWritten
                    << '\n';
            }
            return kExitWriteFailed;
        }
        if (!opt.json && !anyToStdout) out << "\nWritten: " << o.file << '\n';
    }
    // The earlier job's sheet files go only once this job's are all written.
    for (const std::string& file : staleSheetFiles) {
        const std::filesystem::path name(std::u8string(file.begin(), file.end()));
        if (const WriteOutcome removed = RemoveOwnFile(name); !removed.ok) {
            err << "vokrazv: every file was written, but the earlier sheet file " << file
                << " was not removed: " << removed.reason << '\n';
            return kExitWriteFailed;
        }
        if (!opt.json && !anyToStdout) out << "\nRemoved: " << file << '\n';
    }
    return kExitOk;
}

int Run(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
    Options opt;
    if (const auto bad = ParseArgs(args, opt)) {
        err << "vokrazv: " << *bad << "\n\n" << kUsage;
        return kExitUsage;
    }
    if (opt.help) {
        out << kUsage;
        return kExitOk;
    }

    FabricationSettings fabrication;
    // A setting refused ends the run before anything is calculated, but with --json the object
    // is still printed, the reason in FabricationRefused, as for a setting the piece refuses.
    std::optional<std::string> settingsRefused = ReadFabrication(opt, fabrication);
    if (!settingsRefused) settingsRefused = ReadPatternOptions(opt);
    if (settingsRefused && !opt.json) {
        err << "vokrazv: " << WithFullStop(*settingsRefused) << '\n';
        return kExitInputRejected;
    }

    // The window disables Calculate for the whole run when the settings file is missing, so
    // a script is never made without it; an unreadable file leaves the object-snap line empty.
    std::string osmode;
    if (opt.scr) {
        const SettingsResult settings = ReadSettingsFile(kSettingsFileName);
        if (settings.status == SettingsStatus::Missing) {
            err << CrToLf(kMissingSettingsMessage) << '\n';
            return kExitNoSettings;
        }
        if (settings.status == SettingsStatus::Unreadable)
            err << "vokrazv: warning: " << kSettingsFileName << " cannot be read (" << settings.reason
                << "); the object-snap line of the script stays empty\n";
        osmode = settings.osmode;
        if (const std::optional<OsmodeByte> bad = UnwritableOsmodeByte(osmode)) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", bad->byte);
            err << "vokrazv: the first line of " << kSettingsFileName << " holds a byte an AutoCAD script cannot "
                << "carry (" << code << " at character " << bad->position << "); put the object-snap number there "
                << "(point 4 of the help); nothing was written\n";
            return kExitNoSettings;
        }
    }

    // An order: every line read and checked, and all its pieces nested together, before
    // anything is written; the first bad line ends the run.
    std::optional<Pattern> order;
    if (!opt.order.empty()) {
        if (!fabrication.sheet) {
            err << "vokrazv: an order is nested on stock sheets: give --sheet\n";
            return kExitInputRejected;
        }
        const std::optional<std::string> text = ReadSmallFile(opt.order, kMostListFileBytes);
        if (!text) {
            err << "vokrazv: --order cannot read '" << opt.order << "' (a readable file of at most 1 MiB)\n";
            return kExitInputRejected;
        }
        OrderFile file = ReadOrderText(*text, {}, opt.fabrication);
        if (file.problem) {
            err << "vokrazv: --order '" << opt.order << "', " << WithFullStop(Describe(*file.problem)) << '\n';
            return kExitInputRejected;
        }
        const std::vector<OrderPiece> pieces = std::move(file.pieces);
        int line = 0;
        try {
            order = MakeOrder(pieces, fabrication, opt.pattern, {}, &line);
        } catch (const FabricationError& e) {
            err << "vokrazv: --order '" << opt.order << "', line " << line << ": " << WithFullStop(e.what()) << '\n';
            return kExitInputRejected;
        } catch (const FloatingPointError& e) {
            err << "vokrazv: --order '" << opt.order << "': the development failed: " << WithFullStop(e.what()) << '\n';
            return kExitCalcFailed;
        }
    }

    CalcState st;
    CalcResults results;
    RecordingDisplay shown;
    std::optional<std::string> error;
    if (order) {
        st = order->state;
    } else {
        try {
            const ReadInputsOutcome read = ReadInputs(st, opt.texts);
            if (!read.accepted) {
                err << CrToLf(read.failed->message) << '\n';
                return kExitInputRejected;
            }
        } catch (const std::exception& e) {  // conversion error or overflow of a typed value
            err << WithFullStop(e.what()) << '\n';
            return kExitInputRejected;
        }
        try {
            OpredTipaRazv(st, shown, &results);
        } catch (const FloatingPointError& e) {
            error = e.what();
        }
    }

    // A 12-division pattern that folds over itself is only warned of: the texts and the script
    // as ever; the shop outputs are cut from the development, judged below.
    std::optional<std::string> foldOver;
    if (!error) foldOver = FoldOverReason(FoldOverOf(st));
    if (foldOver) err << "vokrazv: warning: the 12-division pattern folds over itself (" << *foldOver << ")\n";

    std::optional<std::string> scriptName;
    if (opt.scr && !error) scriptName = ScriptFileName(opt.texts);

    // The pattern, for the shop-floor outputs and the accuracy report. JSON carries its report
    // when it can be made; its failure alone does not fail the run.
    std::optional<Pattern> pattern;
    std::optional<std::string> patternError;
    std::optional<std::string> refused = settingsRefused;  // the settings, or the piece with them
    if (order) {
        pattern = std::move(order);
    } else if (!error && !refused && (opt.NeedsRefined() || opt.json)) {
        try {
            pattern = MakePattern(st, fabrication, opt.pattern);
        } catch (const FloatingPointError& e) {
            patternError = e.what();
        } catch (const FabricationError& e) {
            refused = e.what();
        }
    }

    const auto jsonText = [&] {
        JsonReport json;
        json.state = &st;
        json.results = &results;
        json.error = error;
        json.labelB1 = shown.b1;
        json.labelB2 = shown.b2;
        json.labelSpravka = shown.spravka;
        json.labelSpravka1 = shown.spravka1;
        json.scriptName = scriptName;
        json.pattern = pattern ? &*pattern : nullptr;
        json.patternError = patternError;
        json.fabricationRefused = refused;
        json.foldOver = foldOver;
        return JsonText(json);
    };

    // Refused like a bad plate setting, and nothing is written; JSON still reports the piece,
    // with the reason in place of the pattern, as it does for a failed calculation.
    if (refused) {
        if (opt.json) out << jsonText();
        err << "vokrazv: " << WithFullStop(*refused) << '\n';
        return kExitInputRejected;
    }

    // What is cut decides: a cut pattern that folds over itself gets no shop output, whatever
    // the 12-division pattern does.
    if (pattern && opt.NeedsRefined()) {
        if (const auto cutFold = FoldOverReason(CutFoldOverOf(*pattern))) {
            err << "vokrazv: the pattern that is cut folds over itself (" << *cutFold << "); no shop output (--dxf, "
                   "--pdf, --csv, --step, --stl, --accuracy) is made for it; nothing was written\n";
            return kExitCalcFailed;
        }
    }
    std::vector<Output> outputs;
    const bool anyToStdout = opt.FilesAsked(true) > 0;
    if (!error && !(patternError && opt.NeedsRefined()))
        if (const std::optional<int> status =
                CollectOutputs(opt, pattern ? &*pattern : nullptr, scriptName, anyToStdout, out, err, outputs))
            return *status;

    std::vector<std::string> staleSheetFiles;
    if (const std::optional<int> status = CheckStaleSheetFiles(opt, outputs, staleSheetFiles, err)) return *status;

    if (!TargetsFit(outputs, err)) {
        err << "vokrazv: nothing was written\n";
        return kExitWriteFailed;
    }

    if (opt.json) {
        out << (!opt.order.empty() ? OrderJsonText(*pattern) : jsonText());
    } else if (!opt.order.empty()) {
        if (!anyToStdout) out << OrderText(*pattern, opt.accuracy);
    } else if (!error && !anyToStdout) {
        out << "Development type: " << results.size->DevType << '\n'
            << "B1: " << *shown.b1 << '\n'
            << "B2: " << *shown.b2 << '\n'
            << '\n' << CrToLf(*shown.spravka) << '\n'
            << '\n' << CrToLf(*shown.spravka1) << '\n';
        if (opt.accuracy && pattern) out << '\n' << AccuracyText(*pattern);
    }
    if (error) {
        err << WithFullStop(*error) << '\n';
        return kExitCalcFailed;
    }
    if (patternError && opt.NeedsRefined()) {
        err << "vokrazv: the refined development failed: " << WithFullStop(*patternError) << '\n';
        return kExitCalcFailed;
    }
    // What was printed must have arrived before any file is written: a run whose report is
    // lost fails, and writes nothing.
    if (const auto lost = StandardOutputLost(out)) {
        err << "vokrazv: cannot write to standard output" << *lost << "; nothing was written\n";
        return kExitWriteFailed;
    }

    const bool shopFiles = opt.FilesAsked() > 0;
    if (shopFiles && pattern && pattern->equalAngleFallback) err << FallbackNote(*pattern);

    return WriteOutputs(opt, outputs, staleSheetFiles, anyToStdout, st, osmode, out, err);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    static StandardOutputBuffer outBuffer;
    std::ostream out(&outBuffer);
    int status = kExitOk;
    try {
        status = Run(args, out, std::cerr);
    } catch (const FabricationError& e) {  // a plate setting the piece cannot take
        std::cerr << "vokrazv: " << WithFullStop(e.what()) << '\n';
        status = kExitInputRejected;
    } catch (const std::exception& e) {
        std::cerr << "vokrazv: " << e.what() << '\n';
        status = kExitCalcFailed;
    }
    // Whatever was printed last (the help, the names written, a report after a failure) must
    // have arrived too. A run that failed otherwise keeps its own status; one whose writing
    // failed has said so already.
    const std::optional<std::string> lost = StandardOutputLost(out);
    if (lost && status != kExitWriteFailed) {
        std::cerr << "vokrazv: cannot write to standard output" << *lost << '\n';
        if (status == kExitOk) status = kExitWriteFailed;
    }
    return status;
}
