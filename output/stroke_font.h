#pragma once
// Single-stroke lettering for marking heads (plasma marking, etching, a scribe): each letter a
// few straight strokes that a head follows once, written as lines rather than as a font that
// only CAD draws. It has the digits, the Latin and Cyrillic letters (lower case as small
// capitals) and the few signs the plate names and marks use; any other character is drawn as
// a question mark.

#include <string>
#include <vector>

#include "calc/plane.h"

namespace zem {

struct StrokeSegment {
    PlanePoint from;
    PlanePoint to;
};

// The code points of UTF-8 text; a sequence cut short ends the text.
std::vector<unsigned> Utf8CodePoints(const std::string& utf8);

// Whether the character (a Unicode code point) has a glyph of its own.
bool HasStrokeGlyph(unsigned codePoint);

// The width of the UTF-8 text set at capital height `height`, mm.
double StrokeTextWidth(const std::string& utf8, double height);

// The UTF-8 text as line segments, capitals `height` high, its baseline's middle at
// `baselineCentre` (descenders go below it).
std::vector<StrokeSegment> StrokeText(const std::string& utf8, double height, PlanePoint baselineCentre);

}  // namespace zem
