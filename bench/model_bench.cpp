// Timings of the 3D check model of the 5 m piece in 7 x 4 plates: its solids meshed (what the
// STL and the window's view take) and its STEP file.
#include <benchmark/benchmark.h>

#include "calc/calculation.h"
#include "calc/inputs.h"
#include "model/solid_model.h"
#include "pattern/pattern.h"

namespace {

// The 5 m piece on 1500 x 3000 sheets with a 10 mm lap at the start of every joint: 7 around
// x 4 high, 28 plates.
zem::Pattern FiveMetrePlates() {
    zem::CalcState st;
    zem::ReadInputs(st, zem::InputTexts{"5", "2500", "6000", "2000", "25", "500"});
    zem::NoDisplay display;
    zem::OpredTipaRazv(st, display);
    zem::FabricationSettings settings;
    settings.joints = 7;
    settings.strakes = 4;
    settings.allowanceJointStart = 10;
    settings.sheet = zem::StockSheet{1500, 3000};
    return zem::MakePattern(st, settings);
}

void BM_FiveMetreModelMesh(benchmark::State& state) {
    const zem::Pattern pattern = FiveMetrePlates();
    std::size_t triangles = 0;
    for (auto _ : state) {
        const std::vector<zem::PlateMesh> meshes = zem::MeshOf(pattern);
        triangles = 0;
        for (const zem::PlateMesh& mesh : meshes) triangles += mesh.triangles.size();
        benchmark::DoNotOptimize(meshes);
    }
    state.counters["plates"] = static_cast<double>(pattern.plates.size());
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_FiveMetreModelMesh)->Unit(benchmark::kMillisecond);

void BM_FiveMetreModelStep(benchmark::State& state) {
    const zem::Pattern pattern = FiveMetrePlates();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string step = zem::StepBytes(pattern);
        bytes = step.size();
        benchmark::DoNotOptimize(step);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FiveMetreModelStep)->Unit(benchmark::kMillisecond);

}  // namespace
