// Timings of one whole calculation, of the four result texts and of the 50 script lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/developable.h"
#include "calc/inputs.h"
#include "calc/rollcheck.h"
#include "output/script.h"
#include "pattern/pattern.h"
#include "output/texts.h"

namespace {

zem::CalcState DefaultInputs() {
    zem::CalcState st;
    zem::ReadInputs(st, zem::InputTexts{});
    return st;
}

void BM_WholeCalculation(benchmark::State& state) {
    const zem::CalcState inputs = DefaultInputs();
    zem::NoDisplay display;
    for (auto _ : state) {
        zem::CalcState st = inputs;
        zem::CalcResults results;
        zem::OpredTipaRazv(st, display, &results);
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_WholeCalculation);

void BM_ResultTexts(benchmark::State& state) {
    zem::CalcState st = DefaultInputs();
    zem::NoDisplay display;
    zem::CalcResults r;
    zem::OpredTipaRazv(st, display, &r);
    for (auto _ : state) {
        std::string b1 = zem::LabelB1Text(r.size->B1);
        std::string b2 = zem::LabelB2Text(r.size->B2);
        std::string spravka = zem::LabelSpravkaText(*r.blank, *r.pattern);
        std::string spravka1 = zem::LabelSpravka1Text(st);
        benchmark::DoNotOptimize(b1);
        benchmark::DoNotOptimize(b2);
        benchmark::DoNotOptimize(spravka);
        benchmark::DoNotOptimize(spravka1);
    }
}
BENCHMARK(BM_ResultTexts);

void BM_ScriptText(benchmark::State& state) {
    zem::CalcState st = DefaultInputs();
    zem::NoDisplay display;
    zem::OpredTipaRazv(st, display);
    for (auto _ : state) {
        std::string text = zem::ScriptText(st, "15359");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ScriptText);

// The developable development of the default piece at n 180, the N the stopping rule chooses for
// what is cut, and at n 1440 for scale.
void BM_DevelopableDevelopment(benchmark::State& state) {
    zem::CalcState st = DefaultInputs();
    zem::NoDisplay display;
    zem::OpredTipaRazv(st, display);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        zem::DevelopableDevelopment dev = zem::DevelopDevelopable(st, n);
        benchmark::DoNotOptimize(dev);
    }
}
BENCHMARK(BM_DevelopableDevelopment)->Arg(180)->Arg(1440);

// The develop step as the shop outputs run it: the stopping rule's search for N (a dozen
// developments at n and 4 n) and the development at the N found.
void BM_DevelopStep(benchmark::State& state) {
    zem::CalcState st = DefaultInputs();
    zem::NoDisplay display;
    zem::OpredTipaRazv(st, display);
    for (auto _ : state) {
        zem::CutDevelopment dev = zem::DevelopPattern(st);
        benchmark::DoNotOptimize(dev);
    }
}
BENCHMARK(BM_DevelopStep)->Unit(benchmark::kMillisecond);

// The whole pattern: the develop step, the equal-angle development to compare, both roll
// checks at 1440 divisions, the bend lines and the accuracy figures.
void BM_WholePattern(benchmark::State& state) {
    zem::CalcState st = DefaultInputs();
    zem::NoDisplay display;
    zem::OpredTipaRazv(st, display);
    for (auto _ : state) {
        zem::Pattern pattern = zem::MakePattern(st);
        benchmark::DoNotOptimize(pattern);
    }
}
BENCHMARK(BM_WholePattern)->Unit(benchmark::kMillisecond);

zem::CalcState Calculated(const char* S, const char* Dv, const char* Dn, const char* H, const char* Alfa,
                          const char* E) {
    zem::CalcState st;
    zem::ReadInputs(st, zem::InputTexts{S, Dv, Dn, H, Alfa, E});
    zem::NoDisplay display;
    zem::OpredTipaRazv(st, display);
    return st;
}

// The 5 m piece in plates on 1500 x 3000 sheets with a 10 mm lap at the start of every joint,
// the division chosen by cost, seams and all: what the window's layout dialog computes at each
// typed value while no division is given.
void BM_FiveMetrePiecePlates(benchmark::State& state) {
    const zem::CalcState st = Calculated("5", "2500", "6000", "2000", "25", "500");
    zem::FabricationSettings settings;
    settings.allowanceJointStart = 10;
    settings.sheet = zem::StockSheet{1500, 3000};
    for (auto _ : state) {
        zem::Pattern pattern = zem::MakePattern(st, settings);
        benchmark::DoNotOptimize(pattern);
    }
}
BENCHMARK(BM_FiveMetrePiecePlates)->Unit(benchmark::kMillisecond);

// The roll check of that development.
void BM_RollCheck(benchmark::State& state) {
    zem::CalcState st = DefaultInputs();
    zem::NoDisplay display;
    zem::OpredTipaRazv(st, display);
    const zem::PieceCircles piece(st);
    const zem::FlatStrip strip = zem::DevelopableStrip(piece, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        zem::RollCheck roll = zem::RollBack(piece, strip);
        benchmark::DoNotOptimize(roll);
    }
}
BENCHMARK(BM_RollCheck)->Arg(108)->Arg(1440);

}  // namespace

#include "pattern/nesting.h"
#include "pattern/division_choice.h"

namespace {

// Nesting the plates of a piece on its stock sheets, the division chosen for fit (10 mm lap,
// 10 mm from the sheet edges, 5 mm between plates). Counters: the sheets by area (the lower
// bound), one plate to a sheet, and the sheets the nesting takes.
void BM_Nesting(benchmark::State& state, zem::CalcState st, zem::StockSheet sheet) {
    zem::FabricationSettings settings;
    settings.allowanceJointStart = 10;
    settings.sheet = sheet;
    const zem::Fabrication fabrication =
        zem::MakeFabrication(st, zem::PlateDeveloper(st), zem::DevelopPattern(st).N / 2, settings);
    double area = 0;
    for (const zem::CutPlate& plate : fabrication.plates) area += plate.area;
    zem::Nesting nesting;
    for (auto _ : state) {
        nesting = zem::NestPlates(fabrication, zem::DefaultPlateGap(settings.kerf));
        benchmark::DoNotOptimize(nesting);
    }
    state.counters["byArea"] = zem::SheetsByArea(area, sheet, settings.sheetGap);
    state.counters["onePerSheet"] = static_cast<double>(fabrication.plates.size());
    state.counters["nested"] = nesting.sheets;
}
// One division of the 5 m piece built with its fit on the sheet, nothing nested: 10 around in
// 3 strakes, staggered, the seams at 550 and 1500 mm along the line 6-A6. What each step of a
// search over the strake seams pays before any nesting.
void BM_OneDivision(benchmark::State& state) {
    const zem::CalcState st = Calculated("5", "2500", "6000", "2000", "25", "500");
    zem::FabricationSettings settings;
    settings.allowanceJointStart = 10;
    settings.sheet = zem::StockSheet{1500, 3000};
    settings.joints = 10;
    settings.strakeHeightsMm = {550, 1500};
    const zem::LineDeveloper develop = zem::PlateDeveloper(st);
    const int halfCount = zem::DevelopPattern(st).N / 2;
    for (auto _ : state) {
        zem::Fabrication f = zem::MakeFabrication(st, develop, halfCount, settings);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_OneDivision)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Nesting, FiveMetre1500x3000, Calculated("5", "2500", "6000", "2000", "25", "500"),
                  zem::StockSheet{1500, 3000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Nesting, S3on1000x2000, Calculated("3", "1000", "2000", "800", "25", "100"),
                  zem::StockSheet{1000, 2000})
    ->Unit(benchmark::kMillisecond);

// The division chosen by cost: every division that fits is nested (but those that cannot be
// among the three cheapest even on the sheets their area needs), the cheapest kept.
void BM_DivisionForSteel(benchmark::State& state, zem::CalcState st, zem::StockSheet sheet) {
    zem::FabricationSettings settings;
    settings.allowanceJointStart = 10;
    settings.sheet = sheet;
    const zem::LineDeveloper develop = zem::PlateDeveloper(st);
    const int halfCount = zem::DevelopPattern(st).N / 2;
    zem::NestedFabrication chosen;
    for (auto _ : state) {
        chosen = zem::ChooseDivision(st, develop, halfCount, settings, zem::DefaultPlateGap(settings.kerf));
        benchmark::DoNotOptimize(chosen);
    }
    state.counters["joints"] = chosen.fabrication.division.joints;
    state.counters["strakes"] = chosen.fabrication.division.strakes;
    state.counters["nested"] = chosen.nesting.sheets;
    state.counters["divisionsNested"] = chosen.divisionsNested;
    if (!chosen.candidates.empty()) state.counters["cost"] = chosen.candidates.front().cost;
}
BENCHMARK_CAPTURE(BM_DivisionForSteel, FiveMetre1500x3000, Calculated("5", "2500", "6000", "2000", "25", "500"),
                  zem::StockSheet{1500, 3000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_DivisionForSteel, S3on1000x2000, Calculated("3", "1000", "2000", "800", "25", "100"),
                  zem::StockSheet{1000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_DivisionForSteel, FourMetre1500x3000, Calculated("4", "2000", "4000", "1500", "20", "300"),
                  zem::StockSheet{1500, 3000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_DivisionForSteel, Steep1500x3000, Calculated("3", "1000", "2000", "1000", "90", "200"),
                  zem::StockSheet{1500, 3000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The choice over a sweep of pieces, steep, flat, offset, small and 0.5 to 6 m, each on the four
// standard sheets: the slowest of these is the figure the choice is held to. The two slender
// steep pieces took 20 s and over a minute before each plate's hull was found once.
struct SweepPiece {
    const char* name;
    const char* S;
    const char* Dv;
    const char* Dn;
    const char* H;
    const char* Alfa;
    const char* E;
};
const SweepPiece kSweep[] = {
    {"Default", "0.5", "200", "400", "300", "15", "20"},
    {"SlenderSteepH3000", "0.5", "200", "400", "3000", "90", "200"},
    {"SlenderSteepH4257", "0.5", "200", "400", "4257", "90", "200"},
    {"Duct", "1", "300", "500", "400", "30", "50"},
    {"Upright", "2", "250", "500", "500", "0", "0"},
    {"Medium", "3", "1000", "2000", "800", "25", "100"},
    {"Steep", "3", "1000", "2000", "1000", "90", "200"},
    {"Flat", "3", "1500", "2000", "300", "5", "0"},
    {"FourMetre", "4", "2000", "4000", "1500", "20", "300"},
    {"TallOffset", "4", "1000", "3000", "2500", "45", "400"},
    {"FiveMetre", "5", "2500", "6000", "2000", "25", "500"},
    {"FlatOffsetSixMetre", "5", "3000", "6000", "500", "10", "800"},
    {"SixMetre", "6", "4000", "6000", "1000", "30", "0"},
    {"TallSteepOffset", "2", "1500", "3000", "3000", "60", "500"},
};
const bool kSweepRegistered = [] {
    for (const SweepPiece& piece : kSweep) {
        for (const zem::StockSheet sheet : zem::StandardSheets()) {
            const std::string name = std::string("BM_DivisionSweep/") + piece.name + "/" +
                                     std::to_string(static_cast<int>(sheet.width)) + "x" +
                                     std::to_string(static_cast<int>(sheet.height));
            benchmark::RegisterBenchmark(name.c_str(), [piece, sheet](benchmark::State& state) {
                BM_DivisionForSteel(state, Calculated(piece.S, piece.Dv, piece.Dn, piece.H, piece.Alfa, piece.E), sheet);
            })->Unit(benchmark::kMillisecond)->Iterations(1);
        }
    }
    return true;
}();

// The whole pattern as vokrazv and the layout dialog make it with a sheet and no division:
// the division chosen for the steel, its plates placed on their sheets, the cut list.
void BM_NestedPattern(benchmark::State& state, zem::CalcState st, zem::StockSheet sheet) {
    zem::FabricationSettings settings;
    settings.allowanceJointStart = 10;
    settings.sheet = sheet;
    zem::Pattern pattern;
    for (auto _ : state) {
        pattern = zem::MakePattern(st, settings);
        benchmark::DoNotOptimize(pattern);
    }
    state.counters["joints"] = pattern.division.joints;
    state.counters["strakes"] = pattern.division.strakes;
    state.counters["nested"] = pattern.nesting->cutList.sheets;
    state.counters["byArea"] = pattern.nesting->cutList.sheetsByArea;
    state.counters["steelUse"] = pattern.nesting->cutList.steelUse;
}
// The whole pattern with its division given, as the layout dialog makes it at every change of
// a box once the user has taken a division: the chosen ones of the pieces above.
void BM_GivenDivisionPattern(benchmark::State& state, zem::CalcState st, zem::StockSheet sheet, int joints,
                             int strakes, std::vector<double> seams) {
    zem::FabricationSettings settings;
    settings.allowanceJointStart = 10;
    settings.sheet = sheet;
    settings.joints = joints;
    settings.strakes = strakes;
    settings.strakeHeightsMm = seams;
    zem::Pattern pattern;
    for (auto _ : state) {
        pattern = zem::MakePattern(st, settings);
        benchmark::DoNotOptimize(pattern);
    }
    state.counters["nested"] = pattern.nesting->cutList.sheets;
}
BENCHMARK_CAPTURE(BM_GivenDivisionPattern, FiveMetre10x3, Calculated("5", "2500", "6000", "2000", "25", "500"),
                  zem::StockSheet{1500, 3000}, 10, 3, std::vector<double>{550, 1486})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GivenDivisionPattern, S3in5x2, Calculated("3", "1000", "2000", "800", "25", "100"),
                  zem::StockSheet{1000, 2000}, 5, 2, std::vector<double>{})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_NestedPattern, FiveMetre1500x3000, Calculated("5", "2500", "6000", "2000", "25", "500"),
                  zem::StockSheet{1500, 3000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_NestedPattern, S3on1000x2000, Calculated("3", "1000", "2000", "800", "25", "100"),
                  zem::StockSheet{1000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// An order of pieces alike, as `vokrazv --quantity N` makes it: every piece's plates nested on
// shared sheets; with no division given (joints 0), the division chosen for the whole order.
void BM_Order(benchmark::State& state, zem::CalcState st, zem::StockSheet sheet, int quantity, int joints,
              int strakes) {
    zem::FabricationSettings settings;
    settings.sheet = sheet;
    settings.quantity = quantity;
    if (joints > 0) {
        settings.joints = joints;
        settings.strakes = strakes;
    }
    zem::Pattern pattern;
    for (auto _ : state) {
        pattern = zem::MakePattern(st, settings);
        benchmark::DoNotOptimize(pattern);
    }
    state.counters["plates"] = static_cast<double>(pattern.plates.size());
    state.counters["nested"] = pattern.nesting->cutList.sheets;
    state.counters["byArea"] = pattern.nesting->cutList.sheetsByArea;
    state.counters["steelUse"] = pattern.nesting->cutList.steelUse;
}
// The duct fitting of 0.15 m2: twelve on one 1250 x 2500 sheet, twenty on two.
BENCHMARK_CAPTURE(BM_Order, Duct12on1250x2500, Calculated("1", "150", "250", "200", "30", "20"),
                  zem::StockSheet{1250, 2500}, 12, 0, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Order, Duct20on1250x2500, Calculated("1", "150", "250", "200", "30", "20"),
                  zem::StockSheet{1250, 2500}, 20, 0, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Order, FiveMetreTwiceOn1500x3000, Calculated("5", "2500", "6000", "2000", "25", "500"),
                  zem::StockSheet{1500, 3000}, 2, 0, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// 200 plates: ten 3 m pieces in 5 x 4 plates, the division given, and chosen.
BENCHMARK_CAPTURE(BM_Order, S3TenTimes5x4On1500x3000, Calculated("3", "1000", "2000", "800", "25", "100"),
                  zem::StockSheet{1500, 3000}, 10, 5, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Order, S3TenTimesChosenOn1500x3000, Calculated("3", "1000", "2000", "800", "25", "100"),
                  zem::StockSheet{1500, 3000}, 10, 0, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// An order of two kinds of piece on the stock on hand, then bought sheets: the 3 m piece x 3
// with the window's default piece (made at the same 3 mm: one thickness to a sheet) x 10, on
// 1000 x 2000 and 1250 x 2500 sheets, two of each in stock, 1250 x 2500 bought. Each line's
// division is its own choice.
void BM_OrderOnStock(benchmark::State& state) {
    std::vector<zem::OrderPiece> pieces(2);
    pieces[0].line = 1;
    pieces[0].state = Calculated("3", "1000", "2000", "800", "25", "100");
    pieces[0].settings.quantity = 3;
    pieces[1].line = 2;
    pieces[1].state = Calculated("3", "200", "400", "300", "15", "20");
    pieces[1].settings.quantity = 10;
    zem::FabricationSettings order;
    order.sheet = zem::StockSheet{1250, 2500};
    order.stock = {{{1000, 2000}, 2}, {{1250, 2500}, 2}};
    zem::Pattern pattern;
    for (auto _ : state) {
        pattern = zem::MakeOrder(pieces, order);
        benchmark::DoNotOptimize(pattern);
    }
    const zem::CutList& c = pattern.nesting->cutList;
    state.counters["plates"] = static_cast<double>(pattern.plates.size());
    state.counters["nested"] = c.sheets;
    state.counters["fromStock"] = c.fromStock;
    state.counters["byArea"] = zem::SheetsByArea(c.plateArea, {1250, 2500}, order.sheetGap);
    state.counters["steelUse"] = c.steelUse;
}
BENCHMARK(BM_OrderOnStock)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
