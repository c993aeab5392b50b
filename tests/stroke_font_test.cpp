// The single-stroke lettering of the machine files' marking.
#include "output/stroke_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zem {
namespace {

std::string Utf8(unsigned code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Every character a plate's name or mark can hold has a glyph of its own: digits, Latin and
// Cyrillic letters of both cases, and the signs of the marks.
TEST(StrokeFont, CoversThePlateNames) {
    std::vector<unsigned> codes{' ', '-', '/', '.', ',', ':', '(', ')', '+', 0xD7, 0x401, 0x451};
    for (unsigned c = '0'; c <= '9'; ++c) codes.push_back(c);
    for (unsigned c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
    for (unsigned c = 'a'; c <= 'z'; ++c) codes.push_back(c);
    for (unsigned c = 0x410; c <= 0x44F; ++c) codes.push_back(c);
    for (const unsigned c : codes) EXPECT_TRUE(HasStrokeGlyph(c)) << std::hex << c;
    EXPECT_FALSE(HasStrokeGlyph('@'));
    EXPECT_FALSE(HasStrokeGlyph(0x20AC));
}

// Each digit is drawn unlike every other glyph, so that no mark or number can be misread; a
// Cyrillic letter drawn like a Latin one is the same letter shape in both alphabets.
TEST(StrokeFont, DigitsAreUnlikeEveryOtherCharacter) {
    std::vector<unsigned> codes;
    for (unsigned c = '0'; c <= '9'; ++c) codes.push_back(c);
    for (unsigned c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
    for (unsigned c = 0x410; c <= 0x42F; ++c) codes.push_back(c);
    const auto strokes = [](unsigned c) {
        std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> out;
        for (const StrokeSegment& s : StrokeText(Utf8(c), 6, {0, 0}))
            out.push_back({{s.from.x, s.from.y}, {s.to.x, s.to.y}});
        std::sort(out.begin(), out.end());
        return out;
    };
    for (unsigned digit = '0'; digit <= '9'; ++digit)
        for (const unsigned other : codes) {
            if (other != digit) {
                EXPECT_NE(strokes(digit), strokes(other)) << static_cast<char>(digit) << " " << other;
            }
        }
    // Drawn at all: every glyph but the blank has strokes.
    for (const unsigned c : codes) EXPECT_FALSE(strokes(c).empty()) << c;
}

// A text is centred on its point, its capitals `height` above the baseline, its descenders
// at most a sixth of it below; lower case is smaller; the width is what the strokes span.
TEST(StrokeFont, TextStandsWhereItIsPut) {
    struct TextCase {
        const char* text;
        double height;
    };
    for (const TextCase& c : {TextCase{"6000/2500-07", 30}, TextCase{"Dn6000 Dv2500 H2000 деталь 7 из 28", 15},
                              TextCase{"ЩДЦ", 10}, TextCase{"1", 5}}) {
        const PlanePoint at{100, 200};
        const std::vector<StrokeSegment> segments = StrokeText(c.text, c.height, at);
        ASSERT_FALSE(segments.empty()) << c.text;
        double left = 1e300, right = -1e300, bottom = 1e300, top = -1e300;
        for (const StrokeSegment& s : segments)
            for (const PlanePoint p : {s.from, s.to}) {
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                bottom = std::min(bottom, p.y);
                top = std::max(top, p.y);
            }
        const double width = StrokeTextWidth(c.text, c.height);
        // The outer glyphs reach their cells' edges but for a unit (the serif of a "1").
        EXPECT_GE(left, at.x - width / 2 - 1e-9) << c.text;
        EXPECT_LE(left, at.x - width / 2 + c.height / 6 + 1e-9) << c.text;
        EXPECT_LE(right, at.x + width / 2 + 1e-9) << c.text;
        EXPECT_GE(right, at.x + width / 2 - c.height / 6 - 1e-9) << c.text;
        EXPECT_NEAR(top, at.y + c.height, 1e-9) << c.text;
        EXPECT_GE(bottom, at.y - c.height / 6 - 1e-9) << c.text;
    }
    EXPECT_EQ(StrokeTextWidth("", 10), 0);
    EXPECT_TRUE(StrokeText("", 10, {}).empty());
    EXPECT_LT(StrokeTextWidth("x", 10), StrokeTextWidth("X", 10));
    // A character without a glyph of its own is drawn as a question mark.
    const auto unknown = StrokeText("@", 10, {}), question = StrokeText("?", 10, {});
    ASSERT_EQ(unknown.size(), question.size());
    for (std::size_t i = 0; i < unknown.size(); ++i) EXPECT_EQ(unknown[i].from.x, question[i].from.x);
}

}  // namespace
}  // namespace zem
