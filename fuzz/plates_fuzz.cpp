// Arbitrary bytes as plate settings for a few pieces: every setting is either refused with its
// reason (FabricationError) or gives plates whose cut contours are simple counterclockwise
// polygons; nothing else may escape, and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "calc/calculation.h"
#include "calc/fp_error.h"
#include "calc/inputs.h"
#include "pattern/pattern.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    // A value from -range to range in steps of range / 127.5, often exactly 0 or a limit.
    double Value(double range) { return (Byte() - 127.5) / 127.5 * range; }
};

zem::CalcState Piece(int which) {
    static const zem::InputTexts pieces[] = {
        {"0.5", "200", "400", "300", "15", "20"},
        {"3", "1000", "2000", "800", "25", "100"},
        {"1", "100", "600", "30", "60", "270"},
        {"0.5", "200", "400", "300", "70", "20"},
    };
    zem::CalcState st;
    zem::ReadInputs(st, pieces[which % 4]);
    zem::NoDisplay display;
    zem::OpredTipaRazv(st, display);
    return st;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    static const std::vector<zem::CalcState> states{Piece(0), Piece(1), Piece(2), Piece(3)};
    const zem::CalcState& st = states[in.Byte() % 4];
    zem::FabricationSettings s;
    s.allowanceLower = in.Value(220);
    s.allowanceUpper = in.Value(220);
    s.allowanceJointStart = in.Value(220);
    s.allowanceJointEnd = in.Value(220);
    s.kerf = in.Value(11);
    s.seamAngleDegrees = in.Value(400);
    const std::uint8_t joints = in.Byte();
    if (joints % 3 == 1) s.joints = joints % 10;
    if (joints % 3 == 2)
        for (int k = 0; k < joints % 9; ++k) s.jointAnglesDegrees.push_back(in.Value(400));
    const std::uint8_t strakes = in.Byte();
    if (strakes % 2) s.strakes = strakes % 6;
    if (in.Byte() % 2) s.sheet = zem::StockSheet{std::abs(in.Value(3000)), std::abs(in.Value(6000))};
    s.sheetGap = in.Value(100);
    try {
        const zem::Pattern pattern = zem::MakePattern(st, s);
        if (zem::CutFoldOverOf(pattern) != zem::FoldOver::None) std::abort();
    } catch (const zem::FabricationError&) {
    } catch (const zem::FloatingPointError&) {
    }
    return 0;
}
