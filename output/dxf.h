#pragma once
// The pattern as an AutoCAD 2000 (AC1015) DXF drawing in millimetres, for cutting machines and
// CAD. Layers: CUT, the closed outline of each plate and nothing else; BEND, the bend lines of the
// developable pattern (or the generators of the equal-angle fallback), open, inside the outline;
// MARK, the match marks; TEXT, the point names, the bend lines' labels, the joint numbers, each
// plate's mark and name, and the overall size; SHEET, with a nesting, the stock sheets' outlines
// and numbers.

#include <cstddef>
#include <optional>
#include <string>

#include "pattern/pattern.h"

namespace zem {

inline constexpr const char* kDxfCutLayer = "CUT";
inline constexpr const char* kDxfBendLayer = "BEND";
inline constexpr const char* kDxfMarkLayer = "MARK";
inline constexpr const char* kDxfTextLayer = "TEXT";
// The stock sheets of a nesting: each one's outline and number, never cut.
inline constexpr const char* kDxfSheetLayer = "SHEET";
// Text styles: the plain one (font "txt", which every engraving and cutting program draws) for
// ASCII texts; the TrueType one, whose font has Cyrillic letters, for the Russian ones. LibreCAD
// draws a text in the font named like its style, so the style is named after LibreCAD's font
// with Cyrillic letters ("unicode").
inline constexpr const char* kDxfAsciiStyle = "Standard";
inline constexpr const char* kDxfCyrillicStyle = "unicode";
inline constexpr const char* kDxfCyrillicFont = "DejaVuSans.ttf";

// The whole DXF file, built in memory. The header declares millimetres ($INSUNITS 4,
// $MEASUREMENT 1) and the drawing's extents, and the active viewport shows them, so that the
// pattern opens fitted. Texts are in Windows-1251 ($DWGCODEPAGE ANSI_1251). CUT holds one closed
// LWPOLYLINE per plate, in cutting order. BEND holds each bend line (generator) as a LINE, MARK
// each match mark. TEXT holds the names of the named points, each bend line's label at its
// middle, the joint numbers, each divided plate's short mark ("6000/2500-07") and full name,
// inside the plate where they fit, else below it, and the sizes with the kind of development.
// With a nesting that places every plate, the stock sheets instead lie side by side in rows (Pattern::nesting, each at
// its origin), each sheet's outline rectangle and number ("Лист металла 2 из 19") on SHEET,
// its plates in place on it with their CUT outlines, BEND and MARK lines and TEXT labels.
// Throws OutputError for a pattern without plates.
std::string DxfBytes(const Pattern& pattern);

// What a sheet's own file holds beyond the cut contours.
struct SheetFileOptions {
    // The layer the marking goes on (bend lines, match marks, plate marks and names as
    // single-stroke lines); empty: no marking at all.
    std::string markLayer;
};

// One sheet of the nesting (0-based) for the cutting machine, in the sheet's own frame (its
// lower-left corner at the origin), in millimetres: the closed CUT contours of its plates and
// nothing else, no sheet outline, no TEXT; with a mark layer, the marking on that layer as LINEs.
// Throws OutputError without that sheet, for a nesting that leaves a plate off every sheet, or
// for a mark layer's name that CheckMarkLayerName refuses.
std::string DxfSheetBytes(const Pattern& pattern, std::size_t sheet, const SheetFileOptions& options = {});

// Longest mark layer name taken, in characters: the limit of the R12 and R14 readers that many
// CAM importers still are at heart (AutoCAD 2000 itself takes 255).
inline constexpr std::size_t kMaxMarkLayerNameLength = 31;

// Why a name cannot be the mark layer's.
struct LayerNameProblem {
    enum Kind {
        Empty,
        NotUtf8,
        TooLong,     // more than kMaxMarkLayerNameLength characters
        Character,   // one of < > / \ " : ; ? * | = ` , a control character, or one outside Windows-1251
        EdgeBlank,   // begins or ends with a blank, which CAD programs drop
        CutLayer,    // the CUT layer itself, in any case
    } kind = Empty;
    unsigned character = 0;  // the one refused, for Character
    bool operator==(const LayerNameProblem&) const = default;
};
std::optional<LayerNameProblem> CheckMarkLayerName(const std::string& utf8);

// The name of sheet `number` (1-based) of `sheets` beside the DXF file `dxfName`: "cut.dxf" ->
// "cut-01.dxf" (at least two digits, more for 100 sheets or more; no extension: "cut-01").
std::string SheetFileName(const std::string& dxfName, int number, int sheets);

// Whether `fileName` (a bare name, no folder) looks like a sheet file of `dxfName`'s series, for
// any number of sheets: "cut-07.dxf" or "cut-123.dxf" beside "cut.dxf" (two digits or more).
bool InSheetSeries(const std::string& dxfName, const std::string& fileName);

}  // namespace zem
