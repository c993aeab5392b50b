/*
 * Turns a finished Pattern's figures into Russian report text, calculating little beyond unit
 * conversions, shares and order totals. AccuracyLines puts the accuracy and developable-surface
 * lines first and, for a divided pattern, appends the fabrication lines, which in turn take in the
 * cut list when there is a nesting. AccuracyText joins those lines with the bending tables of
 * FormingLines, while OrderText reports a whole order and reuses the same cut list. Lengths come
 * in as millimetres and areas as square millimetres, and the small helpers near the top convert
 * them at the moment of printing. The lines refer to one another by wording and position, so their
 * order is part of the output.
 */
#include "output/accuracy.h"

#include <numbers>

#include "calc/convergence.h"
#include "calc/development.h"
#include "calc/number_text.h"
#include "output/format.h"
#include "output/plural.h"

namespace zem {

namespace {

std::string Mm(double v) { return FormatFixed(v, 9, 2); }

// Both approximations are set against πD in one line: first the 12-division length with its
// shortfall, then the refined one. The title is put in front as given, so one text serves the
// lower and the upper edge.
std::string EdgeLine(const char* title, const EdgeAccuracy& e) {
    return std::string(title) + ": πD = " + Mm(e.neutralLength) + " мм; по 12 делениям " +
           Mm(e.divisionLength) + " мм (короче на " + Mm(e.divisionShortfall) + " мм); точная " +
           Mm(e.refinedLength) + " мм (короче на " + Mm(e.refinedShortfall) + " мм)";
}

std::string SizeText(PlaneSize s) { return Mm(s.width) + " × " + Mm(s.height) + " мм"; }

// A difference with its sign always written: "+6.70", "-0.12".
std::string Signed(double v) {
    // The sign is read from the formatted text, not from v, so the prefix agrees with the digits
    // printed; text without a leading minus, a plain zero included, gets a plus.
    const std::string text = Mm(v);
    return text.front() == '-' ? text : "+" + text;
}

// A sentence tail, not a sentence: it starts with a space and says "от нее", so the caller must
// put the subject before it, and the developable surface must already have been named in the
// report.
std::string DistanceText(const DistanceFromDevelopable& d) {
    return " отстоит от нее до " + Mm(d.namedPoints) + " мм в точке " + d.namedPoint +
           ", кромки до " + Mm(d.edge) + " мм, габарит " + SizeText(d.size) + " (" + Signed(d.widthDifference) +
           " × " + Signed(d.heightDifference) + " мм)";
}

// Where the sheet's own bend lines cross, no rolled shape exists, so a distance of its upper
// edge would be a number without meaning: the crossing is said instead.
std::string RollText(const RollFigure& roll) {
    // Tested before upperMiss is touched, because the distance means nothing in this case. The
    // check sits here so that the cut and the refined pattern are both covered.
    if (roll.bendLinesCross) return "линии гиба пересекаются: без усилия деталь не раскатать";
    return Mm(roll.upperMiss) + " мм";
}

// Yields two lines when there is no smooth developable surface and four when there is. The count
// varies, so callers append whatever comes back and must not index into it.
std::vector<std::string> DevelopableLines(const DevelopableReport& d) {
    // Without the surface there is nothing to measure distances or bend-line angles from, so those
    // fields are left unread and just the roll check of the outline being cut is given.
    if (!d.smooth)
        return {
            "Гладкой развертываемой поверхности между окружностями нет: вырезается равноугольная "
            "точная развертка, и деталь по ней без усилия не раскатать",
            "Проверка раскаткой (верхняя кромка от верхней окружности): " + RollText(d.cutRoll),
        };
    // The first line introduces the surface that both DistanceText tails refer to, so it has to
    // stay ahead of the second.
    return {
        "Развертываемая поверхность (по ней вырезается развертка): развертка по 12 делениям" +
            DistanceText(d.division),
        "Равноугольная точная развертка" + DistanceText(d.refined),
        "Наибольший угол между линией разметки k–Ak и линией гиба из k: " + FormatFixed(d.markedLineDeviationDeg, 9, 2) +
            "°",
        "Проверка раскаткой (верхняя кромка от верхней окружности): вырезаемая развертка " + RollText(d.cutRoll) +
            "; равноугольная " + RollText(d.refinedRoll),
    };
}

std::string Count(int n) { return std::to_string(n); }

// Where the strake seams stand and how far apart their joints are kept, for more than one strake.
std::string StrakesText(const Pattern& pattern) {
    // One strake has no seam between strakes, so the text is empty and the caller can append it
    // unconditionally. Otherwise it opens with "; " to continue the caller's line.
    if (pattern.division.strakes < 2) return {};
    std::string heights;
    for (const double h : StrakeHeightsOf(pattern.state, pattern.division))
        heights += (heights.empty() ? "" : ", ") + FormatFixed(h, 9, 2);
    // A positive offset is the least distance kept between joints of neighbouring strakes; at zero
    // nothing holds them apart, and the text says they may coincide.
    const double offset = JointOffsetOf(pattern.state, pattern.settings);
    return "; швы поясов на " + heights + " мм по линии шва от нижней кромки; стыки соседних поясов " +
           (offset > 0 ? "не ближе " + FormatFixed(offset, 9, 2) + " мм друг от друга" : "могут совпадать (смещение 0)");
}

// The seams a candidate moved off their equal shares: " (швы поясов на 550, 1486 мм)".
std::string SeamHeightsText(const DivisionCandidate& d) {
    // No listed heights means that the seams stayed at their equal shares, and the candidate's
    // line then carries no bracket at all.
    if (d.seamHeights.empty()) return {};
    std::string heights;
    for (const double h : d.seamHeights) heights += (heights.empty() ? "" : ", ") + ShortestText(h);
    return " (швы поясов на " + heights + " мм)";
}

// The noun forms go in the order one, few, many: 1 лист, 2 листа, 5 листов.
std::string Sheets(int n) { return std::to_string(n) + " " + RussianPlural(n, "лист", "листа", "листов"); }
// Takes square millimetres: 2,500,000 mm² / 1e6 = 2.5 m². An area already in square metres would
// print as practically zero.
std::string SquareMetres(double mm2) { return FormatFixed(mm2 / 1e6, 9, 3) + " м²"; }
std::string Kilograms(double kg) { return FormatFixed(kg, 9, 3) + " кг"; }
// Takes millimetres: a cut of 12,340 mm is printed as 12.34 m, to three decimals.
std::string Metres(double mm) { return FormatFixed(mm / 1e3, 9, 3) + " м"; }

std::string SheetSizeText(StockSheet size) { return ShortestText(size.width) + " × " + ShortestText(size.height) + " мм"; }

// The bands worth keeping for the rack, or why there are none.
std::string RemnantsLine(const PatternNesting& n) {
    const CutList& c = n.cutList;
    // An empty list is worded as every free strip being narrower than kLeastRemnantMm, so the
    // limit quoted here must be the one by which the remnants were picked.
    if (c.remnants.empty())
        return "Остатков для склада нет: свободные полосы вдоль стороны листа за зазором от деталей уже " +
               Mm(kLeastRemnantMm) + " мм";
    std::string text = "Остатки для склада (полоса вдоль всей стороны листа за зазором " + Mm(n.edgeGap) + " мм от деталей):";
    // The remnant's sheet number is printed as stored, unlike a placement's sheet, which is
    // counted from zero and gets 1 added further down.
    for (std::size_t k = 0; k < c.remnants.size(); ++k)
        text += std::string(k == 0 ? " " : "; ") + "лист " + std::to_string(c.remnants[k].sheet) + " — " +
                SheetSizeText(c.remnants[k].size) + ", " + SquareMetres(c.remnants[k].area());
    return text;
}

// The cut list of a nesting: what to buy, how much of it is used, what is left, what is cut
// and welded; then where each plate lies.
std::vector<std::string> CutListLines(const PatternNesting& n) {
    const CutList& c = n.cutList;
    // Five lines that are present in every cut list. OrderText takes its short form from the front
    // of this list, so the sheets and the metal to buy must stay first and second. The share taken
    // from stock is not stored but is the difference of total and bought: 12 m² of sheets with 9
    // m² bought leaves 3 m² from stock.
    std::vector<std::string> lines{
        "Раскрой на листах: " + Sheets(c.sheets) + " (нижняя граница по площади " + Sheets(c.sheetsByArea) +
            ", по листу на деталь " + Sheets(c.onePerSheet) + (n.chosenForSteel ? "; деление выбрано по цене" : "") +
            "); зазор между деталями " + Mm(n.plateGap) + " мм",
        "Металл к покупке: " + SquareMetres(c.boughtArea) + ", " + Kilograms(c.boughtMass) +
            (c.fromStock > 0 ? "; со склада " + SquareMetres(c.steelArea - c.boughtArea) + ", " +
                                   Kilograms(c.steelMass - c.boughtMass)
                             : std::string()) +
            "; в деталях " + SquareMetres(c.plateArea) + ", " + Kilograms(c.plateMass) + "; использование металла " +
            (c.fromStock > 0 ? "всех листов " : "") + FormatFixed(100 * c.steelUse, 9, 1) + " %",
        c.sheets == 0 ? std::string("Остатка нет: ни одна деталь не помещается на лист")
                      : "Остаток последнего листа: свободная площадь " + SquareMetres(c.remnantArea) +
                            ", из нее полоса во всю ширину " + Mm(c.remnantWidth) + " мм длиной " +
                            Mm(c.remnantLength) + " мм",
        RemnantsLine(n),
        "Длина реза (все контуры): " + Metres(c.cutLength) + "; длина сварных швов (стыки и швы поясов): " +
            Metres(c.weldLength),
    };
    // When stock is used, the bare sheet count no longer tells what to buy, so the sizes are
    // listed with their source.
    if (c.fromStock > 0) {
        std::string sizes;
        for (const SheetTally& t : c.bySize)
            sizes += (sizes.empty() ? "" : ", ") + Sheets(t.count) + " " + SheetSizeText(t.size) +
                     (t.fromStock ? " со склада" : " к покупке");
        // Inserted at index 1, between the sheet count and the metal to buy. OrderText relies on
        // this place when it keeps three lines instead of two.
        lines.insert(lines.begin() + 1, "Листы: " + sizes);
    }
    // Prices and variants are shown when the division was chosen by cost and there are candidates
    // to compare; a nesting of a given division goes straight on to its sheets.
    if (n.chosenForSteel && !n.candidates.empty()) {
        const Prices& p = n.prices;
        lines.push_back("Цены выбора деления: металл " + Mm(p.steelPerKg) + " руб./кг, сварка " + Mm(p.weldPerMetre) +
                        " руб./м шва, резка " + Mm(p.cutPerMetre) + " руб./м реза" +
                        (p.defaults ? " (по умолчанию)" : ""));
        // Says that the choice was made from part of the divisions, so that the variants below are
        // not read as a full comparison.
        if (n.choiceCutShort)
            lines.push_back("Подбор деления остановлен по времени (" + ShortestText(n.choiceSeconds) +
                            " с): просмотрено " + std::to_string(n.divisionsLookedAt) + " из " +
                            std::to_string(n.divisionsInChoice) + ", выбрано лучшее из просмотренных");
        // Nothing is sorted here: the heading is true because n.candidates is expected to arrive
        // in rising order of cost.
        lines.push_back("Варианты деления, дешевле первым:");
        for (const DivisionCandidate& d : n.candidates)
            lines.push_back("  " + AroundText(d.division) + " по окружности × " + std::to_string(d.division.strakes) +
                            " по высоте" + SeamHeightsText(d) + ": " + std::to_string(d.plates) + " " +
                            RussianPlural(d.plates, "деталь", "детали", "деталей") + ", " + Sheets(d.sheets) +
                            (d.fromStock > 0 ? " (со склада " + std::to_string(d.fromStock) + ")" : "") +
                            ", использование металла " + FormatFixed(100 * d.steelUse, 9, 1) + " %, сварка " +
                            Metres(d.weldLength) + ", рез " + Metres(d.cutLength) + ", стоимость " + Mm(d.cost) +
                            " руб.");
    }
    for (const NestedSheet& sheet : n.sheets) {
        // Use of this one sheet, from its own size, since stock sheets can differ: 6,750,000 mm²
        // of plates on 1500 × 6000 mm gives 75 %. The size must not be zero.
        const double area = sheet.plateArea;
        lines.push_back("  Лист " + std::to_string(sheet.number) + ": " + SheetSizeText(sheet.size) +
                        (sheet.fromStock ? " со склада" : "") + ", деталей " + std::to_string(sheet.plates.size()) +
                        ", использование " + FormatFixed(100 * area / (sheet.size.width * sheet.size.height), 9, 1) +
                        " %");
    }
    // Placements are numbered by position, k + 1, the same way as the rows of the plate table, so
    // their order must not be changed before printing.
    for (std::size_t k = 0; k < n.placements.size(); ++k) {
        const PlatePlacement& p = n.placements[k];
        // A negative sheet marks a plate that fits on no sheet, and its angle and shift are then
        // not printed. Otherwise sheet 0 prints as 1, and the angle is turned from radians into
        // degrees, π/2 becoming 90.
        lines.push_back(p.sheet < 0 ? "  Деталь " + std::to_string(k + 1) + ": не помещается ни на один лист"
                                    : "  Деталь " + std::to_string(k + 1) + ": на листе " + std::to_string(p.sheet + 1) +
                                          ", поворот " + Mm(p.angle * 180 / std::numbers::pi) + "°, сдвиг " +
                                          Mm(p.shift.x) + " × " + Mm(p.shift.y) + " мм");
    }
    return lines;
}

// The settings and the plate table of a divided pattern.
std::vector<std::string> FabricationLines(const Pattern& pattern) {
    const FabricationSettings& s = pattern.settings;
    std::string settings = "Раскрой: припуск по нижней кромке " + Mm(s.allowanceLower) + " мм, по верхней " +
                           Mm(s.allowanceUpper) + " мм, на стыках " + Mm(s.allowanceJointStart) + " / " +
                           Mm(s.allowanceJointEnd) + " мм; ширина реза " + Mm(s.kerf) + " мм; шов на " +
                           Mm(s.seamAngleDegrees) + "°";
    // The sheet is optional: without one, its size, the use of bought sheets and the closing
    // remark on fitting are all left out.
    if (s.sheet)
        settings += "; лист " + Mm(s.sheet->width) + " × " + Mm(s.sheet->height) + " мм, отступ от края " +
                    Mm(s.sheetGap) + " мм";
    if (s.quantity > 1) settings += "; изделий " + std::to_string(s.quantity) + " шт., раскроены вместе";
    const Division& d = pattern.division;
    std::vector<std::string> lines{
        settings,
        "Деление: " + AroundText(d) + " по окружности × " + Count(d.strakes) + " по высоте = " +
            Count(d.Plates()) + " (линии " + (pattern.equalAngleFallback ? "равных углов" : "развертывающейся поверхности") +
            ")" + StrakesText(pattern),
        "Металл: площадь деталей к площади заготовок " + FormatFixed(100 * pattern.blankUse, 9, 1) + " %" +
            (s.sheet ? "; к площади купленных листов металла (по листу на деталь) " +
                           FormatFixed(100 * pattern.steelUse, 9, 1) + " %"
                     : std::string()),
    };
    for (std::size_t k = 0; k < pattern.plates.size(); ++k) {
        const Plate& plate = pattern.plates[k];
        const PlateFacts& f = plate.facts;
        std::string row = "Деталь " + std::to_string(k + 1) + " (" + plate.name + "): " +
                          SizeText({plate.bounds.Width(), plate.bounds.Height()}) + ", заготовка " +
                          SizeText(f.blank) + ", площадь " + FormatFixed(f.area / 1e6, 9, 3) + " м²";
        // Three states: no value means that fitting was not judged and nothing is said; a value
        // that is present says yes or no. Testing f.fits alone asks whether it was judged, not
        // whether the plate fits.
        if (f.fits) row += *f.fits ? ", помещается на лист" : ", НЕ помещается на лист";
        row += ", повернут на " + Mm(f.turnedDegrees) + "°";
        lines.push_back(row);
    }
    // The temporary vector lives until the loop ends, so its strings can be moved out instead of
    // copied.
    if (pattern.nesting)
        for (std::string& line : CutListLines(*pattern.nesting)) lines.push_back(std::move(line));
    // Comes after the plate rows and cut list as a closing remark. With no smallestFitting the
    // search has no answer to offer, and the line says that no division fits.
    if (s.sheet && !pattern.allFit)
        lines.push_back(pattern.smallestFitting
                            ? "Наименьшее деление, которое помещается на лист: " +
                                  Count(pattern.smallestFitting->joints) + " по окружности × " +
                                  Count(pattern.smallestFitting->strakes) + " по высоте"
                            : std::string("Ни одно деление не помещается на лист"));
    return lines;
}

}  // namespace

std::vector<std::string> AccuracyLines(const Pattern& pattern) {
    const AccuracyReport& report = pattern.accuracy;
    // Built once because both outcomes quote it: the figures reached are reported whether or not
    // the tolerance was met.
    const std::string reached = "контур до " + Mm(report.outlineDeviation) +
                                " мм от сходящейся развертки, длина кромок до " +
                                Mm(report.lengthError) + " мм от πD";
    std::string first = "Точная развертка: " + DivisionsText(report.N) + " на окружность";
    if (report.goalMet)
        first += " (" + reached + "; допуск " + Mm(kOutlineToleranceMm) + " мм выдержан)";
    else
        first += " (допуск " + Mm(kOutlineToleranceMm) + " мм не достигнут: " + reached + ")";
    std::vector<std::string> lines{
        first,
        EdgeLine("Нижняя кромка", report.lower),
        EdgeLine("Верхняя кромка", report.upper),
        "Наибольшее отклонение точки 12 делений от точной развертки: " + Mm(report.largestShift) +
            " мм (точка " + report.shiftPoint + ")",
        // Once divided, the extent of the plates as laid out is no blank to order: each plate's
        // blank stands in its own line below.
        "Габарит по 12 делениям (B1 × B2): " + SizeText(pattern.divisionSize) +
            (pattern.divided ? std::string("; развертка разделена на детали: заготовка каждой — в ее строке ниже")
                             : "; габарит вырезаемой развертки: " + SizeText(pattern.cutSize) +
                                   "; заготовка для заказа: " + SizeText(pattern.blankSize)),
    };
    for (std::string& line : DevelopableLines(pattern.developable)) lines.push_back(std::move(line));
    // An undivided pattern ends here, even if it holds fabrication settings or a nesting.
    if (pattern.divided)
        for (std::string& line : FabricationLines(pattern)) lines.push_back(std::move(line));
    return lines;
}

// Kept apart from AccuracyLines, so a caller wanting the bending tables has to ask for them. Each
// plate gives a heading and then one indented line per bend line; the result is empty when no
// plate has any.
std::vector<std::string> FormingLines(const Pattern& pattern) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < pattern.plates.size(); ++k) {
        const Plate& plate = pattern.plates[k];
        const FormingTable& f = plate.forming;
        // Skipped plates still use up their number: if plate 2 has no bend lines, the headings run
        // 1, 3, matching the plate table.
        if (f.lines.empty()) continue;
        lines.push_back("Гибка детали " + std::to_string(k + 1) + " (" + plate.name + "): поворот всего " +
                        Mm(f.totalTurnDegrees) + "°, радиус от " + Mm(f.smallestRadius) + " до " +
                        Mm(f.largestRadius) + " мм");
        for (const FormingLine& l : f.lines)
            lines.push_back("  " + l.label + ": длина " + Mm(l.length) + " мм; по нижней кромке " +
                            Mm(l.lowerFromCorner) + " мм от угла, шаг " + Mm(l.lowerPitch) +
                            " мм; по верхней кромке " + Mm(l.upperFromCorner) + " мм от угла, шаг " +
                            Mm(l.upperPitch) + " мм; угол гиба " + Mm(l.hitDegrees) + "°; радиус вальцовки внизу " +
                            Mm(l.radiusLower) + " мм, вверху " + Mm(l.radiusUpper) + " мм");
    }
    return lines;
}

// The full flag affects the cut list alone; the order's lines and totals are written either way.
// Each line of the text ends with a newline.
std::string OrderText(const Pattern& pattern, bool full) {
    // One thickness weighs the whole order. A line's own S is printed but not used for mass, so
    // the masses hold as long as all lines share the thickness of pattern.state.
    const double S = pattern.state.S;
    // Area times thickness is a volume in mm³; dividing by 1000 takes grams to kilograms, which
    // needs the density in grams per mm³.
    const auto kilograms = [&](double mm2) { return Kilograms(mm2 * S * kDensitySteel / 1000); };
    int pieces = 0, plates = 0;
    double area = 0;
    SeamLengths all;
    // A line's plate count, area and lengths are for one piece, so each is multiplied by the
    // quantity: 3 pieces of 4 plates add 12 plates.
    for (const OrderLineFacts& line : pattern.order) {
        pieces += line.quantity;
        plates += line.quantity * line.platesPerPiece;
        area += line.quantity * line.plateArea;
        all.weld += line.quantity * line.lengths.weld;
        all.cut += line.quantity * line.lengths.cut;
    }
    std::string text = "Заказ: строк " + Count(static_cast<int>(pattern.order.size())) + ", изделий " + Count(pieces) +
                       ", деталей " + Count(plates) + "; листы металла толщиной " + ShortestText(S) + " мм\n";
    // Here the area, mass and lengths stay per piece, unlike the totals after the loop. Piece
    // numbers are made from a zero-based firstPiece: with firstPiece 3 and quantity 2 the text
    // reads 4–5, and a single piece gets one number without a range.
    for (const OrderLineFacts& line : pattern.order) {
        const CalcState& st = line.state;
        text += "Строка " + Count(line.line) + ": S " + ShortestText(st.S) + ", Dv " + ShortestText(st.Dv) + ", Dn " +
                ShortestText(st.Dn) + ", H " + ShortestText(st.H) + ", Alfa " +
                FormatFixed(st.Alfa * 180 / std::numbers::pi, 9, 2) + "°, E " + ShortestText(st.E) + " — " +
                Count(line.quantity) + " шт. (изделия " + Count(line.firstPiece + 1) +
                (line.quantity > 1 ? "–" + Count(line.firstPiece + line.quantity) : std::string()) + "): " +
                AroundText(line.division) + " по окружности × " + Count(line.division.strakes) +
                " по высоте, деталей на изделие " + Count(line.platesPerPiece) + "; в деталях изделия " +
                SquareMetres(line.plateArea) + ", " + kilograms(line.plateArea) + ", сварка " +
                Metres(line.lengths.weld) + ", рез " + Metres(line.lengths.cut) + "\n";
    }
    text += "Всего в деталях: " + SquareMetres(area) + ", " + kilograms(area) + ", сварка " + Metres(all.weld) +
            ", рез " + Metres(all.cut) + "\n";
    if (pattern.nesting) {
        const std::vector<std::string> lines = CutListLines(*pattern.nesting);
        // In short: the sheets, and with stock which are taken from it, and the steel bought.
        const std::size_t brief = pattern.nesting->cutList.fromStock > 0 ? 3 : 2;
        // The size check is needed along with the brief limit, since full lifts that limit and the
        // list's end is then the sole stop.
        for (std::size_t k = 0; k < lines.size() && (full || k < brief); ++k) text += lines[k] + "\n";
    }
    return text;
}

// The bending tables follow the accuracy lines without a blank line between them, and an undivided
// pattern can have them too, as FormingLines does not look at the division.
std::string AccuracyText(const Pattern& pattern) {
    std::string text;
    for (const std::string& line : AccuracyLines(pattern)) text += line + '\n';
    for (const std::string& line : FormingLines(pattern)) text += line + '\n';
    return text;
}

}  // namespace zem
