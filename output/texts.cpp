#include "output/texts.h"

#include "output/format.h"

namespace zem {

namespace {

// Lengths on the window: two decimals, nine significant digits.
std::string Length(double v) { return FormatFixed(v, 9, 2); }
// Areas in square metres and masses in kilograms: three decimals.
std::string Amount(double v) { return FormatFixed(v, 9, 3); }

constexpr double kMm2PerM2 = 1000000;

// Three lines: area, then the steel and aluminium masses, then the copper mass.
void AppendAreaAndMasses(std::string& out, const char* heading, const MassResult& m) {
    out += heading;
    out += Amount(m.Area / kMm2PerM2);
    out += " кв. м;\r";
    out += "вес (кг): стальная - ";
    out += Amount(m.MassSteel);
    out += ";";
    out += " алюминиевая - ";
    out += Amount(m.MassAl);
    out += ";\r";
    out += "медная - ";
    out += Amount(m.MassCu);
    out += ".";
}

}  // namespace

std::string LabelB1Text(double B1) { return Length(B1); }

std::string LabelB2Text(double B2) { return Length(B2); }

std::string LabelSpravkaText(const MassResult& blank, const MassResult& pattern) {
    std::string out;
    AppendAreaAndMasses(out, "Заготовка: площадь ", blank);
    out += '\r';
    AppendAreaAndMasses(out, "Развертка: площадь ", pattern);
    return out;  // no line break after the last full stop
}

std::string LabelSpravka1Text(const CalcState& st) {
    std::string out;
    for (int k = 1; k <= 6; ++k) {
        const int odd = 2 * k - 1;
        const int even = 2 * k;
        // Five blanks between the halves whatever the widths; nothing aligns the columns.
        out += "LL" + std::to_string(odd) + "= " + Length(st.LL[static_cast<std::size_t>(odd)]) + ";";
        out += "     LL" + std::to_string(even) + "= " + Length(st.LL[static_cast<std::size_t>(even)]) +
               ";\r";
    }
    out += "LL13= " + Length(st.LL[13]) + ";\r";
    out += "A_A1 =" + Length(st.ChordV) + ";" + "     _0_1 =" + Length(st.ChordN) + ".";
    return out;
}

}  // namespace zem
