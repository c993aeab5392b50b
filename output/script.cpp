#include "output/script.h"

#include "calc/development.h"
#include "output/format.h"

namespace zem {

namespace {

namespace fs = std::filesystem;

// Script coordinates: four decimals, ten significant digits.
std::string F(double v) { return FormatFixed(v, 10, 4); }

std::string Point(double x, double y) { return F(x) + "," + F(y); }

// Length in bytes of the first `count` UTF-8 characters of text (all of it if shorter), so a
// cut never splits a character. The accepted number texts are ASCII, where this is `count`.
std::size_t Utf8Prefix(const std::string& text, std::size_t count) {
    std::size_t bytes = 0;
    for (std::size_t chars = 0; chars < count && bytes < text.size(); ++chars) {
        ++bytes;
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0U) == 0x80U)
            ++bytes;
    }
    return bytes;
}

}  // namespace

std::string ScriptFileName(const InputTexts& texts) {
    std::string joined = texts.Dn + "x" + texts.Dv + "x" + texts.H + "x" + texts.Alfa + "x" +
                         texts.S + "x" + texts.E + ".scr";
    joined.resize(Utf8Prefix(joined, kScriptNameMax));  // a long name loses its extension first
    return joined;
}

std::string ScriptButtonCaption(const std::string& scriptFileName) {
    return "Файл  \"" + scriptFileName + "\"";
}

std::array<std::string, kScriptLineCount> ScriptLines(const CalcState& st, const std::string& osmode) {
    std::array<std::string, kScriptLineCount> lines;
    std::size_t i = 0;
    auto add = [&](std::string line) { lines[i++] = std::move(line); };

    add("_osmode");
    add("0");  // no object snaps while drawing

    // Upper edge: A6 .. A1, A, A7 .. A12. The mirrored x is negated before formatting, so a
    // mirrored coordinate that shows as zero gets no minus sign.
    add("_spline");
    for (std::size_t k = 6; k >= 1; --k) add(Point(st.XV[k], st.YV[k]));
    add("0," + F(st.LL[1]));  // point A; the bare zero puts it exactly on the y axis
    for (std::size_t k = 1; k <= 6; ++k) add(Point(-st.XV[k], st.YV[k]));
    add("");
    add("");
    add("");

    // Lower edge: 6 .. 1, 0, 7 .. 12.
    add("_spline");
    for (std::size_t k = 6; k >= 1; --k) add(Point(st.XN[k], st.YN[k]));
    add("0,0");
    for (std::size_t k = 1; k <= 6; ++k) add(Point(-st.XN[k], st.YN[k]));
    add("");
    add("");
    add("");

    // Seam edges: the same values through the same format as the spline ends, so the outline
    // closes exactly.
    add("_line");
    add(Point(st.XV[6], st.YV[6]));
    add(Point(st.XN[6], st.YN[6]));
    add("");
    add("_line");
    add(Point(-st.XV[6], st.YV[6]));
    add(Point(-st.XN[6], st.YN[6]));
    add("");

    add("_zoom");
    add("_w");
    if (DevelopmentType(st) == 1) {
        // Type 1: the blank 2*XN[6] by YV[6], with 10 mm all round.
        add(Point(-st.XN[6] - 10, -10));
        add(Point(st.XN[6] + 10, st.YV[6] + 10));
    } else {
        // Type 2 (equality included): the widest lower point need not be the last one.
        const double m = WidestLowerX(st);
        add(Point(-m - 20, -10));
        add(Point(m + 20, st.YN[6] + 10));
    }

    add("_osmode");
    add(osmode);  // the user's value, byte for byte; empty stays an empty line
    return lines;
}

std::string ScriptText(const CalcState& st, const std::string& osmode) {
    std::string text;
    for (const std::string& line : ScriptLines(st, osmode)) {
        text += line;
        text += "\r\n";  // after every line, the last included
    }
    return text;
}

WriteOutcome WriteScript(const fs::path& dir, const std::string& fileName, const CalcState& st,
                         const std::string& osmode) {
    // The name is UTF-8 (it comes from the boxes); build the path from it as such.
    const std::u8string utf8Name(fileName.begin(), fileName.end());
    const fs::path name(utf8Name);
    if (fileName.empty() || name.has_root_path() || name.has_parent_path() || name == "." ||
        name == "..")
        return {false, "'" + fileName + "' is not a bare file name"};
    return WriteFileAtomically(dir / name, ScriptText(st, osmode));
}

}  // namespace zem
