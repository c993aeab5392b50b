#include "output/csv.h"

#include <algorithm>
#include <numbers>
#include <utility>

#include "calc/number_text.h"

#include "output/format.h"
#include "output/output_error.h"

namespace zem {

std::string CsvText(const Pattern& pattern, const CsvOptions& options) {
    if (pattern.plates.empty() || pattern.plates.front().outline.empty())
        throw OutputError("no pattern to tabulate");
    const Plate& plate = pattern.plates.front();
    // CR LF like the drawing script, so both open alike in the tools a workshop uses.
    const char* eol = "\r\n";
    const bool semicolon = options.separator == CsvSeparator::Semicolon;
    const char sep = semicolon ? ';' : ',';
    const auto number = [&](double v) {
        std::string text = FormatFixed(v, 10, 4);
        if (semicolon) std::replace(text.begin(), text.end(), '.', ',');
        return text;
    };
    const std::string head = std::string(pattern.equalAngleFallback
                                             ? "# Refined equal-angle development (no developable band)"
                                             : "# Developable development") +
                             ", N = " + std::to_string(pattern.N);
    std::string text;
    if (pattern.divided) {
        // The division points belong to the one-piece development; the plates are cut by
        // their outlines, so both contents give those, one block of rows per plate.
        text = "# Plates: " + std::to_string(pattern.plates.size()) + ", cut outlines in cutting order as laid out, mm" +
               eol + "plate" + sep + "index" + sep + "x" + sep + "y" + sep + "name" + eol;
        for (std::size_t k = 0; k < pattern.plates.size(); ++k) {
            const Plate& each = pattern.plates[k];
            for (std::size_t i = 0; i < each.outline.size(); ++i)
                text += std::to_string(k + 1) + sep + std::to_string(i) + sep + number(each.outline[i].x) + sep +
                        number(each.outline[i].y) + sep + (i == 0 ? each.name : std::string()) + eol;
        }
        return text;
    }
    if (options.content == CsvContent::DivisionPoints) {
        text = head + ": division points, mm" + eol + "point" + sep + "x" + sep + "y" + eol;
        for (const NamedPoint& p : plate.points)
            text += p.name + sep + number(p.at.x) + sep + number(p.at.y) + eol;
        return text;
    }
    std::vector<const std::string*> names(plate.outline.size(), nullptr);
    for (const NamedPoint& p : plate.points)
        if (p.outlineIndex < names.size()) names[p.outlineIndex] = &p.name;
    text = head + ": cut outline in cutting order, mm" + eol + "index" + sep + "x" + sep + "y" +
           sep + "point" + eol;
    for (std::size_t i = 0; i < plate.outline.size(); ++i)
        text += std::to_string(i) + sep + number(plate.outline[i].x) + sep +
                number(plate.outline[i].y) + sep + (names[i] ? *names[i] : std::string()) + eol;
    return text;
}

std::string FormingCsvText(const Pattern& pattern, CsvSeparator separator) {
    const bool any = std::any_of(pattern.plates.begin(), pattern.plates.end(),
                                 [](const Plate& p) { return !p.forming.lines.empty(); });
    if (!pattern.divided || !any) throw OutputError("no plates with bend lines to tabulate");
    const char* eol = "\r\n";
    const bool semicolon = separator == CsvSeparator::Semicolon;
    const std::string sep(1, semicolon ? ';' : ',');
    const auto number = [&](double v) {
        std::string text = FormatFixed(v, 10, 2);
        if (semicolon) std::replace(text.begin(), text.end(), '.', ',');
        return text;
    };
    // The turn per hit the lines were laid for, which the operator sets the brake to.
    const double turn = pattern.options.bendAngleDeg;
    std::string text = "# Forming: bend lines of " + std::to_string(pattern.plates.size()) + " plates, " +
                       (turn > 0 ? "the surface turning at most " + ShortestText(turn) + " degrees between neighbours, "
                                 : std::string("only through the division points, ")) +
                       "mm and degrees" + eol + "plate" + sep + "bend_line" + sep + "length" + sep +
                       "lower_from_corner" + sep + "upper_from_corner" + sep + "lower_pitch" + sep + "upper_pitch" +
                       sep + "hit" + sep + "radius_lower" + sep + "radius_upper" + eol;
    for (std::size_t k = 0; k < pattern.plates.size(); ++k)
        for (const FormingLine& l : pattern.plates[k].forming.lines) {
            text += std::to_string(k + 1) + sep + l.label;
            for (const double v : {l.length, l.lowerFromCorner, l.upperFromCorner, l.lowerPitch, l.upperPitch,
                                   l.hitDegrees, l.radiusLower, l.radiusUpper})
                text += sep + number(v);
            text += eol;
        }
    return text;
}

std::string CutListCsvText(const Pattern& pattern, CsvSeparator separator) {
    if (!pattern.nesting) throw OutputError("no nesting to list");
    const PatternNesting& n = *pattern.nesting;
    const CutList& c = n.cutList;
    const char* eol = "\r\n";
    const bool semicolon = separator == CsvSeparator::Semicolon;
    const std::string sep(1, semicolon ? ';' : ',');
    const auto number = [&](double v) {
        std::string text = FormatFixed(v, 12, 3);
        if (semicolon) std::replace(text.begin(), text.end(), '.', ',');
        return text;
    };
    std::string text = "# Cut list: " + std::to_string(c.sheets) + " sheets " + ShortestText(n.sheet.width) + "x" +
                       ShortestText(n.sheet.height) + " mm, plate gap " + ShortestText(n.plateGap) + " mm" + eol +
                       "quantity" + sep + "value" + sep + "unit" + eol;
    for (const auto& [name, count] : {std::pair{"sheets", c.sheets}, std::pair{"sheets_by_area", c.sheetsByArea},
                                      std::pair{"sheets_one_per_plate", c.onePerSheet}})
        text += std::string(name) + sep + std::to_string(count) + sep + eol;
    const struct {
        const char* name;
        double value;
        const char* unit;
    } rows[] = {
        {"steel_area", c.steelArea / 1e6, "m2"},   {"steel_mass", c.steelMass, "kg"},
        {"plate_area", c.plateArea / 1e6, "m2"},   {"plate_mass", c.plateMass, "kg"},
        {"steel_use", 100 * c.steelUse, "%"},      {"remnant_area", c.remnantArea / 1e6, "m2"},
        {"remnant_length", c.remnantLength, "mm"}, {"remnant_width", c.remnantWidth, "mm"},
        {"cut_length", c.cutLength / 1e3, "m"},    {"weld_length", c.weldLength / 1e3, "m"},
    };
    for (const auto& row : rows) text += std::string(row.name) + sep + number(row.value) + sep + row.unit + eol;
    text += std::string("plate") + sep + "name" + sep + "sheet" + sep + "angle" + sep + "shift_x" + sep + "shift_y" + eol;
    for (std::size_t k = 0; k < n.placements.size(); ++k) {
        const PlatePlacement& p = n.placements[k];
        const std::string name = k < pattern.plates.size() ? pattern.plates[k].name : std::string();
        text += std::to_string(k + 1) + sep + name + sep + std::to_string(p.sheet + 1) + sep +
                number(p.angle * 180 / std::numbers::pi) + sep + number(p.shift.x) + sep + number(p.shift.y) + eol;
    }
    return text;
}

}  // namespace zem
