#pragma once
// The plate options as vokrazv takes them ("--plates", "4"), and the order file: a header line,
// then a line per piece with its six inputs, its quantity and its own plate options. Read
// here for vokrazv and the window alike; each words the problems in its own language.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pattern/pattern.h"

namespace zem {

// Options as given: name ("--plates") and value.
using OptionList = std::vector<std::pair<std::string, std::string>>;

// Why options are refused: the option and value at fault and an English sentence for vokrazv,
// or the settings they make refused as a whole (setting).
struct OptionsProblem {
    std::string option, value;
    std::string text;
    std::optional<FabricationProblem> setting;
};

// The plate and sheet options (allowances, kerf, seam angle, plates, joints, strakes, strake
// heights, joint offset, prices, choice time, quantity, sheet, gaps, stock) into `s`, then the
// settings checked; the first problem.
std::optional<OptionsProblem> ReadPlateOptions(const OptionList& options, FabricationSettings& s);

// A file the user names, or nothing when it is no regular file that reads or is larger than
// `most` bytes.
std::optional<std::string> ReadSmallFile(const std::string& name, std::size_t most);
// The most an order or stock file may hold, bytes.
inline constexpr std::size_t kMostListFileBytes = 1 << 20;

// The header an order file starts with: the columns of its lines (then "settings" if written).
inline constexpr std::string_view kOrderHeader = "S Dv Dn H Alfa E quantity";
// The plate options a line may give for its own piece; the sheet, the gaps, the prices and the
// stock are the order's.
inline constexpr std::string_view kOrderLineOptions[] = {
    "--allowance-lower", "--allowance-upper", "--allowance-joint", "--kerf",         "--seam-angle",
    "--plates",          "--joints",          "--strakes",         "--strake-heights", "--joint-offset"};

enum class OrderProblemKind {
    Header,       // word: the first line that is not a comment
    Columns,      // too few columns for a piece
    Quantity,     // word: the quantity written
    NotALineOption,  // word: the option
    NoValue,      // word: the option
    GivenTwice,   // word: the option
    Options,      // options: the line's settings over the order's refused
    Input,        // detail: the window's message for the input (its line breaks as blanks)
    Calculation,  // detail: the calculation's error
    Thickness,    // word: the S written; firstLine, firstS: the order's thickness
    NoPiece,      // no line after the header
};
struct OrderProblem {
    OrderProblemKind kind = OrderProblemKind::Header;
    int line = 0;  // from 1; 0 for NoPiece
    std::string word;
    std::string detail;
    std::optional<OptionsProblem> options;
    int firstLine = 0;
    double firstS = 0;
};

// The pieces of an order file, each line checked as the window checks a piece (its six inputs,
// its calculation, its plate options), or the first problem. A line's settings are `base`
// with `orderOptions` and then its own options applied, an option of the line taking the place
// of the order's of that name; a line that gives its division in any form (--plates, --joints,
// --strakes, --strake-heights) drops the order's division of every form.
struct OrderFile {
    std::vector<OrderPiece> pieces;
    std::optional<OrderProblem> problem;
};
OrderFile ReadOrderText(std::string_view text, const FabricationSettings& base, const OptionList& orderOptions);

// The problem as vokrazv says it, after "--order 'FILE', ".
std::string Describe(const OrderProblem& problem);

}  // namespace zem
