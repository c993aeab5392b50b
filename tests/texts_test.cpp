// The result texts of the window: overall size, reference text, marking dimensions.

#include "output/texts.h"

#include <gtest/gtest.h>

#include <string>

namespace zem {
namespace {

// The lengths and chords of the default inputs (S 0.5, Dv 200, Dn 400, H 300, Alfa 15, E 20).
CalcState DefaultExampleState() {
    // Only the two chords and the thirteen lengths are filled in, so the marking text is tested on
    // fixed numbers without running the calculation.
    CalcState st;
    st.ChordV = 51.6344;
    st.ChordN = 103.3982;
    const double ll[] = {372.6581, 378.1013, 368.4109, 371.0936, 356.8977, 358.3021, 341.4042,
                         343.3668, 326.2156, 330.2719, 315.3156, 322.2575, 311.3766};
    // LL is filled from index 1 while the array starts at 0: ll[0], 372.6581, becomes LL[1] and is
    // printed as LL1.
    for (std::size_t k = 1; k <= 13; ++k) st.LL[k] = ll[k - 1];
    return st;
}

TEST(LabelTexts, DefaultExampleOverallSize) {
    // Sizes are rounded to two decimals and trailing zeros stay, so 466.0025 gives 466.00.
    EXPECT_EQ(LabelB1Text(1062.7949), "1062.79");
    EXPECT_EQ(LabelB2Text(466.0025), "466.00");
}

TEST(LabelTexts, DefaultExampleReference) {
    // The order is area in square millimetres, then steel, aluminium and copper masses in
    // kilograms; 495265.0456 divided by 1,000,000 prints as 0.495.
    const MassResult blank{495265.0456, 1.9439, 0.6711, 2.1792};
    const MassResult pattern{315779.3177, 1.2394, 0.4279, 1.3894};
    // The comparison is exact: lines are parted by a lone \r, with none after the last, and the
    // blank comes before the pattern.
    EXPECT_EQ(LabelSpravkaText(blank, pattern),
              "Заготовка: площадь 0.495 кв. м;\r"
              "вес (кг): стальная - 1.944; алюминиевая - 0.671;\r"
              "медная - 2.179.\r"
              "Развертка: площадь 0.316 кв. м;\r"
              "вес (кг): стальная - 1.239; алюминиевая - 0.428;\r"
              "медная - 1.389.");
}

TEST(LabelTexts, DefaultExampleMarking) {
    // ChordV is printed as A_A1 and ChordN as _0_1; the uneven spaces around the equals signs are
    // part of the expected text.
    EXPECT_EQ(LabelSpravka1Text(DefaultExampleState()),
              "LL1= 372.66;     LL2= 378.10;\r"
              "LL3= 368.41;     LL4= 371.09;\r"
              "LL5= 356.90;     LL6= 358.30;\r"
              "LL7= 341.40;     LL8= 343.37;\r"
              "LL9= 326.22;     LL10= 330.27;\r"
              "LL11= 315.32;     LL12= 322.26;\r"
              "LL13= 311.38;\r"
              "A_A1 =51.63;     _0_1 =103.40.");
}

// Height 100: a type-2 pattern.
TEST(LabelTexts, LowTransitionExample) {
    EXPECT_EQ(LabelB1Text(639.7985), "639.80");
    // Here the third decimal rounds the size up, 438.2853 to 438.29.
    EXPECT_EQ(LabelB2Text(438.2853), "438.29");
    const MassResult blank{280414.2702, 1.1006, 0.3800, 1.2338};
    const MassResult pattern{148639.4468, 0.5834, 0.2014, 0.6540};
    EXPECT_EQ(LabelSpravkaText(blank, pattern),
              "Заготовка: площадь 0.280 кв. м;\r"
              "вес (кг): стальная - 1.101; алюминиевая - 0.380;\r"
              "медная - 1.234.\r"
              "Развертка: площадь 0.149 кв. м;\r"
              "вес (кг): стальная - 0.583; алюминиевая - 0.201;\r"
              "медная - 0.654.");
}

TEST(LabelTexts, AreasAreShownInSquareMetres) {
    struct Case {
        double areaMm2;
        const char* firstLine;
    };
    // The first two areas lie on either side of the rounding step: 499 is 0.000499 and 500.5 is
    // 0.0005005 square metres.
    const Case cases[] = {
        {499, "Заготовка: площадь 0.000 кв. м;"},  // below 0.0005 m^2
        {500.5, "Заготовка: площадь 0.001 кв. м;"},
        {12345678.9, "Заготовка: площадь 12.346 кв. м;"},
    };
    for (const Case& c : cases) {
        const std::string text = LabelSpravkaText({c.areaMm2, 0.0004, 0, 0}, {});
        // Cutting at the first \r leaves just the blank's area line.
        EXPECT_EQ(text.substr(0, text.find('\r')), c.firstLine);
        EXPECT_NE(text.find("стальная - 0.000;"), std::string::npos) << "mass below 0.0005 kg";
    }
}

}  // namespace
}  // namespace zem
