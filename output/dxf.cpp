#include "output/dxf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "calc/number_text.h"
#include "output/format.h"
#include "output/output_error.h"
#include "output/stroke_font.h"

namespace zem {

namespace {

// The group codes are written here rather than through dxflib: R12 cannot declare units, and
// dxflib's 2000 output lacks the owner handles, block records and object dictionary that
// readers check, which had to be patched after the fact. Written directly, every record is
// complete, the file is built in memory and needs no scratch file on disk.
constexpr double kNameHeight = 5;    // mm, legible on a full-size print
constexpr double kNameOffset = 3;    // mm between a point and its name
// A plate's mark and name, etched where the plate lies: large enough to read from a step away
// across a shop, mm (half of these on a plate too small for them).
constexpr double kPlateMarkHeight = 30;
constexpr double kPlateNameHeight = 15;
constexpr int kColourCut = 7;        // white/black
constexpr int kColourMark = 3;       // green
constexpr int kColourBend = 1;       // red
constexpr int kColourText = 5;       // blue
constexpr int kColourSheet = 8;      // grey
// The sheet's number below it, readable on a print of many sheets, mm.
constexpr double kSheetNumberHeight = 100;
// Room around the extents in the opening view, as a share of the drawing's size.
constexpr double kViewMargin = 0.05;

class Writer {
public:
    void Code(int code, const std::string& value) {
        text_ += std::to_string(code);
        text_ += '\n';
        text_ += value;
        text_ += '\n';
    }
    void Code(int code, int value) { Code(code, std::to_string(value)); }
    // Shortest text that reads back as the same double, locale-free.
    void Real(int code, double value) { Code(code, ShortestText(value)); }
    void Point(int code, PlanePoint p) {
        Real(code, p.x);
        Real(code + 10, p.y);
        Real(code + 20, 0);
    }
    // A new object handle, hexadecimal as DXF writes them.
    std::string Handle() {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, next_++, 16);
        return std::string(buf, res.ptr);
    }
    unsigned Next() const { return next_; }
    std::string& Text() { return text_; }

private:
    std::string text_;
    unsigned next_ = 0x20;
};

// AutoCAD 2000 files are in the drawing's ANSI code page, declared as $DWGCODEPAGE: here
// Windows-1251, so that the Russian texts are written as themselves and every reader (AutoCAD,
// LibreCAD, ezdxf) decodes them by the header. A character outside that page is written as
// \U+XXXX, which readers decode in the text itself.
constexpr const char* kDxfCodePage = "ANSI_1251";

int Cp1251(unsigned code) {
    if (code >= 0x410 && code <= 0x44F) return static_cast<int>(0xC0 + (code - 0x410));
    switch (code) {
    case 0x401: return 0xA8;   // Ё
    case 0x451: return 0xB8;   // ё
    case 0x2116: return 0xB9;  // №
    case 0xB0: return 0xB0;    // °
    case 0xA0: return 0xA0;
    case 0xAB: return 0xAB;    // «
    case 0xBB: return 0xBB;    // »
    case 0x2013: return 0x96;  // –
    case 0x2014: return 0x97;  // —
    default: return -1;
    }
}

std::string DxfString(const std::string& utf8) {
    std::string out;
    for (const unsigned code : Utf8CodePoints(utf8)) {
        if (code < 0x80) {
            out += static_cast<char>(code);
            continue;
        }
        if (const int byte = Cp1251(code); byte >= 0) {
            out += static_cast<char>(static_cast<unsigned char>(byte));
            continue;
        }
        char buf[16];
        const auto res = std::to_chars(buf, buf + sizeof buf, code, 16);
        std::string hex(buf, res.ptr);
        std::transform(hex.begin(), hex.end(), hex.begin(), [](char ch) { return static_cast<char>(std::toupper(ch)); });
        out += "\\U+" + std::string(4 - std::min<std::size_t>(4, hex.size()), '0') + hex;
    }
    return out;
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

std::string Hex(unsigned v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, 16);
    return std::string(buf, res.ptr);
}

struct Handles {
    // Fixed handles of the tables and the objects that others point to.
    std::string vportTable, ltypeTable, layerTable, styleTable, viewTable, ucsTable, appidTable,
        dimstyleTable, blockRecordTable, modelRecord, paperRecord, rootDictionary, groupDictionary,
        layoutDictionary, modelLayout, paperLayout;
};

void Table(Writer& w, const char* name, const std::string& handle, int count) {
    w.Code(0, "TABLE");
    w.Code(2, name);
    w.Code(5, handle);
    w.Code(330, "0");
    w.Code(100, "AcDbSymbolTable");
    w.Code(70, count);
}

void Record(Writer& w, const char* type, const char* subclass, const std::string& owner,
            const std::string& name) {
    w.Code(0, type);
    w.Code(std::string(type) == "DIMSTYLE" ? 105 : 5, w.Handle());
    w.Code(330, owner);
    w.Code(100, "AcDbSymbolTableRecord");
    w.Code(100, subclass);
    w.Code(2, name);
    w.Code(70, 0);
}

struct LayerStyle {
    std::string name;  // UTF-8
    int colour = 7;
    int lineweight = 18;  // 1/100 mm
};

void Layer(Writer& w, const Handles& h, const LayerStyle& layer) {
    Record(w, "LAYER", "AcDbLayerTableRecord", h.layerTable, DxfString(layer.name));
    const int colour = layer.colour, lineweight = layer.lineweight;
    w.Code(62, colour);
    w.Code(6, "Continuous");
    w.Code(370, lineweight);
}

void Linetype(Writer& w, const Handles& h, const char* name, const char* description) {
    Record(w, "LTYPE", "AcDbLinetypeTableRecord", h.ltypeTable, name);
    w.Code(3, description);
    w.Code(72, 65);
    w.Code(73, 0);
    w.Real(40, 0);
}

void Header(Writer& w, const PlaneBox& extents, unsigned handseed) {
    w.Code(0, "SECTION");
    w.Code(2, "HEADER");
    w.Code(9, "$ACADVER");
    w.Code(1, "AC1015");
    w.Code(9, "$DWGCODEPAGE");
    w.Code(3, kDxfCodePage);
    w.Code(9, "$HANDSEED");
    w.Code(5, Hex(handseed));
    w.Code(9, "$INSBASE");
    w.Point(10, {0, 0});
    w.Code(9, "$EXTMIN");
    w.Point(10, {extents.left, extents.bottom});
    w.Code(9, "$EXTMAX");
    w.Point(10, {extents.right, extents.top});
    w.Code(9, "$LIMMIN");
    w.Real(10, extents.left);
    w.Real(20, extents.bottom);
    w.Code(9, "$LIMMAX");
    w.Real(10, extents.right);
    w.Real(20, extents.top);
    w.Code(9, "$INSUNITS");  // 4: millimetres
    w.Code(70, 4);
    w.Code(9, "$MEASUREMENT");  // 1: metric
    w.Code(70, 1);
    w.Code(9, "$LUNITS");  // 2: decimal
    w.Code(70, 2);
    w.Code(9, "$TEXTSTYLE");
    w.Code(7, kDxfAsciiStyle);
    w.Code(9, "$CLAYER");
    w.Code(8, "0");
    w.Code(0, "ENDSEC");
}

void Tables(Writer& w, const Handles& h, const PlaneBox& extents, const std::vector<LayerStyle>& layers) {
    w.Code(0, "SECTION");
    w.Code(2, "TABLES");

    // The active viewport looks at the extents, so the drawing opens fitted.
    Table(w, "VPORT", h.vportTable, 1);
    Record(w, "VPORT", "AcDbViewportTableRecord", h.vportTable, "*ACTIVE");
    w.Real(10, 0);
    w.Real(20, 0);
    w.Real(11, 1);
    w.Real(21, 1);
    w.Real(12, (extents.left + extents.right) / 2);
    w.Real(22, (extents.bottom + extents.top) / 2);
    w.Real(13, 0);
    w.Real(23, 0);
    w.Real(14, 10);
    w.Real(24, 10);
    w.Real(15, 10);
    w.Real(25, 10);
    w.Real(16, 0);
    w.Real(26, 0);
    w.Real(36, 1);
    w.Real(17, 0);
    w.Real(27, 0);
    w.Real(37, 0);
    w.Real(40, extents.Height() * (1 + 2 * kViewMargin));
    w.Real(41, extents.Height() > 0 ? std::max(1.0, extents.Width() / extents.Height()) : 1.0);
    w.Real(42, 50);
    w.Code(0, "ENDTAB");

    Table(w, "LTYPE", h.ltypeTable, 3);
    Linetype(w, h, "ByBlock", "");
    Linetype(w, h, "ByLayer", "");
    Linetype(w, h, "Continuous", "Solid line");
    w.Code(0, "ENDTAB");

    Table(w, "LAYER", h.layerTable, static_cast<int>(layers.size()));
    for (const LayerStyle& layer : layers) Layer(w, h, layer);
    w.Code(0, "ENDTAB");

    Table(w, "STYLE", h.styleTable, 2);
    for (const auto& [name, font] : {std::pair{kDxfAsciiStyle, "txt"}, std::pair{kDxfCyrillicStyle, kDxfCyrillicFont}}) {
        Record(w, "STYLE", "AcDbTextStyleTableRecord", h.styleTable, name);
        w.Real(40, 0);
        w.Real(41, 1);
        w.Real(50, 0);
        w.Code(71, 0);
        w.Real(42, kNameHeight);
        w.Code(3, font);
        w.Code(4, "");
    }
    w.Code(0, "ENDTAB");

    Table(w, "VIEW", h.viewTable, 0);
    w.Code(0, "ENDTAB");
    Table(w, "UCS", h.ucsTable, 0);
    w.Code(0, "ENDTAB");

    Table(w, "APPID", h.appidTable, 1);
    Record(w, "APPID", "AcDbRegAppTableRecord", h.appidTable, "ACAD");
    w.Code(0, "ENDTAB");

    Table(w, "DIMSTYLE", h.dimstyleTable, 1);
    w.Code(100, "AcDbDimStyleTable");
    Record(w, "DIMSTYLE", "AcDbDimStyleTableRecord", h.dimstyleTable, "Standard");
    w.Code(0, "ENDTAB");

    Table(w, "BLOCK_RECORD", h.blockRecordTable, 2);
    for (const auto& [record, name, layout] :
         {std::tuple{&h.modelRecord, "*Model_Space", &h.modelLayout},
          std::tuple{&h.paperRecord, "*Paper_Space", &h.paperLayout}}) {
        w.Code(0, "BLOCK_RECORD");
        w.Code(5, *record);
        w.Code(330, h.blockRecordTable);
        w.Code(100, "AcDbSymbolTableRecord");
        w.Code(100, "AcDbBlockTableRecord");
        w.Code(2, name);
        w.Code(340, *layout);
    }
    w.Code(0, "ENDTAB");
    w.Code(0, "ENDSEC");
}

void Blocks(Writer& w, const Handles& h) {
    w.Code(0, "SECTION");
    w.Code(2, "BLOCKS");
    for (const auto& [record, name, paper] :
         {std::tuple{&h.modelRecord, "*Model_Space", false}, std::tuple{&h.paperRecord, "*Paper_Space", true}}) {
        w.Code(0, "BLOCK");
        w.Code(5, w.Handle());
        w.Code(330, *record);
        w.Code(100, "AcDbEntity");
        if (paper) w.Code(67, 1);
        w.Code(8, "0");
        w.Code(100, "AcDbBlockBegin");
        w.Code(2, name);
        w.Code(70, 0);
        w.Point(10, {0, 0});
        w.Code(3, name);
        w.Code(1, "");
        w.Code(0, "ENDBLK");
        w.Code(5, w.Handle());
        w.Code(330, *record);
        w.Code(100, "AcDbEntity");
        if (paper) w.Code(67, 1);
        w.Code(8, "0");
        w.Code(100, "AcDbBlockEnd");
    }
    w.Code(0, "ENDSEC");
}

void Entity(Writer& w, const Handles& h, const char* type, const std::string& layer, const char* subclass) {
    w.Code(0, type);
    w.Code(5, w.Handle());
    w.Code(330, h.modelRecord);
    w.Code(100, "AcDbEntity");
    w.Code(8, DxfString(layer));
    w.Code(100, subclass);
}

// hJust 1 centre; vJust 1 bottom, 2 middle, 3 top. The alignment point is the one CAD uses.
// ASCII text in the plain style any engraving font draws; anything else in the TrueType style.
void Text(Writer& w, const Handles& h, PlanePoint at, const std::string& text, int hJust, int vJust,
          double height = kNameHeight, const char* layer = kDxfTextLayer) {
    Entity(w, h, "TEXT", layer, "AcDbText");
    w.Point(10, at);
    w.Real(40, height);
    w.Code(1, DxfString(text));
    w.Code(7, IsAscii(text) ? kDxfAsciiStyle : kDxfCyrillicStyle);
    w.Code(72, hJust);
    w.Point(11, at);
    w.Code(100, "AcDbText");
    w.Code(73, vJust);
}

// The plate's short mark in ASCII: the piece by its diameters, the plate by its number; of an
// order of several pieces, also which piece: "250/150-3-01" is plate 1 of piece 3.
std::string PlateMark(const Pattern& pattern, std::size_t index) {
    if (!pattern.plates[index].shortMark.empty()) return pattern.plates[index].shortMark;
    const auto pieces = static_cast<std::size_t>(std::max(1, pattern.settings.quantity));
    const std::size_t perPiece = std::max<std::size_t>(1, pattern.plates.size() / pieces);
    const std::string number = std::to_string(index % perPiece + 1);
    const std::string piece = pieces > 1 ? std::to_string(pattern.plates[index].facts.piece + 1) + "-" : "";
    return ShortestText(pattern.state.Dn) + "/" + ShortestText(pattern.state.Dv) + "-" + piece +
           (number.size() < 2 ? "0" : "") + number;
}

// Whether the rectangle lies inside the outline: its corners and the points along its sides are
// inside, and no vertex of the outline is in it (the outlines are finely divided).
bool BoxInside(const Polyline& outline, const PlaneBox& box) {
    constexpr int kSteps = 8;
    for (int k = 0; k <= kSteps; ++k) {
        const double fx = box.left + (box.right - box.left) * k / kSteps;
        const double fy = box.bottom + (box.top - box.bottom) * k / kSteps;
        for (const PlanePoint p : {PlanePoint{fx, box.bottom}, PlanePoint{fx, box.top}, PlanePoint{box.left, fy},
                                   PlanePoint{box.right, fy}})
            if (!InsideClosed(p, outline)) return false;
    }
    return std::none_of(outline.begin(), outline.end(), [&](PlanePoint p) {
        return p.x > box.left && p.x < box.right && p.y > box.bottom && p.y < box.top;
    });
}

// A text's width, mm: the TrueType and the txt letters average well under 0.75 of the height.
double TextWidth(const std::string& text, double height) {
    return 0.75 * height * static_cast<double>(Utf8CodePoints(text).size());
}

struct PlateLabel {
    PlanePoint centre;  // between the mark above and the name below
    double markHeight = 0;
    double nameHeight = 0;
    double gap = 0;
};

// The plate's mark and name: inside the plate, as large as fits of kPlateMarkHeight and half
// of it, nearest the middle of the plate's box; else below the plate at the name height.
PlateLabel PlaceLabel(const Plate& plate, const std::string& mark,
                      double (*textWidth)(const std::string&, double) = TextWidth) {
    const PlaneBox& b = plate.bounds;
    for (const double scale : {1.0, 0.5}) {
        PlateLabel label{{}, kPlateMarkHeight * scale, kPlateNameHeight * scale, kPlateNameHeight * scale};
        const double width = std::max(textWidth(mark, label.markHeight), textWidth(plate.name, label.nameHeight)) +
                             label.gap;
        const double up = label.gap / 2 + label.markHeight + label.gap / 2;
        const double down = label.gap / 2 + label.nameHeight + label.gap / 2;
        std::optional<PlanePoint> best;
        const PlanePoint middle{(b.left + b.right) / 2, (b.bottom + b.top) / 2};
        constexpr int kGrid = 24;
        for (int i = 0; i <= kGrid; ++i)
            for (int j = 0; j <= kGrid; ++j) {
                const PlanePoint c{b.left + b.Width() * i / kGrid, b.bottom + b.Height() * j / kGrid};
                if (best && Distance(c, middle) >= Distance(*best, middle)) continue;
                if (BoxInside(plate.outline, {c.x - width / 2, c.x + width / 2, c.y - down, c.y + up})) best = c;
            }
        if (best) {
            label.centre = *best;
            return label;
        }
    }
    const double gap = kNameOffset;
    // Below the lower points' names.
    return {{(b.left + b.right) / 2, b.bottom - 3 * kNameOffset - 2 * kNameHeight - gap / 2}, kNameHeight, kNameHeight, gap};
}

PlanePoint Plus(PlanePoint p, PlanePoint d) { return {p.x + d.x, p.y + d.y}; }

// Plate `index` of the pattern as it lies (laid out, or on its sheet), shifted by `offset`.
void PlateEntities(Writer& w, const Handles& h, const Pattern& pattern, const Plate& plate, std::size_t index,
                   PlanePoint offset) {
    Entity(w, h, "LWPOLYLINE", kDxfCutLayer, "AcDbPolyline");
    w.Code(90, static_cast<int>(plate.outline.size()));
    w.Code(70, 1);  // closed
    w.Real(43, 0);
    for (const PlanePoint& q : plate.outline) {
        const PlanePoint p = Plus(q, offset);
        w.Real(10, p.x);
        w.Real(20, p.y);
    }
    for (const Mark& mark : plate.marks) {
        Entity(w, h, "LINE", mark.kind == MarkKind::MatchMark ? kDxfMarkLayer : kDxfBendLayer, "AcDbLine");
        w.Point(10, Plus(mark.from, offset));
        w.Point(11, Plus(mark.to, offset));
    }
    // A bend line's label stands at its middle, where no point name is.
    for (const Mark& mark : plate.marks)
        if (mark.kind == MarkKind::BendLine)
            Text(w, h, Plus({(mark.from.x + mark.to.x) / 2, (mark.from.y + mark.to.y) / 2}, offset), mark.label, 1, 2);
    // Lower names hang below their points, upper names stand above, centred on them.
    for (const NamedPoint& p : plate.points) {
        const bool upper = p.name.front() == 'A';
        Text(w, h, Plus({p.at.x, p.at.y + (upper ? kNameOffset : -kNameOffset)}, offset), p.name, 1, upper ? 1 : 3);
    }
    if (!pattern.divided) return;
    // The joint's number at the inner end of its match mark.
    for (const Mark& mark : plate.marks)
        if (mark.kind == MarkKind::MatchMark) Text(w, h, Plus(mark.to, offset), mark.label, 1, 2);
    // The plate's short mark over its full name, inside the plate where they fit.
    const std::string mark = PlateMark(pattern, index);
    const PlateLabel label = PlaceLabel(plate, mark);
    Text(w, h, Plus({label.centre.x, label.centre.y + label.gap / 2}, offset), mark, 1, 1, label.markHeight);
    Text(w, h, Plus({label.centre.x, label.centre.y - label.gap / 2}, offset), plate.name, 1, 3, label.nameHeight);
}

// The caption under a nested sheet: kSheetNumberHeight, or lower so that it stays within its
// sheet's width and half the gap either side, never reaching the caption of the next sheet.
// A letter of the drawing fonts is at most kCaptionLetterWidth of the text height wide.
constexpr double kCaptionLetterWidth = 0.75;
double SheetCaptionHeight(const std::string& caption, double sheetWidth) {
    std::size_t letters = 0;
    for (const char c : caption) letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // UTF-8 starts
    const double room = sheetWidth + kSheetDrawingGapMm / 2;
    return std::min(kSheetNumberHeight, room / (kCaptionLetterWidth * static_cast<double>(letters)));
}

// "1500 x 3000 мм", as the drawing names a sheet's size.
std::string SheetSizeText(StockSheet size) {
    return FormatFixed(size.width, 9, 0) + " x " + FormatFixed(size.height, 9, 0) + " мм";
}

// A nested sheet at `origin`: its outline and number on SHEET (never cut), its plates in place.
void SheetEntities(Writer& w, const Handles& h, const Pattern& pattern, const NestedSheet& sheet, PlanePoint origin) {
    const PatternNesting& n = *pattern.nesting;
    Entity(w, h, "LWPOLYLINE", kDxfSheetLayer, "AcDbPolyline");
    w.Code(90, 4);
    w.Code(70, 1);
    w.Real(43, 0);
    const StockSheet size = sheet.size;
    for (const PlanePoint& corner : {PlanePoint{0, 0}, PlanePoint{size.width, 0}, PlanePoint{size.width, size.height},
                                     PlanePoint{0, size.height}}) {
        w.Real(10, corner.x + origin.x);
        w.Real(20, corner.y + origin.y);
    }
    // Sheets of several sizes, or some from the stock on hand: each caption says which it is.
    const bool mixed = n.cutList.bySize.size() > 1 || n.cutList.fromStock > 0;
    const std::string caption = "Лист металла " + std::to_string(sheet.number) + " из " +
                                std::to_string(n.sheets.size()) +
                                (mixed ? ", " + SheetSizeText(size) + (sheet.fromStock ? " со склада" : "") : "");
    Text(w, h, {origin.x + size.width / 2, origin.y - kSheetDrawingGapMm / 2}, caption, 1, 2,
         SheetCaptionHeight(caption, size.width), kDxfSheetLayer);
    for (std::size_t k = 0; k < sheet.placed.size(); ++k)
        PlateEntities(w, h, pattern, sheet.placed[k], sheet.plates[k], origin);
}

void Line(Writer& w, const Handles& h, const std::string& layer, PlanePoint from, PlanePoint to) {
    Entity(w, h, "LINE", layer, "AcDbLine");
    w.Point(10, from);
    w.Point(11, to);
}

// Text for a marking head: its strokes as lines, centred on `at` with its baseline at `at`
// (vertical 1) or its capitals' top there (vertical 3).
void StrokeLines(Writer& w, const Handles& h, const std::string& layer, PlanePoint at, const std::string& text,
                 int vertical, double height) {
    const PlanePoint baseline{at.x, vertical == 3 ? at.y - height : at.y};
    for (const StrokeSegment& s : StrokeText(text, height, baseline)) Line(w, h, layer, s.from, s.to);
}

// One sheet for the cutting machine, at the origin: the CUT contours of its plates and nothing
// else, unless a mark layer is asked for; then the bend lines, the match marks and each plate's
// mark and name in single strokes, all on that layer. No TEXT entity: a marking head follows
// lines, not a font.
void MachineSheetEntities(Writer& w, const Handles& h, const Pattern& pattern, const NestedSheet& sheet,
                          const std::string& markLayer) {
    for (const Plate& plate : sheet.placed) {
        Entity(w, h, "LWPOLYLINE", kDxfCutLayer, "AcDbPolyline");
        w.Code(90, static_cast<int>(plate.outline.size()));
        w.Code(70, 1);  // closed
        w.Real(43, 0);
        for (const PlanePoint& p : plate.outline) {
            w.Real(10, p.x);
            w.Real(20, p.y);
        }
    }
    if (markLayer.empty()) return;
    for (std::size_t k = 0; k < sheet.placed.size(); ++k) {
        const Plate& plate = sheet.placed[k];
        for (const Mark& mark : plate.marks) Line(w, h, markLayer, mark.from, mark.to);
        const std::string mark = PlateMark(pattern, sheet.plates[k]);
        const PlateLabel label = PlaceLabel(plate, mark, StrokeTextWidth);
        StrokeLines(w, h, markLayer, {label.centre.x, label.centre.y + label.gap / 2}, mark, 1, label.markHeight);
        StrokeLines(w, h, markLayer, {label.centre.x, label.centre.y - label.gap / 2}, plate.name, 3, label.nameHeight);
    }
}

std::string SizeLine(const Pattern& pattern) {
    if (pattern.nesting) {
        const PatternNesting& n = *pattern.nesting;
        std::string sheets;
        for (const SheetTally& t : n.cutList.bySize)
            sheets += (sheets.empty() ? "Листов металла " : ", ") + SheetSizeText(t.size) +
                      (t.fromStock ? " со склада" : "") + ": " + std::to_string(t.count);
        if (sheets.empty()) sheets = "Листов металла " + SheetSizeText(n.sheet) + ": 0";
        return sheets + ", деталей: " + std::to_string(pattern.plates.size()) +
               " (" + AroundText(pattern.division) + " по окружности x " +
               std::to_string(pattern.division.strakes) + " по высоте), зазор между деталями " +
               FormatFixed(n.plateGap, 9, 2) + " мм, N = " + std::to_string(pattern.N);
    }
    if (pattern.divided)
        return "Деталей: " + std::to_string(pattern.plates.size()) + " (" + AroundText(pattern.division) +
               " по окружности x " + std::to_string(pattern.division.strakes) + " по высоте), N = " +
               std::to_string(pattern.N) +
               (pattern.equalAngleFallback ? ", линии равных углов" : ", линии развертывающейся поверхности");
    return "Размер " + FormatFixed(pattern.cutSize.width, 9, 2) + " x " + FormatFixed(pattern.cutSize.height, 9, 2) +
           " мм, заготовка " + FormatFixed(pattern.blankSize.width, 9, 0) + " x " +
           FormatFixed(pattern.blankSize.height, 9, 0) + " мм, N = " + std::to_string(pattern.N) +
           (pattern.equalAngleFallback ? ", развертка равных углов (гладкой развертывающейся поверхности нет)"
                                       : ", развертывающаяся поверхность");
}

// What is drawn: the laid-out plates, every nested sheet side by side, or one nested sheet at
// the origin.
struct Drawing {
    const Pattern& pattern;
    std::optional<std::size_t> sheet;
    bool machine = false;    // the sheet as the cutting machine takes it
    std::string markLayer;  // the machine's marking, when asked for
};

std::vector<LayerStyle> LayersOf(const Drawing& d) {
    if (d.machine) {
        std::vector<LayerStyle> layers{{"0", 7, -3}, {kDxfCutLayer, kColourCut, 50}};
        if (!d.markLayer.empty()) layers.push_back({d.markLayer, kColourMark, 18});
        return layers;
    }
    return {{"0", 7, -3},
            {kDxfCutLayer, kColourCut, 50},
            {kDxfBendLayer, kColourBend, 25},
            {kDxfMarkLayer, kColourMark, 18},
            {kDxfTextLayer, kColourText, 18},
            {kDxfSheetLayer, kColourSheet, 18}};
}

bool Nested(const Drawing& d) { return DrawnOnSheets(d.pattern); }

PlaneBox DrawingBounds(const Drawing& d) {
    const Pattern& pattern = d.pattern;
    if (Nested(d)) {
        const PatternNesting& n = *pattern.nesting;
        const auto box = [&](const NestedSheet& s, PlanePoint o) {
            return PlaneBox{o.x, o.x + s.size.width, o.y, o.y + s.size.height};
        };
        if (d.sheet) return box(n.sheets[*d.sheet], {0, 0});
        PlaneBox bounds = box(n.sheets.front(), n.sheets.front().origin);
        for (const NestedSheet& sheet : n.sheets) bounds = Union(bounds, box(sheet, sheet.origin));
        // The sheets' numbers below them.
        bounds.bottom -= kSheetDrawingGapMm;
        return bounds;
    }
    PlaneBox bounds = pattern.plates.front().bounds;
    for (const Plate& plate : pattern.plates) bounds = Union(bounds, plate.bounds);
    return bounds;
}

void Entities(Writer& w, const Handles& h, const Drawing& d, const PlaneBox& bounds) {
    const Pattern& pattern = d.pattern;
    w.Code(0, "SECTION");
    w.Code(2, "ENTITIES");
    if (d.machine) {
        MachineSheetEntities(w, h, pattern, pattern.nesting->sheets[*d.sheet], d.markLayer);
        w.Code(0, "ENDSEC");
        return;
    }
    if (!Nested(d)) {
        for (std::size_t i = 0; i < pattern.plates.size(); ++i) PlateEntities(w, h, pattern, pattern.plates[i], i, {});
    } else if (d.sheet) {
        SheetEntities(w, h, pattern, pattern.nesting->sheets[*d.sheet], {0, 0});
    } else {
        for (const NestedSheet& sheet : pattern.nesting->sheets) SheetEntities(w, h, pattern, sheet, sheet.origin);
    }
    Text(w, h, {(bounds.left + bounds.right) / 2, bounds.bottom - 8 * kNameHeight}, SizeLine(pattern), 1, 2);
    w.Code(0, "ENDSEC");
}

void Dictionary(Writer& w, const std::string& handle, const std::string& owner,
                const std::vector<std::pair<const char*, const std::string*>>& entries) {
    w.Code(0, "DICTIONARY");
    w.Code(5, handle);
    w.Code(330, owner);
    w.Code(100, "AcDbDictionary");
    w.Code(281, 1);
    for (const auto& [name, target] : entries) {
        w.Code(3, name);
        w.Code(350, *target);
    }
}

void Layout(Writer& w, const Handles& h, const std::string& handle, const char* name, int order,
            const std::string& record, const PlaneBox& extents) {
    w.Code(0, "LAYOUT");
    w.Code(5, handle);
    w.Code(330, h.layoutDictionary);
    w.Code(100, "AcDbPlotSettings");
    w.Code(1, "");
    w.Code(2, "none_device");
    w.Code(4, "");
    w.Code(6, "");
    for (int code : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49}) w.Real(code, 0);
    w.Real(140, 0);
    w.Real(141, 0);
    w.Real(142, 1);
    w.Real(143, 1);
    w.Code(70, 688);
    w.Code(72, 1);
    w.Code(73, 0);
    w.Code(74, 5);
    w.Code(7, "");
    w.Code(75, 16);
    w.Real(147, 1);
    w.Real(148, 0);
    w.Real(149, 0);
    w.Code(100, "AcDbLayout");
    w.Code(1, name);
    w.Code(70, 1);
    w.Code(71, order);
    w.Real(10, 0);
    w.Real(20, 0);
    w.Real(11, 420);
    w.Real(21, 297);
    w.Point(12, {0, 0});
    w.Point(14, {extents.left, extents.bottom});
    w.Point(15, {extents.right, extents.top});
    w.Real(146, 0);
    w.Point(13, {0, 0});
    w.Point(16, {1, 0});
    w.Point(17, {0, 1});
    w.Code(76, 0);
    w.Code(330, record);
}

void Objects(Writer& w, const Handles& h, const PlaneBox& extents) {
    w.Code(0, "SECTION");
    w.Code(2, "OBJECTS");
    Dictionary(w, h.rootDictionary, "0",
               {{"ACAD_GROUP", &h.groupDictionary}, {"ACAD_LAYOUT", &h.layoutDictionary}});
    Dictionary(w, h.groupDictionary, h.rootDictionary, {});
    Dictionary(w, h.layoutDictionary, h.rootDictionary,
               {{"Layout1", &h.paperLayout}, {"Model", &h.modelLayout}});
    Layout(w, h, h.modelLayout, "Model", 0, h.modelRecord, extents);
    Layout(w, h, h.paperLayout, "Layout1", 1, h.paperRecord, extents);
    w.Code(0, "ENDSEC");
}

std::string DrawingBytes(const Drawing& d) {
    const Pattern& pattern = d.pattern;
    if (pattern.plates.empty()) throw OutputError("no pattern to draw");
    for (const Plate& plate : pattern.plates)
        if (plate.outline.size() < 3) throw OutputError("no pattern to draw");
    const PlaneBox bounds = DrawingBounds(d);
    // The extents hold the names and the size line too, which stand outside the outline.
    // A machine's sheet has nothing outside the sheet.
    const double room = d.machine ? 0.0 : kNameOffset + 9 * kNameHeight;
    const PlaneBox extents{bounds.left - room, bounds.right + room, bounds.bottom - room,
                           bounds.top + room};

    // The body first, so that $HANDSEED can name the first handle not used.
    Writer body;
    Handles h;
    for (std::string* handle :
         {&h.vportTable, &h.ltypeTable, &h.layerTable, &h.styleTable, &h.viewTable, &h.ucsTable,
          &h.appidTable, &h.dimstyleTable, &h.blockRecordTable, &h.modelRecord, &h.paperRecord,
          &h.rootDictionary, &h.groupDictionary, &h.layoutDictionary, &h.modelLayout, &h.paperLayout})
        *handle = body.Handle();
    body.Code(0, "SECTION");
    body.Code(2, "CLASSES");
    body.Code(0, "ENDSEC");
    Tables(body, h, extents, LayersOf(d));
    Blocks(body, h);
    Entities(body, h, d, bounds);
    Objects(body, h, extents);
    body.Code(0, "EOF");

    Writer head;
    Header(head, extents, body.Next());
    return head.Text() + body.Text();
}

}  // namespace

std::string DxfBytes(const Pattern& pattern) { return DrawingBytes({pattern, std::nullopt, false, {}}); }

std::string DxfSheetBytes(const Pattern& pattern, std::size_t sheet, const SheetFileOptions& options) {
    // A nesting that left a plate off every sheet has no sheet that holds what is to be cut.
    if (!DrawnOnSheets(pattern) || sheet >= pattern.nesting->sheets.size()) throw OutputError("no such sheet to draw");
    if (!options.markLayer.empty() && CheckMarkLayerName(options.markLayer))
        throw OutputError("the mark layer's name is not one a DXF layer can have");
    return DrawingBytes({pattern, sheet, true, options.markLayer});
}

std::optional<LayerNameProblem> CheckMarkLayerName(const std::string& utf8) {
    if (utf8.empty()) return LayerNameProblem{LayerNameProblem::Empty};
    const std::vector<unsigned> codes = Utf8CodePoints(utf8);
    // A sequence cut short, or bytes that are no UTF-8 at all, come back as other characters.
    std::string again;
    for (const unsigned code : codes) {
        if (code < 0x80) {
            again += static_cast<char>(code);
        } else if (code < 0x800) {
            again += static_cast<char>(0xC0 | (code >> 6));
            again += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            again += static_cast<char>(0xE0 | (code >> 12));
            again += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            again += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            again += static_cast<char>(0xF0 | (code >> 18));
            again += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            again += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            again += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    if (again != utf8) return LayerNameProblem{LayerNameProblem::NotUtf8};
    if (codes.size() > kMaxMarkLayerNameLength) return LayerNameProblem{LayerNameProblem::TooLong};
    for (const unsigned code : codes) {
        // The characters AutoCAD refuses in a symbol name, controls, and anything the file's
        // code page (Windows-1251) cannot hold as itself.
        constexpr std::string_view kRefused = "<>/\\\":;?*|=`";
        const bool refused = code < 0x20 || code == 0x7F ||
                             (code < 0x80 && kRefused.find(static_cast<char>(code)) != std::string_view::npos) ||
                             (code >= 0x80 && !(code >= 0x400 && Cp1251(code) >= 0));
        if (refused) return LayerNameProblem{LayerNameProblem::Character, code};
    }
    if (codes.front() == ' ' || codes.back() == ' ') return LayerNameProblem{LayerNameProblem::EdgeBlank};
    // Layer names are compared without case: "cut" is the CUT layer.
    std::string upper;
    for (const unsigned code : codes) upper += static_cast<char>(code < 0x80 ? std::toupper(static_cast<int>(code)) : '?');
    if (upper == kDxfCutLayer) return LayerNameProblem{LayerNameProblem::CutLayer};
    return std::nullopt;
}

namespace {

// The DXF file's name less its extension, and the extension ("out/cut", ".dxf").
std::pair<std::string, std::string> StemAndExtension(const std::string& dxfName) {
    const std::size_t slash = dxfName.find_last_of('/');
    const std::size_t dot = dxfName.find_last_of('.');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot starts a hidden name, not an extension.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return {hasExtension ? dxfName.substr(0, dot) : dxfName, hasExtension ? dxfName.substr(dot) : std::string()};
}

}  // namespace

bool InSheetSeries(const std::string& dxfName, const std::string& fileName) {
    const auto [stem, extension] = StemAndExtension(dxfName);
    const std::size_t slash = stem.find_last_of('/');
    const std::string prefix = (slash == std::string::npos ? stem : stem.substr(slash + 1)) + "-";
    if (fileName.size() < prefix.size() + 2 + extension.size() || !fileName.starts_with(prefix) ||
        !fileName.ends_with(extension))
        return false;
    const std::string digits = fileName.substr(prefix.size(), fileName.size() - prefix.size() - extension.size());
    return digits.size() >= 2 &&
           std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::string SheetFileName(const std::string& dxfName, int number, int sheets) {
    const auto [stem, extension] = StemAndExtension(dxfName);
    const std::size_t width = std::max<std::size_t>(2, std::to_string(sheets).size());
    std::string digits = std::to_string(number);
    digits.insert(0, width > digits.size() ? width - digits.size() : 0, '0');
    return stem + "-" + digits + extension;
}

}  // namespace zem
