#include "output/stroke_font.h"

#include <cstddef>
#include <optional>

namespace zem {

namespace {

// A glyph on a grid of whole units: x from 0 to its width, y from 0 (the descender line) through
// 1 (the baseline) to 7 (the capital height). Strokes are separated by blanks, each a run of
// points written as two digits "xy", so "070141" is the stroke (0,7)-(0,1)-(4,1), an L. The
// grid is coarse on purpose: a marking head draws straight strokes, and on a 15 mm name a unit
// is 2.5 mm, well above the width of a marked line.
struct Glyph {
    unsigned code;
    int width;
    const char* strokes;
};

constexpr double kCapUnits = 6;      // baseline to capital height
constexpr double kSpaceUnits = 1.5;  // between two letters
constexpr double kSmallCaps = 0.7;   // lower case: the capitals at this share of their size

constexpr Glyph kGlyphs[] = {
    {' ', 4, ""},
    {'0', 4, "0141470701 0147"},
    {'1', 4, "162721 1131"},
    {'2', 4, "06173746450141"},
    {'3', 4, "0747243443423101"},
    {'4', 4, "370242 3731"},
    {'5', 4, "4707043443423101"},
    {'6', 4, "370401414404"},
    {'7', 4, "074711"},
    {'8', 4, "1737341417 0444410104"},  // two boxes, the upper narrower: never a B
    {'9', 4, "014147070444"},
    {'-', 4, "1434"},
    {'/', 4, "0147"},
    {'.', 1, "0102"},
    {',', 2, "1200"},
    {':', 1, "0102 0405"},
    {'(', 3, "27162231"},
    {')', 3, "07162211"},
    {'+', 4, "1434 2325"},
    {'?', 4, "06173746452423 2221"},
    {0xD7, 4, "1335 1533"},  // multiplication sign
    {'A', 4, "012741 1434"},
    {'B', 4, "01073746453404 3443423101"},
    {'C', 4, "47070141"},
    {'D', 4, "01073746423101"},
    {'E', 4, "47070141 0434"},
    {'F', 4, "470701 0434"},
    {'G', 4, "470701414424"},
    {'H', 4, "0701 4741 0444"},
    {'I', 4, "2721 1737 1131"},
    {'J', 4, "4742311102"},
    {'K', 4, "0701 470441"},
    {'L', 4, "070141"},
    {'M', 4, "0107244741"},
    {'N', 4, "01074147"},
    {'O', 4, "0141470701"},
    {'P', 4, "0107474404"},
    {'Q', 4, "0141470701 2341"},
    {'R', 4, "010747440441"},
    {'S', 4, "470704444101"},
    {'T', 4, "0747 2721"},
    {'U', 4, "07014147"},
    {'V', 4, "072147"},
    {'W', 4, "0711243147"},
    {'X', 4, "0147 0741"},
    {'Y', 4, "072447 2421"},
    {'Z', 4, "07470141"},
    // Cyrillic capitals; those that look like Latin ones are drawn alike.
    {0x410, 4, "012741 1434"},                  // А
    {0x411, 4, "470701414404"},                 // Б
    {0x412, 4, "01073746453404 3443423101"},    // В
    {0x413, 4, "470701"},                       // Г
    {0x414, 4, "00014140 11274741"},            // Д
    {0x415, 4, "47070141 0434"},                // Е
    {0x401, 4, "47070141 0434 1819 3839"},      // Ё
    {0x416, 4, "2721 072401 472441"},           // Ж
    {0x417, 4, "06173746453414 344342311102"},  // З
    {0x418, 4, "07014741"},                     // И
    {0x419, 4, "07014741 1838"},                // Й
    {0x41A, 4, "0701 470441"},                  // К
    {0x41B, 4, "0112174741"},                   // Л
    {0x41C, 4, "0107244741"},                   // М
    {0x41D, 4, "0701 4741 0444"},               // Н
    {0x41E, 4, "0141470701"},                   // О
    {0x41F, 4, "01074741"},                     // П
    {0x420, 4, "0107474404"},                   // Р
    {0x421, 4, "47070141"},                     // С
    {0x422, 4, "0747 2721"},                    // Т
    {0x423, 4, "0724 4701"},                    // У
    {0x424, 4, "2721 0306464303"},              // Ф
    {0x425, 4, "0147 0741"},                    // Х
    {0x426, 5, "07014147 4150"},                // Ц
    {0x427, 4, "070444 4741"},                  // Ч
    {0x428, 6, "07016167 3731"},                // Ш
    {0x429, 7, "07016167 3731 6170"},           // Щ
    {0x42A, 4, "071711414414"},                 // Ъ
    {0x42B, 5, "0701313404 5751"},              // Ы
    {0x42C, 4, "0701414404"},                   // Ь
    {0x42D, 4, "07474101 1444"},                // Э
    {0x42E, 5, "0701 0424 2127575121"},         // Ю
    {0x42F, 4, "4147070444 3401"},              // Я
};

// Lower case as the capital it is drawn with: Latin a-z, Cyrillic а-я, ё.
unsigned Capital(unsigned code, bool& small) {
    small = true;
    if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
    if (code >= 0x430 && code <= 0x44F) return code - 0x20;
    if (code == 0x451) return 0x401;
    small = false;
    return code;
}

const Glyph* Find(unsigned code) {
    for (const Glyph& g : kGlyphs)
        if (g.code == code) return &g;
    return nullptr;
}

const Glyph& GlyphOf(unsigned code, bool& small) {
    if (const Glyph* g = Find(Capital(code, small))) return *g;
    small = false;
    return *Find('?');
}

double Advance(const Glyph& g, bool small) { return g.width * (small ? kSmallCaps : 1.0) + kSpaceUnits; }

double WidthUnits(const std::vector<unsigned>& codes) {
    double units = 0;
    for (const unsigned code : codes) {
        bool small = false;
        const Glyph& g = GlyphOf(code, small);  // sets small: not within one call's arguments
        units += Advance(g, small);
    }
    return codes.empty() ? 0 : units - kSpaceUnits;
}

}  // namespace

std::vector<unsigned> Utf8CodePoints(const std::string& utf8) {
    std::vector<unsigned> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        if (i + static_cast<std::size_t>(extra) >= utf8.size()) break;
        unsigned code = lead & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        i += static_cast<std::size_t>(extra) + 1;
        out.push_back(code);
    }
    return out;
}

bool HasStrokeGlyph(unsigned codePoint) {
    bool small = false;
    return Find(Capital(codePoint, small)) != nullptr;
}

double StrokeTextWidth(const std::string& utf8, double height) {
    return WidthUnits(Utf8CodePoints(utf8)) * height / kCapUnits;
}

std::vector<StrokeSegment> StrokeText(const std::string& utf8, double height, PlanePoint baselineCentre) {
    const std::vector<unsigned> codes = Utf8CodePoints(utf8);
    const double unit = height / kCapUnits;
    double x = baselineCentre.x - WidthUnits(codes) * unit / 2;
    std::vector<StrokeSegment> segments;
    for (const unsigned code : codes) {
        bool small = false;
        const Glyph& g = GlyphOf(code, small);
        const double scale = unit * (small ? kSmallCaps : 1.0);
        // Grid y 1 is the baseline.
        const auto at = [&](char cx, char cy) {
            return PlanePoint{x + (cx - '0') * scale, baselineCentre.y + (cy - '1') * scale};
        };
        std::optional<PlanePoint> last;
        for (const char* s = g.strokes; *s != '\0';) {
            if (*s == ' ') {
                last.reset();
                ++s;
                continue;
            }
            const PlanePoint p = at(s[0], s[1]);
            if (last) segments.push_back({*last, p});
            last = p;
            s += 2;
        }
        x += Advance(g, small) * unit;
    }
    return segments;
}

}  // namespace zem
