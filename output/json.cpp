/*
 * Turns the calculation's results into JSON text in memory, once for a single calculation
 * (JsonText) and once for an order of several lines (OrderJsonText). Both fill a JsonObject, which
 * collects finished "key": value lines in one string; smaller objects are built first and then
 * copied into their parent, so a parent never sees later changes to them. NestingObject is shared
 * by the two reports. Results that are absent leave their keys out, while a number that is not
 * finite is written as null, so a reader has to expect both.
 */
#include "output/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <string_view>
#include <vector>

#include "calc/convergence.h"
#include "calc/number_text.h"

namespace zem {

namespace {

// Shortest text that reads back as the same double; locale-free.
std::string JsonNumber(double v) {
    // JSON has no way to write NaN or infinity, so both become null and the document stays
    // parseable. The key is still there, unlike that of an optional result that is absent.
    if (!std::isfinite(v)) return "null";
    return ShortestText(v);
}

// Returns the text already quoted and escaped. Keys pass through here as well as values. A line
// break in the input becomes a backslash and a letter, so the only real newlines in a JsonObject's
// body are those of its layout; Object and Rows depend on that when they search for them.
std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        // Where char is signed, a byte from 0x80 up is negative: it would pass the test below 0x20
        // and then index the hex table out of range. The unsigned copy prevents both.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[u >> 4];
                    out += hex[u & 15];
                } else {
                    // Bytes from 0x80 up are copied unchanged, so a multi-byte UTF-8 letter comes
                    // through whole. Nothing is converted here: the text has to be UTF-8 already
                    // for the result to be valid JSON.
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Builds the object key by key; keys keep the order they are added in.
class JsonObject {
public:
    // Like the other adders, this one renders the value to finished JSON text first and leaves the
    // separator, indent and key to Add.
    void Number(std::string_view key, double v) { Add(key, JsonNumber(v)); }
    void Integer(std::string_view key, int v) { Add(key, std::to_string(v)); }
    void String(std::string_view key, std::string_view v) { Add(key, JsonString(v)); }
    // Writes elements `first` to N - 1 on one line. With first = 1 element 0 is left out, so the
    // reader's entry 0 is element 1 of the array; with first at N or beyond the list is [].
    template <std::size_t N>
    void Numbers(std::string_view key, const std::array<double, N>& a, std::size_t first) {
        std::string list = "[";
        for (std::size_t i = first; i < N; ++i) {
            if (i > first) list += ", ";
            list += JsonNumber(a[i]);
        }
        Add(key, list + "]");
    }
    // Takes a copy of what `inner` holds now, so `inner` must be complete before the call.
    void Object(std::string_view key, const JsonObject& inner) {
        std::string nested = inner.body_;
        // Shifts each further line of the inner object two spaces right. The step of 3 is the
        // length of the replacement; without it the search would find the same newline again and
        // never end. Indents add up level by level: a key at two spaces in its own object stands
        // at four inside one parent and at six inside two.
        for (std::size_t pos = 0; (pos = nested.find('\n', pos)) != std::string::npos; pos += 3)
            nested.replace(pos, 1, "\n  ");
        Add(key, "{\n  " + nested + "\n  }");
    }
    void Bool(std::string_view key, bool v) { Add(key, v ? "true" : "false"); }
    template <class T>
    void List(std::string_view key, const std::vector<T>& values) {
        std::string list = "[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) list += ", ";
            // Chosen at compile time by element type: integers are printed as such, everything
            // else goes through JsonNumber and so may come out as null. The list stays on one
            // line, which lets it be used inside a row of Rows.
            if constexpr (std::is_integral_v<T>) list += std::to_string(values[i]);
            else list += JsonNumber(values[i]);
        }
        Add(key, list + "]");
    }
    // An array of small objects, one per line, each written on one line.
    void Rows(std::string_view key, const std::vector<JsonObject>& rows) {
        std::string list = "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Each row must hold at least one key, since substr(2) below throws on an empty body,
            // and its values should be flat: a nested Object would keep some of its line breaks.
            std::string row = rows[i].body_;
            // Joins the row's lines into one by turning the separator that Add writes, a comma,
            // newline and two spaces, into a comma and a space. `pos` needs no step forward,
            // because the replacement has no newline and cannot match again.
            for (std::size_t pos = 0; (pos = row.find(",\n  ", pos)) != std::string::npos;)
                row.replace(pos, 4, ", ");
            // substr(2) drops the indent of the row's first key, so the row begins right after its
            // brace.
            list += (i ? ",\n    {" : "\n    {") + row.substr(2) + "}";
        }
        // An empty array is closed on the same line as [], otherwise the bracket gets its own line
        // under the key.
        Add(key, list + (rows.empty() ? "]" : "\n  ]"));
    }
    // The body's keys are already indented by two spaces, so only the outer braces and a final
    // newline are added. Call it on the outermost object only; inner ones go in through Object or
    // Rows.
    std::string Text() const { return "{\n" + body_ + "\n}\n"; }

private:
    // The one place where the body grows. The comma is written before each key except the first,
    // so the body never ends in a separator and can be closed at any time. Repeated keys are not
    // looked for: adding one twice writes it twice.
    void Add(std::string_view key, const std::string& value) {
        if (!body_.empty()) body_ += ",\n";
        body_ += "  " + JsonString(key) + ": " + value;
    }
    // The object's members without the outer braces, each on a line that starts with two spaces,
    // without a trailing comma or newline. Object and Rows edit copies of it by searching for
    // exactly this layout, so a change to Add's separator must be made there too.
    std::string body_;
};

// The same seven facts are written for two comparisons into one flat object; the prefix keeps
// their keys apart, as in Division12Width and RefinedWidth.
void AddDistance(JsonObject& o, const std::string& prefix, const DistanceFromDevelopable& d) {
    o.Number(prefix + "NamedPointDistance", d.namedPoints);
    o.String(prefix + "NamedPoint", d.namedPoint);
    o.Number(prefix + "EdgeDistance", d.edge);
    o.Number(prefix + "Width", d.size.width);
    o.Number(prefix + "Height", d.size.height);
    o.Number(prefix + "WidthDifference", d.widthDifference);
    o.Number(prefix + "HeightDifference", d.heightDifference);
}

// The comparisons with the developable, the marked line deviation and the bend angles are written
// only when `smooth` is set. The roll results of both the cut and the refined pattern are written
// either way, so a reader should test Smooth before looking for the others.
JsonObject DevelopableObject(const DevelopableReport& d) {
    JsonObject o;
    o.Bool("Smooth", d.smooth);
    o.String("CutFrom", d.smooth ? "developable" : "equal-angle refined (fallback)");
    if (d.smooth) {
        AddDistance(o, "Division12", d.division);
        AddDistance(o, "Refined", d.refined);
        o.Number("MarkedLineDeviationDeg", d.markedLineDeviationDeg);
    }
    o.Number("CutRollMiss", d.cutRoll.upperMiss);
    o.Bool("CutBendLinesCross", d.cutRoll.bendLinesCross);
    o.Number("RefinedRollMiss", d.refinedRoll.upperMiss);
    o.Bool("RefinedBendLinesCross", d.refinedRoll.bendLinesCross);
    std::vector<JsonObject> rows;
    for (const BendAngle& b : d.bendAngles) {
        JsonObject row;
        row.String("From", BendLineLabel(b.from));
        row.String("To", BendLineLabel(b.to));
        row.Number("Degrees", b.degrees);
        rows.push_back(row);
    }
    // With a smooth pattern the key is present even without angles, as []; in the fallback it is
    // missing altogether.
    if (d.smooth) o.Rows("BendAngles", rows);
    return o;
}

}  // namespace

// The nesting of a pattern: its cut list, the division's choice, where each plate lies, each
// sheet and the remnants.
JsonObject NestingObject(const Pattern& pattern) {
    // Dereferenced without a test: callers must check pattern.nesting first, as both reports do.
    const PatternNesting& n = *pattern.nesting;
    const CutList& c = n.cutList;
    JsonObject nesting;
    nesting.Number("PlateGap", n.plateGap);
    nesting.Bool("ChosenForSteel", n.chosenForSteel);
    nesting.Bool("AllPlaced", n.allPlaced);
    nesting.Integer("Sheets", c.sheets);
    nesting.Integer("SheetsByArea", c.sheetsByArea);
    nesting.Integer("SheetsOnePerPlate", c.onePerSheet);
    nesting.Number("SteelArea", c.steelArea);
    nesting.Number("PlateArea", c.plateArea);
    nesting.Number("SteelMass", c.steelMass);
    nesting.Number("PlateMass", c.plateMass);
    nesting.Number("SteelUse", c.steelUse);
    nesting.Number("RemnantArea", c.remnantArea);
    nesting.Number("RemnantLength", c.remnantLength);
    nesting.Number("RemnantWidth", c.remnantWidth);
    nesting.Number("CutLength", c.cutLength);
    nesting.Number("WeldLength", c.weldLength);
    nesting.Integer("SheetsFromStock", c.fromStock);
    nesting.Integer("SheetsBought", c.bought);
    nesting.Number("BoughtArea", c.boughtArea);
    nesting.Number("BoughtMass", c.boughtMass);
    // Prices and candidates belong to a division chosen for steel. Otherwise these keys are
    // absent, and ChosenForSteel tells the reader which case it is.
    if (n.chosenForSteel) {
        JsonObject prices;
        prices.Number("SteelPerKg", n.prices.steelPerKg);
        prices.Number("WeldPerMetre", n.prices.weldPerMetre);
        prices.Number("CutPerMetre", n.prices.cutPerMetre);
        prices.Bool("Defaults", n.prices.defaults);
        nesting.Object("Prices", prices);
        nesting.Bool("ChoiceCutShort", n.choiceCutShort);
        nesting.Integer("DivisionsLookedAt", n.divisionsLookedAt);
        nesting.Integer("DivisionsInChoice", n.divisionsInChoice);
        std::vector<JsonObject> candidates;
        for (const DivisionCandidate& d : n.candidates) {
            JsonObject row;
            row.Integer("Joints", d.division.joints);
            row.Integer("Strakes", d.division.strakes);
            // Empty: the strake seams share the height equally.
            row.List("SeamHeights", d.seamHeights);
            row.Integer("Plates", d.plates);
            row.Integer("Sheets", d.sheets);
            row.Integer("FromStock", d.fromStock);
            row.Number("SteelUse", d.steelUse);
            row.Number("SteelMass", d.steelMass);
            row.Number("WeldLength", d.weldLength);
            row.Number("CutLength", d.cutLength);
            row.Number("Cost", d.cost);
            candidates.push_back(row);
        }
        nesting.Rows("Candidates", candidates);
    }
    // Where each plate lies: its sheet, its turn from the developed position and the
    // shift after it, in the sheet's frame.
    std::vector<JsonObject> placements;
    for (std::size_t k = 0; k < n.placements.size(); ++k) {
        const PlatePlacement& p = n.placements[k];
        JsonObject row;
        // The plate's index plus one, the same numbering as the Plate key of the Forming rows and
        // of the order's plates, so the tables can be joined on it.
        row.Integer("Plate", static_cast<int>(k + 1));
        // The stored sheet index counts from 0 and the report from 1. SheetList and Remnants below
        // write their sheet numbers as stored, without adding one.
        row.Integer("Sheet", p.sheet + 1);
        // Radians to degrees: a quarter turn, pi / 2, is written as 90. The turn comes before the
        // shift, so a reader who applies them in the other order puts the plate elsewhere.
        row.Number("Angle", p.angle * 180 / std::numbers::pi);
        row.Number("ShiftX", p.shift.x);
        row.Number("ShiftY", p.shift.y);
        placements.push_back(row);
    }
    nesting.Rows("Placements", placements);
    std::vector<JsonObject> sheets;
    for (const NestedSheet& sheet : n.sheets) {
        JsonObject row;
        row.Integer("Sheet", sheet.number);
        row.Number("Width", sheet.size.width);
        row.Number("Height", sheet.size.height);
        row.Bool("FromStock", sheet.fromStock);
        row.Integer("Plates", static_cast<int>(sheet.plates.size()));
        row.Number("PlateArea", sheet.plateArea);
        sheets.push_back(row);
    }
    nesting.Rows("SheetList", sheets);
    std::vector<JsonObject> remnants;
    for (const Remnant& remnant : c.remnants) {
        JsonObject row;
        row.Integer("Sheet", remnant.sheet);
        row.Number("Width", remnant.size.width);
        row.Number("Height", remnant.size.height);
        row.Number("Area", remnant.area());
        remnants.push_back(row);
    }
    nesting.Rows("Remnants", remnants);
    return nesting;
}

// Both the state and the results must be set, even when there is an error: they are dereferenced
// at once, and the state's numbers are written beside the error text. Everything else is tested
// before use.
std::string JsonText(const JsonReport& report) {
    const CalcState& st = *report.state;
    const CalcResults& r = *report.results;
    const auto& error = report.error;
    JsonObject o;
    if (error) o.String("error", *error);
    o.Number("S", st.S);
    o.Number("Dv", st.Dv);
    o.Number("Dn", st.Dn);
    o.Number("H", st.H);
    // Written as stored, with no conversion; OrderJsonText instead multiplies by 180 / pi and
    // names its key AlfaDegrees.
    o.Number("Alfa", st.Alfa);
    o.Number("E", st.E);
    o.Number("DvNeutral", st.DvNeutral);
    o.Number("DnNeutral", st.DnNeutral);
    o.Number("ChordV", st.ChordV);
    o.Number("ChordN", st.ChordN);
    // These arrays are used from index 1, so element 0 is skipped and the first number in each
    // list is element 1.
    o.Numbers("LL", st.LL, 1);
    o.Numbers("XN", st.XN, 1);
    o.Numbers("YN", st.YN, 1);
    o.Numbers("XV", st.XV, 1);
    o.Numbers("YV", st.YV, 1);
    // A result that was not computed leaves out its whole group of keys, here and in the blocks
    // below, rather than writing zeros that could be taken for values.
    if (r.size) {
        o.Integer("DevType", r.size->DevType);
        o.Number("B1", r.size->B1);
        o.Number("B2", r.size->B2);
    }
    if (r.blank) {
        o.Number("BlankArea", r.blank->Area);
        o.Number("BlankMassSteel", r.blank->MassSteel);
        o.Number("BlankMassAl", r.blank->MassAl);
        o.Number("BlankMassCu", r.blank->MassCu);
    }
    if (r.pattern) {
        o.Number("PatternArea", r.pattern->Area);
        o.Number("PatternMassSteel", r.pattern->MassSteel);
        o.Number("PatternMassAl", r.pattern->MassAl);
        o.Number("PatternMassCu", r.pattern->MassCu);
    }
    if (report.labelB1) o.String("LabelB1", *report.labelB1);
    if (report.labelB2) o.String("LabelB2", *report.labelB2);
    if (report.labelSpravka) o.String("LabelSpravka", *report.labelSpravka);
    if (report.labelSpravka1) o.String("LabelSpravka1", *report.labelSpravka1);
    if (report.scriptName) o.String("ScriptFileName", *report.scriptName);
    if (report.foldOver) o.String("FoldOver", *report.foldOver);
    if (report.pattern) {
        const AccuracyReport* accuracy = &report.pattern->accuracy;
        JsonObject refined;
        refined.Integer("N", accuracy->N);
        refined.Bool("GoalMet", accuracy->goalMet);
        refined.Number("LowerNeutralLength", accuracy->lower.neutralLength);
        refined.Number("LowerShortfall12", accuracy->lower.divisionShortfall);
        refined.Number("LowerShortfallRefined", accuracy->lower.refinedShortfall);
        refined.Number("UpperNeutralLength", accuracy->upper.neutralLength);
        refined.Number("UpperShortfall12", accuracy->upper.divisionShortfall);
        refined.Number("UpperShortfallRefined", accuracy->upper.refinedShortfall);
        refined.Number("LargestShift", accuracy->largestShift);
        refined.String("LargestShiftPoint", accuracy->shiftPoint);
        refined.Number("OutlineDeviation", accuracy->outlineDeviation);
        // The limits are written next to the measured deviations, so the reader can compare them
        // without knowing the program's constants.
        refined.Number("OutlineTolerance", kOutlineToleranceMm);
        refined.Number("EdgeLengthError", accuracy->lengthError);
        refined.Number("EdgeLengthTolerance", kEdgeLengthToleranceMm);
        refined.Number("CutWidth", report.pattern->cutSize.width);
        refined.Number("CutHeight", report.pattern->cutSize.height);
        refined.Number("BlankToOrderWidth", report.pattern->blankSize.width);
        refined.Number("BlankToOrderHeight", report.pattern->blankSize.height);
        o.Object("Refined", refined);
    }
    if (report.pattern) o.Object("Developable", DevelopableObject(report.pattern->developable));
    // An undivided pattern still gets Refined and Developable above, but no Fabrication, and so no
    // Nesting either, which sits inside it.
    if (report.pattern && report.pattern->divided) {
        const Pattern& pattern = *report.pattern;
        const FabricationSettings& s = pattern.settings;
        JsonObject fabrication;
        fabrication.Number("AllowanceLower", s.allowanceLower);
        fabrication.Number("AllowanceUpper", s.allowanceUpper);
        fabrication.Number("AllowanceJointStart", s.allowanceJointStart);
        fabrication.Number("AllowanceJointEnd", s.allowanceJointEnd);
        fabrication.Number("Kerf", s.kerf);
        fabrication.Number("SeamAngle", s.seamAngleDegrees);
        if (s.sheet) {
            fabrication.Number("SheetWidth", s.sheet->width);
            fabrication.Number("SheetHeight", s.sheet->height);
            fabrication.Number("SheetGap", s.sheetGap);
        }
        fabrication.Integer("Quantity", s.quantity);
        fabrication.String("Lines", pattern.equalAngleFallback ? "equal-angle" : "developable");
        fabrication.Integer("Joints", pattern.division.joints);
        fabrication.Integer("Strakes", pattern.division.strakes);
        fabrication.Bool("AllFit", pattern.allFit);
        fabrication.Number("BlankUse", pattern.blankUse);
        // Written under the same condition as the sheet's size above: without a stock sheet in the
        // settings the key is absent.
        if (pattern.settings.sheet) fabrication.Number("SteelUse", pattern.steelUse);
        if (pattern.smallestFitting) {
            fabrication.Integer("SmallestFittingJoints", pattern.smallestFitting->joints);
            fabrication.Integer("SmallestFittingStrakes", pattern.smallestFitting->strakes);
        }
        {  // each strake its own plates, the strake seams along the line 6-A6, the stagger
            std::vector<int> around;
            // One count per strake, ring 0 first, so entry 0 of the list belongs to the plates
            // whose Ring is written as 1 below.
            for (int ring = 0; ring < pattern.division.strakes; ++ring) around.push_back(pattern.division.Around(ring));
            fabrication.List("PlatesPerStrake", around);
            fabrication.List("StrakeHeights", StrakeHeightsOf(pattern.state, pattern.division));
            fabrication.Number("JointOffset", JointOffsetOf(pattern.state, s));
        }
        std::vector<JsonObject> plates;
        for (const Plate& plate : pattern.plates) {
            JsonObject row;
            row.String("Name", plate.name);
            row.Integer("Piece", plate.facts.piece + 1);
            row.Integer("Column", plate.facts.column + 1);
            row.Integer("Ring", plate.facts.ring + 1);
            row.Number("Width", plate.bounds.Width());
            row.Number("Height", plate.bounds.Height());
            row.Number("Area", plate.facts.area);
            row.Number("BlankWidth", plate.facts.blank.width);
            row.Number("BlankHeight", plate.facts.blank.height);
            // Three cases for the reader: true, false, or no key when the plate has no answer
            // stored.
            if (plate.facts.fits) row.Bool("Fits", *plate.facts.fits);
            row.Number("Turned", plate.facts.turnedDegrees);
            // A plate without bend lines has no turn or radii to report. An infinite radius would
            // appear as null.
            if (!plate.forming.lines.empty()) {
                row.Number("TotalTurn", plate.forming.totalTurnDegrees);
                row.Number("LargestRadius", plate.forming.largestRadius);
                row.Number("SmallestRadius", plate.forming.smallestRadius);
            }
            plates.push_back(row);
        }
        fabrication.Rows("Plates", plates);
        // The forming table: a row per bend line of each plate, in order round the plate.
        std::vector<JsonObject> forming;
        // The bend lines of all plates go into one flat table, plate after plate, so each row
        // carries its plate's number to be told apart.
        for (std::size_t k = 0; k < pattern.plates.size(); ++k)
            for (const FormingLine& line : pattern.plates[k].forming.lines) {
                JsonObject row;
                row.Integer("Plate", static_cast<int>(k + 1));
                row.String("BendLine", line.label);
                row.Number("Length", line.length);
                row.Number("LowerFromCorner", line.lowerFromCorner);
                row.Number("UpperFromCorner", line.upperFromCorner);
                row.Number("LowerPitch", line.lowerPitch);
                row.Number("UpperPitch", line.upperPitch);
                row.Number("Hit", line.hitDegrees);
                row.Number("RadiusLower", line.radiusLower);
                row.Number("RadiusUpper", line.radiusUpper);
                forming.push_back(row);
            }
        // Left out when no plate has bend lines, whereas Plates is written even when empty.
        if (!forming.empty()) fabrication.Rows("Forming", forming);
        // This must come before the Fabrication object is added below, which copies its text:
        // anything put into `fabrication` after that would be lost.
        if (pattern.nesting) fabrication.Object("Nesting", NestingObject(pattern));
        o.Object("Fabrication", fabrication);
    }
    // Tested apart from the pattern, so the reason is written whether or not a pattern is there.
    if (report.patternError) o.String("RefinedError", *report.patternError);
    if (report.fabricationRefused) o.String("FabricationRefused", *report.fabricationRefused);
    return o.Text();
}

// An order gets its own layout: a row per order line, then the plates of all lines in one table,
// then the nesting, which stands at the top level here instead of inside Fabrication.
std::string OrderJsonText(const Pattern& pattern) {
    JsonObject o;
    std::vector<JsonObject> lines;
    for (const OrderLineFacts& line : pattern.order) {
        JsonObject row;
        row.Integer("Line", line.line);
        row.Number("S", line.state.S);
        row.Number("Dv", line.state.Dv);
        row.Number("Dn", line.state.Dn);
        row.Number("H", line.state.H);
        row.Number("AlfaDegrees", line.state.Alfa * 180 / std::numbers::pi);
        row.Number("E", line.state.E);
        row.Integer("Quantity", line.quantity);
        // Stored from 0, written from 1: a stored 4 becomes 5. The plates' Piece below gets the
        // same shift, so the two can be compared directly.
        row.Integer("FirstPiece", line.firstPiece + 1);
        row.Integer("Joints", line.division.joints);
        row.Integer("Strakes", line.division.strakes);
        row.Integer("PlatesPerPiece", line.platesPerPiece);
        row.Number("PlateAreaPerPiece", line.plateArea);
        row.Number("WeldLengthPerPiece", line.lengths.weld);
        row.Number("CutLengthPerPiece", line.lengths.cut);
        lines.push_back(row);
    }
    o.Rows("Order", lines);
    std::vector<JsonObject> plates;
    // Rows follow the order of pattern.plates, and the number in each comes from that position;
    // reordering the plates would renumber them.
    for (std::size_t k = 0; k < pattern.plates.size(); ++k) {
        JsonObject row;
        row.Integer("Plate", static_cast<int>(k + 1));
        row.String("Name", pattern.plates[k].name);
        row.String("Mark", pattern.plates[k].shortMark);
        row.Integer("Piece", pattern.plates[k].facts.piece + 1);
        row.Number("Area", pattern.plates[k].facts.area);
        plates.push_back(row);
    }
    o.Rows("Plates", plates);
    if (pattern.nesting) o.Object("Nesting", NestingObject(pattern));
    return o.Text();
}

}  // namespace zem
