/*
 * Turns a finished Pattern into text tables held in memory and returned as one string; nothing is
 * written to disk. The choice of separator settles everything else about a CSV variant: semicolon
 * brings Russian words, decimal commas and a leading byte-order mark, anything else English words
 * and decimal points. Each public function first checks that the pattern holds what its table
 * needs and throws OutputError if not, then appends its rows in the pattern's stored order. The
 * stock list follows its own line format, with no separator to choose and no translation.
 */
#include "output/csv.h"

#include <algorithm>
#include <numbers>
#include <utility>

#include "calc/number_text.h"

#include "output/format.h"
#include "output/output_error.h"

namespace zem {

namespace {

// The spreadsheet variant is read by people in a spreadsheet: a UTF-8 byte-order mark, without
// which Excel reads the Cyrillic as Windows-1251 (LibreOffice Calc takes it either way), and
// headers in Russian, the language of the plate names in its rows. The plain variant is for
// programs: no mark, English headers.
struct Words {
    bool russian = false;
    // Both wordings stand side by side at each call, so a column cannot be added in one language
    // only. Both arguments are built before one is picked, so any value they join in must be valid
    // whichever language is chosen.
    std::string operator()(const std::string& english, const std::string& russian_) const {
        return russian ? russian_ : english;
    }
    // Must go in before any other text: a byte-order mark counts as one only at the very start.
    // The plain variant gets an empty string, so callers append the result without a test.
    std::string Start() const { return russian ? "\xEF\xBB\xBF" : ""; }
};

Words WordsFor(CsvSeparator separator) { return {separator == CsvSeparator::Semicolon}; }

// A number as the variant writes it: with a decimal point for programs; for spreadsheets with
// a decimal comma, and then in quotes, so that an import splitting at commas as well as at
// semicolons (LibreOffice Calc's dialog ticks both at first) keeps it one field. Calc and
// Excel in a comma locale read the quoted field as the number.
std::string NumberText(std::string text, bool semicolon) {
    // The plain variant keeps the text exactly as formatted, without quotes.
    if (!semicolon) return text;
    // The replacement comes before the search, so the search for a comma finds the new decimal
    // mark: 12.5 becomes "12,5" in quotes, while 12 has no comma and stays bare.
    std::replace(text.begin(), text.end(), '.', ',');
    return text.find(',') == std::string::npos ? text : '"' + text + '"';
}

}  // namespace

std::string CsvText(const Pattern& pattern, const CsvOptions& options) {
    if (pattern.plates.empty() || pattern.plates.front().outline.empty())
        throw OutputError("no pattern to tabulate");
    // The one-piece layouts below read this plate alone; the divided layout goes through all the
    // plates.
    const Plate& plate = pattern.plates.front();
    // CR LF like the drawing script, so both open alike in the tools a workshop uses.
    const char* eol = "\r\n";
    const bool semicolon = options.separator == CsvSeparator::Semicolon;
    const char sep = semicolon ? ';' : ',';
    const auto number = [&](double v) {
        return NumberText(FormatFixed(v, 10, 4), semicolon);
    };
    const Words w = WordsFor(options.separator);
    // Left without a line end, because the one-piece layouts each add their own ending to it. The
    // divided layout does not use it and writes its own heading.
    const std::string head = (pattern.equalAngleFallback
                                  ? w("# Refined equal-angle development (no developable band)",
                                      "# Точная равноугольная развертка (развертывающейся поверхности нет)")
                                  : w("# Developable development", "# Развертка по развертывающейся поверхности")) +
                             ", N = " + std::to_string(pattern.N);
    std::string text = w.Start();
    if (pattern.divided) {
        // The division points belong to the one-piece development; the plates are cut by
        // their outlines, so both contents give those, one block of rows per plate.
        text += w("# Plates: ", "# Деталей: ") + std::to_string(pattern.plates.size()) +
                w(", cut outlines in cutting order as laid out, mm", ", контуры реза по порядку резки, как разложены, мм") +
                eol + w("plate", "деталь") + sep + w("index", "номер") + sep + "x" + sep + "y" + sep +
                w("name", "название") + eol;
        // Plates are numbered from 1 but outline points from 0, so the first row of the second
        // plate starts with 2 and 0. The name stands only in that first row; later rows end in an
        // empty field, which keeps five columns throughout.
        for (std::size_t k = 0; k < pattern.plates.size(); ++k) {
            const Plate& each = pattern.plates[k];
            for (std::size_t i = 0; i < each.outline.size(); ++i)
                text += std::to_string(k + 1) + sep + std::to_string(i) + sep + number(each.outline[i].x) + sep +
                        number(each.outline[i].y) + sep + (i == 0 ? each.name : std::string()) + eol;
        }
        return text;
    }
    // Lists only the named points, in the order the plate stores them, not necessarily the cutting
    // order.
    if (options.content == CsvContent::DivisionPoints) {
        text += head + w(": division points, mm", ": точки деления, мм") + eol + w("point", "точка") + sep + "x" +
                sep + "y" + eol;
        for (const NamedPoint& p : plate.points)
            text += p.name + sep + number(p.at.x) + sep + number(p.at.y) + eol;
        return text;
    }
    // Looks up names by outline position, so the row loop needs no search. The pointers refer into
    // plate.points and own nothing. A point whose index lies beyond the outline is left out, and
    // if two points share an index the later one gives the name.
    std::vector<const std::string*> names(plate.outline.size(), nullptr);
    for (const NamedPoint& p : plate.points)
        if (p.outlineIndex < names.size()) names[p.outlineIndex] = &p.name;
    text += head + w(": cut outline in cutting order, mm", ": контур реза по порядку резки, мм") + eol +
            w("index", "номер") + sep + "x" + sep + "y" + sep + w("point", "точка") + eol;
    // Vertices without a name still write the last separator, so each row has four fields.
    for (std::size_t i = 0; i < plate.outline.size(); ++i)
        text += std::to_string(i) + sep + number(plate.outline[i].x) + sep +
                number(plate.outline[i].y) + sep + (names[i] ? *names[i] : std::string()) + eol;
    return text;
}

// One row per bend line over all plates. A plate without bend lines adds no rows but keeps its
// number, so the plate column can skip values.
std::string FormingCsvText(const Pattern& pattern, CsvSeparator separator) {
    // Also false when there are no plates, so an empty pattern ends in the same exception.
    const bool any = std::any_of(pattern.plates.begin(), pattern.plates.end(),
                                 [](const Plate& p) { return !p.forming.lines.empty(); });
    if (!pattern.divided || !any) throw OutputError("no plates with bend lines to tabulate");
    const char* eol = "\r\n";
    const bool semicolon = separator == CsvSeparator::Semicolon;
    const std::string sep(1, semicolon ? ';' : ',');
    const auto number = [&](double v) {
        return NumberText(FormatFixed(v, 10, 2), semicolon);
    };
    // The turn per hit the lines were laid for, which the operator sets the brake to.
    const double turn = pattern.options.bendAngleDeg;
    const Words w = WordsFor(separator);
    // Counts all the plates, including those without bend lines. The heading then names the turn
    // angle only if it is above zero; otherwise it says that the lines run only through the
    // division points.
    const std::string plates = std::to_string(pattern.plates.size());
    std::string text =
        w.Start() +
        w("# Forming: bend lines of " + plates + " plates, ", "# Гибка: линии гиба деталей (" + plates + "), ") +
        (turn > 0 ? w("the surface turning at most " + ShortestText(turn) + " degrees between neighbours, ",
                      "поверхность поворачивается между соседними не более чем на " + ShortestText(turn) + "°, ")
                  : w("only through the division points, ", "только через точки деления, ")) +
        w("mm and degrees", "мм и градусы") + eol + w("plate", "деталь") + sep + w("bend_line", "линия_гиба") + sep +
        w("length", "длина") + sep + w("lower_from_corner", "внизу_от_угла") + sep +
        w("upper_from_corner", "вверху_от_угла") + sep + w("lower_pitch", "шаг_внизу") + sep +
        w("upper_pitch", "шаг_вверху") + sep + w("hit", "угол_гиба") + sep + w("radius_lower", "радиус_внизу") + sep +
        w("radius_upper", "радиус_вверху") + eol;
    for (std::size_t k = 0; k < pattern.plates.size(); ++k)
        for (const FormingLine& l : pattern.plates[k].forming.lines) {
            text += std::to_string(k + 1) + sep + l.label;
            // These eight values follow the plate number and the label, in the order of the ten
            // column names above. A new column has to be added in both places at the same
            // position.
            for (const double v : {l.length, l.lowerFromCorner, l.upperFromCorner, l.lowerPitch, l.upperPitch,
                                   l.hitDegrees, l.radiusLower, l.radiusUpper})
                text += sep + number(v);
            text += eol;
        }
    return text;
}

// Writes several tables one after another, each with its own header row and its own number of
// columns, with no blank line between them. A reader has to recognise the header rows to tell
// where a table begins.
std::string CutListCsvText(const Pattern& pattern, CsvSeparator separator) {
    if (!pattern.nesting) throw OutputError("no nesting to list");
    const PatternNesting& n = *pattern.nesting;
    const CutList& c = n.cutList;
    const char* eol = "\r\n";
    const bool semicolon = separator == CsvSeparator::Semicolon;
    const std::string sep(1, semicolon ? ';' : ',');
    const auto number = [&](double v) {
        return NumberText(FormatFixed(v, 12, 3), semicolon);
    };
    const Words w = WordsFor(separator);
    // The heading gives this one size; the sizes actually used, stock sheets included, follow in
    // the tables by size and by sheet.
    const std::string size = ShortestText(n.sheet.width) + "x" + ShortestText(n.sheet.height);
    const std::string stock = std::to_string(c.fromStock);
    std::string text = w.Start() +
                       w("# Cut list: " + std::to_string(c.sheets) + (c.sheets == 1 ? " sheet " : " sheets ") +
                             (c.fromStock > 0 ? "(" + stock + " from stock, the rest bought) " : "") + size +
                             " mm, plate gap " + ShortestText(n.plateGap) + " mm",
                         "# Ведомость раскроя: листов " + std::to_string(c.sheets) +
                             (c.fromStock > 0 ? " (со склада " + stock + ", остальные к покупке)" : "") + ", " +
                             size + " мм, зазор между деталями " + ShortestText(n.plateGap) + " мм") +
                       eol + w("quantity", "показатель") + sep + w("value", "значение") + sep + w("unit", "ед") + eol;
    // Counts bypass number() so that they stay whole, and they leave the unit field empty. The
    // braced list compiles only while all its pairs have the same type, so a count added here must
    // have the type of the others.
    for (const auto& [name, count] : {std::pair{w("sheets", "листов"), c.sheets},
                                      std::pair{w("sheets_by_area", "листов_по_площади"), c.sheetsByArea},
                                      std::pair{w("sheets_one_per_plate", "листов_по_детали_на_лист"), c.onePerSheet}})
        text += name + sep + std::to_string(count) + sep + eol;
    // Values are converted here to the unit named beside them, so the loop below prints them all
    // alike. A steelArea of 4500000 mm2 gives 4.5 m2, and a steelUse of 0.82 gives 82 %. The
    // remnant's length and width stay in mm.
    const struct {
        std::string name;
        double value;
        std::string unit;
    } rows[] = {
        {w("steel_area", "площадь_металла"), c.steelArea / 1e6, w("m2", "м2")},
        {w("steel_mass", "масса_металла"), c.steelMass, w("kg", "кг")},
        {w("plate_area", "площадь_деталей"), c.plateArea / 1e6, w("m2", "м2")},
        {w("plate_mass", "масса_деталей"), c.plateMass, w("kg", "кг")},
        {w("steel_use", "использование_металла"), 100 * c.steelUse, "%"},
        {w("remnant_area", "площадь_остатка"), c.remnantArea / 1e6, w("m2", "м2")},
        {w("remnant_length", "длина_остатка"), c.remnantLength, w("mm", "мм")},
        {w("remnant_width", "ширина_остатка"), c.remnantWidth, w("mm", "мм")},
        {w("cut_length", "длина_реза"), c.cutLength / 1e3, w("m", "м")},
        {w("weld_length", "длина_швов"), c.weldLength / 1e3, w("m", "м")},
    };
    for (const auto& row : rows) text += row.name + sep + number(row.value) + sep + row.unit + eol;
    text += w("plate", "деталь") + sep + w("name", "название") + sep + w("sheet", "лист") + sep + w("angle", "поворот") +
            sep + w("shift_x", "сдвиг_x") + sep + w("shift_y", "сдвиг_y") + eol;
    // Placement k belongs to plate k, so both lists must keep the same order. A placement beyond
    // the last plate gets an empty name instead of reading past the end.
    for (std::size_t k = 0; k < n.placements.size(); ++k) {
        const PlatePlacement& p = n.placements[k];
        const std::string name = k < pattern.plates.size() ? pattern.plates[k].name : std::string();
        // The sheet index is stored from 0 and shown from 1; the angle is stored in radians and
        // shown in degrees, so pi/2 appears as 90.
        text += std::to_string(k + 1) + sep + name + sep + std::to_string(p.sheet + 1) + sep +
                number(p.angle * 180 / std::numbers::pi) + sep + number(p.shift.x) + sep + number(p.shift.y) + eol;
    }
    // The sheets by size, those from stock first; then each sheet; then the strips to keep.
    const auto yes = [&](bool b) { return b ? w("yes", "да") : w("no", "нет"); };
    text += w("sheet_width", "ширина_листа") + sep + w("sheet_height", "длина_листа") + sep +
            w("from_stock", "со_склада") + sep + w("sheets", "листов") + eol;
    for (const SheetTally& t : c.bySize)
        text += number(t.size.width) + sep + number(t.size.height) + sep + yes(t.fromStock) + sep +
                std::to_string(t.count) + eol;
    text += w("sheet", "лист") + sep + w("sheet_width", "ширина_листа") + sep + w("sheet_height", "длина_листа") + sep +
            w("from_stock", "со_склада") + sep + w("plates", "деталей") + sep + w("use", "использование") + eol;
    // The sheet's number is printed as stored, without adding 1. Use is a percentage of the whole
    // sheet: plates of 6300000 mm2 on a sheet of 1500 x 6000 mm give 70.
    for (const NestedSheet& s : n.sheets)
        text += std::to_string(s.number) + sep + number(s.size.width) + sep + number(s.size.height) + sep +
                yes(s.fromStock) + sep + std::to_string(s.plates.size()) + sep +
                number(100 * s.plateArea / (s.size.width * s.size.height)) + eol;
    text += w("remnant_of_sheet", "остаток_листа") + sep + w("remnant_width", "ширина_остатка") + sep +
            w("remnant_height", "длина_остатка") + sep + w("remnant_area_m2", "площадь_остатка_м2") + eol;
    // With no remnants the header row above still stands, followed by no rows.
    for (const Remnant& r : c.remnants)
        text += std::to_string(r.sheet) + sep + number(r.size.width) + sep + number(r.size.height) + sep +
                number(r.area() / 1e6) + eol;
    // An order: each line's piece, how many, and one piece's plates, steel, welds and cuts.
    if (!pattern.order.empty()) {
        // This header is written only for an order, unlike the tables above, whose headers are
        // always there.
        text += w("order_line", "строка_заказа") + sep + w("quantity", "количество") + sep +
                w("first_piece", "первое_изделие") + sep + w("plates_per_piece", "деталей_на_изделие") + sep +
                w("plate_area_per_piece_m2", "площадь_деталей_изделия_м2") + sep +
                w("weld_per_piece_m", "сварка_изделия_м") + sep + w("cut_per_piece_m", "рез_изделия_м") + eol;
        // The first piece is stored from 0 and shown from 1. Plate area is divided by 1e6 and the
        // lengths by 1e3 to match the m2 and m in the column names.
        for (const OrderLineFacts& line : pattern.order)
            text += std::to_string(line.line) + sep + std::to_string(line.quantity) + sep +
                    std::to_string(line.firstPiece + 1) + sep + std::to_string(line.platesPerPiece) + sep +
                    number(line.plateArea / 1e6) + sep + number(line.lengths.weld / 1e3) + sep +
                    number(line.lengths.cut / 1e3) + eol;
    }
    return text;
}

// Lines end in a plain '\n', and text after '#' is a remark. Sizes keep the decimal point,
// whatever separator the other tables use.
std::string StockFileText(const Pattern& pattern) {
    if (!pattern.nesting) throw OutputError("no nesting to take remnants from");
    const std::vector<StockItem> left = StockLeft(pattern);
    if (left.empty()) throw OutputError("nothing is left for the stock: no sheet on hand unused, no remnant");
    const CutList& c = pattern.nesting->cutList;
    // Relies on StockLeft giving the unused sheets first and then one item per remnant, in the
    // order of c.remnants. It also needs at least as many items as remnants, since an unsigned
    // difference would wrap.
    const std::size_t unused = left.size() - c.remnants.size();
    std::string text = "# Stock after this job: WxH:count in mm. Remnants are clear bands along a whole side of\n"
                       "# a sheet, starting the sheet's edge gap (" + ShortestText(pattern.nesting->edgeGap) +
                       " mm) beyond its plates.\n";
    for (std::size_t k = 0; k < left.size(); ++k) {
        const StockItem& item = left[k];
        text += ShortestText(item.size.width) + "x" + ShortestText(item.size.height) + ":" + std::to_string(item.count);
        // With five items and two remnants, unused is 3: items 0 to 2 are sheets on hand, and
        // items 3 and 4 take their sheet number and area from remnants 0 and 1.
        text += k < unused ? "  # on hand, not used\n"
                           : "  # remnant of sheet " + std::to_string(c.remnants[k - unused].sheet) + ", " +
                                 FormatFixed(c.remnants[k - unused].area() / 1e6, 9, 3) + " m2\n";
    }
    return text;
}

}  // namespace zem
