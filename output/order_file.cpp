/*
 * Turns option pairs and order text into fabrication settings and pieces, stopping at the first
 * problem. For each piece line, ReadOrderText merges the order's options with the line's own and
 * hands them to ReadPlateOptions, which writes them into the settings and has the whole set
 * checked. The six inputs then go through ReadInputs and the calculation before the piece is
 * accepted. Problems come back as values, with exceptions from the calculation caught and
 * converted, and Describe puts an order problem into words. ReadSmallFile reads a text under a
 * size limit, here for stock lists.
 */
#include "output/order_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "calc/calculation.h"
#include "calc/fp_error.h"
#include "calc/inputs.h"
#include "calc/number_text.h"
#include "output/messages.h"

namespace zem {

namespace {

// Empty items are kept: "4,,5" gives three items and an empty text gives one empty item. The
// result therefore has at least one element, which callers rely on when they read parts[0]. The
// items are views into the given text, which must outlive them.
std::vector<std::string_view> CommaList(std::string_view text) {
    std::vector<std::string_view> items;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return items;
        start = comma + 1;
    }
}


// The words of a line, parted by blanks and tabs.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // A carriage return counts as a blank, so a line ended by CR LF leaves no stray character on
    // its last word.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (at < line.size()) {
        while (at < line.size() && blank(line[at])) ++at;
        std::size_t end = at;
        while (end < line.size() && !blank(line[end])) ++end;
        // After trailing blanks no word is left and end equals at; the test keeps an empty word
        // out of the list.
        if (end > at) out.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

}  // namespace

// A text file the user names, or nothing when it is no regular file that reads or is larger
// than `most` bytes.
std::optional<std::string> ReadSmallFile(const std::string& name, std::size_t most) {
    std::error_code ec;
    // The overloads with an error code report failure without throwing. When file_size fails it
    // returns the largest value of its type, so the comparison or the test of ec after it refuses
    // the file.
    if (!std::filesystem::is_regular_file(name, ec) || std::filesystem::file_size(name, ec) > most || ec)
        return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is tested again on the bytes read, because the file can grow after its size was
    // asked.
    if (in.bad() || text.size() > most) return std::nullopt;
    return text;
}

namespace {

// A stock file's text, or nothing when it is no regular file that reads, or larger than any
// stock list a rack holds.
std::optional<std::string> ReadStockFile(const std::string& name) { return ReadSmallFile(name, kMostListFileBytes); }

}  // namespace

// Options are applied in the order given, so for a plain number the last one of a name wins, while
// stock adds up. On a problem the settings keep whatever was written before it, so a caller should
// drop them.
std::optional<OptionsProblem> ReadPlateOptions(const std::vector<std::pair<std::string, std::string>>& options,
                                               FabricationSettings& s) {
    for (const auto& option : options) {
        // Plain references, not a structured binding: Clang 14 lets no lambda capture one.
        const std::string& name = option.first;
        const std::string& value = option.second;
        const auto refuse = [&](std::string text) { return OptionsProblem{name, value, std::move(text), {}}; };
        // The target is written only when the text reads as a number. Where the caller passes an
        // emplaced optional, that optional already holds 0 by then, and the refusal below ends the
        // reading.
        const auto number = [&](std::string_view text, double& into) -> std::optional<std::string> {
            const std::optional<double> v = ReadDecimal(text);
            if (!v) return name + " takes a number (point as the decimal mark), not '" + std::string(text) + "'";
            into = *v;
            return std::nullopt;
        };
        // The floor test refuses 2.5, and the limit of 1000 either way comes before the cast, so
        // the cast to int cannot overflow. Zero and negative whole numbers pass this test.
        const auto count = [&](std::optional<int>& into) -> std::optional<std::string> {
            const std::optional<double> v = ReadDecimal(value);
            if (!v || *v != std::floor(*v) || std::abs(*v) > 1000)
                return name + " takes a whole number, not '" + value + "'";
            into = static_cast<int>(*v);
            return std::nullopt;
        };
        std::optional<std::string> problem;
        if (name == "--allowance-lower") problem = number(value, s.allowanceLower);
        else if (name == "--allowance-upper") problem = number(value, s.allowanceUpper);
        else if (name == "--kerf") problem = number(value, s.kerf);
        else if (name == "--seam-angle") problem = number(value, s.seamAngleDegrees);
        else if (name == "--sheet-gap") problem = number(value, s.sheetGap);
        else if (name == "--plate-gap") problem = number(value, s.plateGap.emplace());
        else if (name == "--plates") {
            // One number: that many in every strake; a list: each strake its own, bottom to top.
            const auto parts = CommaList(value);
            // "4" sets the one count in joints, while "4,5,6" fills platesPerStrake with three
            // counts, the bottom strake first.
            if (parts.size() == 1) {
                problem = count(s.joints);
            } else {
                s.platesPerStrake.clear();
                for (const std::string_view part : parts) {
                    // The same test as in count, repeated here because count reads the option's
                    // whole value and not one item of it.
                    const std::optional<double> v = ReadDecimal(part);
                    if (!v || *v != std::floor(*v) || std::abs(*v) > 1000)
                        return refuse("--plates takes a whole number or one per strake (N,N,...), not '" + value + "'");
                    s.platesPerStrake.push_back(static_cast<int>(*v));
                }
            }
        } else if (name == "--strakes") problem = count(s.strakes);
        else if (name == "--joint-offset") problem = number(value, s.jointOffset.emplace());
        else if (name == "--price-steel") problem = number(value, s.steelPrice.emplace());
        else if (name == "--price-weld") problem = number(value, s.weldPrice.emplace());
        else if (name == "--price-cut") problem = number(value, s.cutPrice.emplace());
        else if (name == "--choice-seconds") problem = number(value, s.choiceSeconds.emplace());
        else if (name == "--quantity") {
            // The count goes through a temporary because count writes to an optional and quantity
            // is a plain int; a refused value leaves the quantity as it was.
            std::optional<int> pieces;
            problem = count(pieces);
            if (!problem) s.quantity = *pieces;
        }
        else if (name == "--strake-heights") {
            s.strakeHeightsMm.clear();
            for (const std::string_view part : CommaList(value)) {
                double height = 0;
                // The break leaves only the loop over the heights; the test of problem at the end
                // of the option turns it into the refusal.
                if ((problem = number(part, height))) break;
                s.strakeHeightsMm.push_back(height);
            }
        }
        else if (name == "--allowance-joint") {
            const auto parts = CommaList(value);
            if (parts.size() > 2) return refuse("--allowance-joint takes one or two numbers (A or A,B), not '" + value + "'");
            // With one number the other end's allowance becomes 0: "3" gives start 3 and end 0,
            // even if an earlier option had set the end.
            s.allowanceJointEnd = 0;
            problem = number(parts[0], s.allowanceJointStart);
            if (!problem && parts.size() == 2) problem = number(parts[1], s.allowanceJointEnd);
        } else if (name == "--joints") {
            // A '/' between strakes gives each strake all its own joints, bottom to top.
            s.jointAnglesDegrees.clear();
            // Both forms are emptied first, so angles from an earlier --joints in the other form
            // cannot remain beside the new ones.
            s.jointAnglesByStrake.clear();
            // "0,90/45,135" gives two lists in jointAnglesByStrake, {0,90} and {45,135}; "0,90"
            // without a slash gives one list in jointAnglesDegrees.
            const bool byStrake = value.find('/') != std::string::npos;
            std::string_view rest = value;
            while (!problem) {
                const std::size_t slash = rest.find('/');
                std::vector<double> angles;
                // Without a further slash the length is npos, and substr then takes all that is
                // left, which is the last strake's list.
                for (const std::string_view part : CommaList(rest.substr(0, slash))) {
                    double angle = 0;
                    if ((problem = number(part, angle))) break;
                    angles.push_back(angle);
                }
                if (byStrake) s.jointAnglesByStrake.push_back(std::move(angles));
                else s.jointAnglesDegrees = std::move(angles);
                if (slash == std::string_view::npos) break;
                rest = rest.substr(slash + 1);
            }
        } else if (name == "--stock") {
            const std::optional<std::vector<StockItem>> items = ParseStockList(value);
            if (!items)
                return refuse("--stock takes the sheets on hand as WxH:N, parted by commas (1500x3000:10,1250x2500:4; "
                              "a count from 1 to " + std::to_string(kMaxStockCount) + ", none: 1), not '" + value + "'");
            // Sheets are appended, not replaced, so repeated --stock and --stock-file options
            // together make up one stock.
            s.stock.insert(s.stock.end(), items->begin(), items->end());
        } else if (name == "--stock-file") {
            const std::optional<std::string> text = ReadStockFile(value);
            if (!text) return refuse("--stock-file cannot read '" + value + "' (a readable file of at most 1 MiB)");
            const StockFile file = ParseStockFile(*text);
            // A badLine above 0 is the number of the line in the stock file that did not parse; it
            // goes into the message so the user can find it.
            if (file.badLine > 0)
                return refuse("--stock-file '" + value + "', line " + std::to_string(file.badLine) +
                       ": not sheets on hand as WxH:N (a count from 1 to " + std::to_string(kMaxStockCount) +
                       ", none: 1), parted by commas; '#' starts a comment");
            s.stock.insert(s.stock.end(), file.items.begin(), file.items.end());
        } else if (name == "--sheet") {
            s.sheet = ParseStockSheet(value);
            if (!s.sheet)
                problem = "--sheet takes the sheet's size in mm as WxH (1000x2000, 1250x2500, 1500x3000, "
                          "2000x6000 or your own), not '" + value + "'";
        }
        if (problem) return refuse(*problem);
    }
    // The settings are checked once, after the last option, so the check sees them together and
    // not half applied. Such a refusal names no option or value and carries the problem itself in
    // setting.
    if (const auto problem = CheckSettings(s)) return OptionsProblem{{}, {}, Describe(*problem), *problem};
    return std::nullopt;
}


// The line number counts blank and comment lines too, so it matches what an editor shows. The
// result holds either pieces or a problem: fail empties the pieces read so far.
OrderFile ReadOrderText(std::string_view text, const FabricationSettings& base, const OptionList& orderOptions) {
    const auto division = [](std::string_view name) {
        return name == "--plates" || name == "--joints" || name == "--strakes" || name == "--strake-heights";
    };
    OrderFile file;
    // Besides returning a copy, this changes file itself. It also builds a fresh problem, so
    // options or detail must be filled in after the call, or they would be lost.
    const auto fail = [&](OrderProblemKind kind, int line, std::string word = {}) {
        file.pieces.clear();
        file.problem = OrderProblem{kind, line, std::move(word), {}, {}, 0, 0};
        return file;
    };
    bool header = false;
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // A comment may follow data on the same line; with no '#' the whole line is kept. A line
        // left without words is skipped.
        line = line.substr(0, line.find('#'));
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        if (!header) {
            const std::vector<std::string> columns = Words(kOrderHeader);
            // The header is compared word by word, so the width of the blanks does not matter. The
            // size is tested first because std::equal reads as many words from the line as there
            // are columns. Beyond them one extra word is accepted, and only if it is "settings".
            if (w.size() < columns.size() || !std::equal(columns.begin(), columns.end(), w.begin()) ||
                (w.size() > columns.size() && !(w.size() == columns.size() + 1 && w.back() == "settings"))) {
                std::string written;
                for (const std::string& word : w) written += (written.empty() ? "" : " ") + word;
                return fail(OrderProblemKind::Header, number, written);
            }
            header = true;
            continue;
        }
        // Six inputs and the quantity make seven words; the line's own options start at index 7.
        if (w.size() < 7) return fail(OrderProblemKind::Columns, number);
        InputTexts texts;
        texts.S = w[0];
        texts.Dv = w[1];
        texts.Dn = w[2];
        texts.H = w[3];
        texts.Alfa = w[4];
        texts.E = w[5];
        const std::optional<double> quantity = ReadDecimal(w[6]);
        // The range is checked before the cast to int further down. "2.5" fails the floor test and
        // "0" the lower limit.
        if (!quantity || *quantity != std::floor(*quantity) || *quantity < 1 || *quantity > kMaxQuantity)
            return fail(OrderProblemKind::Quantity, number, w[6]);
        // The line's own options in place of the order's of the same name.
        std::vector<std::string> names;
        // Options come in pairs, the name at index 7, 9 and so on. In a line of ten words the name
        // at index 9 has no value and is refused, so the loop that copies the pairs later meets
        // whole ones only.
        for (std::size_t k = 7; k < w.size(); k += 2) {
            if (std::find(std::begin(kOrderLineOptions), std::end(kOrderLineOptions), w[k]) == std::end(kOrderLineOptions))
                return fail(OrderProblemKind::NotALineOption, number, w[k]);
            if (k + 1 >= w.size()) return fail(OrderProblemKind::NoValue, number, w[k]);
            if (std::find(names.begin(), names.end(), w[k]) != names.end())
                return fail(OrderProblemKind::GivenTwice, number, w[k]);
            names.push_back(w[k]);
        }
        // With "--joints 0,90" for the order and "--plates 4" on the line, the names differ, yet
        // both describe the division. The order's joints are therefore left out as well, or the
        // piece would get two divisions at once.
        const bool ownDivision = std::any_of(names.begin(), names.end(), division);
        OptionList options;
        for (const auto& option : orderOptions)
            if (std::find(names.begin(), names.end(), option.first) == names.end() &&
                !(ownDivision && division(option.first)))
                options.push_back(option);
        // The line's own pairs come after the order's that remain, so they are applied last.
        for (std::size_t k = 7; k + 1 < w.size(); k += 2) options.emplace_back(w[k], w[k + 1]);
        OrderPiece piece;
        piece.line = number;
        piece.settings = base;
        if (ownDivision) {
            // Leaving out the order's options is not enough here: the settings are a copy of base,
            // which can carry a division of its own, so each form is emptied before the line's is
            // applied.
            piece.settings.joints.reset();
            piece.settings.jointAnglesDegrees.clear();
            piece.settings.platesPerStrake.clear();
            piece.settings.jointAnglesByStrake.clear();
            piece.settings.strakes.reset();
            piece.settings.strakeHeightsMm.clear();
        }
        // The order's quantity is each line's own.
        piece.settings.quantity = 1;
        if (auto bad = ReadPlateOptions(options, piece.settings)) {
            fail(OrderProblemKind::Options, number);
            file.problem->options = std::move(bad);
            return file;
        }
        // Set after the options are applied, so that a --quantity among the order's options cannot
        // replace the line's own count, whose range was checked above.
        piece.settings.quantity = static_cast<int>(*quantity);
        try {
            const ReadInputsOutcome read = ReadInputs(piece.state, texts);
            if (!read.accepted) {
                // The window's message on one line: its breaks were for the message box.
                std::string message;
                // A carriage return becomes a blank unless the message is still empty or already
                // ends in one: "A\r\rB" becomes "A B".
                for (const char c : std::string_view(read.failed->message))
                    if (c != '\r') message += c;
                    else if (!message.empty() && message.back() != ' ') message += ' ';
                fail(OrderProblemKind::Input, number);
                file.problem->detail = message;
                return file;
            }
            NoDisplay none;
            // Run before the piece is accepted, so that a calculation that throws is reported
            // against its line.
            OpredTipaRazv(piece.state, none);
        } catch (const std::exception& e) {  // a conversion error, an overflow, a failed calculation
            fail(OrderProblemKind::Calculation, number);
            file.problem->detail = WithFullStop(e.what());
            return file;
        }
        // Comparing with the first piece is enough, since each piece accepted before had the same
        // S. The numbers are compared, not the texts, so two spellings that read as the same
        // number agree.
        if (!file.pieces.empty() && piece.state.S != file.pieces.front().state.S) {
            fail(OrderProblemKind::Thickness, number, w[0]);
            file.problem->firstLine = file.pieces.front().line;
            file.problem->firstS = file.pieces.front().state.S;
            return file;
        }
        file.pieces.push_back(std::move(piece));
    }
    // An empty text, one with comments only and one with just the header all end here; no single
    // line is at fault, so the number is 0.
    if (file.pieces.empty()) return fail(OrderProblemKind::NoPiece, 0);
    return file;
}

// The sentences start with the line number, except the one for NoPiece, which has no line to name.
std::string Describe(const OrderProblem& p) {
    const std::string at = "line " + std::to_string(p.line) + ": ";
    switch (p.kind) {
        case OrderProblemKind::Header:
            return at + "an order file starts with the header '" + std::string(kOrderHeader) + " [settings]', not '" +
                   p.word + "'";
        case OrderProblemKind::Columns:
            return at + "a piece is S Dv Dn H Alfa E quantity, then its own plate settings (--plates 4 ...)";
        case OrderProblemKind::Quantity:
            return at + "the quantity must be a whole number from 1 to " + std::to_string(kMaxQuantity) + ", not '" +
                   p.word + "'";
        case OrderProblemKind::NotALineOption: {
            std::string list;
            // The list is built from the array that ReadOrderText checks against, so the message
            // follows a change to it.
            for (const std::string_view o : kOrderLineOptions) list += (list.empty() ? "" : ", ") + std::string(o);
            return at + "'" + p.word + "' is not a plate setting of a piece (" + list +
                   "); the sheet, the gaps, the prices and the stock are the order's";
        }
        case OrderProblemKind::NoValue: return at + "'" + p.word + "' needs a value";
        case OrderProblemKind::GivenTwice: return at + "'" + p.word + "' given twice";
        case OrderProblemKind::Options: return at + (p.options ? p.options->text : std::string());
        case OrderProblemKind::Input: return at + p.detail;
        case OrderProblemKind::Calculation: return at + "the calculation failed: " + p.detail;
        case OrderProblemKind::Thickness:
            return at + "S " + p.word + " is not the thickness of line " + std::to_string(p.firstLine) + " (" +
                   ShortestText(p.firstS) + "): an order is nested on sheets of one thickness; order the others apart";
        case OrderProblemKind::NoPiece:
            return "it holds no piece: after the header '" + std::string(kOrderHeader) + "', a line per piece";
    }
    // Each case above returns, so this is reached only by a value outside the listed kinds.
    return at + "not a line of an order";
}

}  // namespace zem
