#include <benchmark/benchmark.h>

#include "clips/ClipLibrary.h"

namespace pimsel {
namespace {

// Start-up draws every constant image and clip once, before the first frame is shown.
void BM_BuildClipLibrary(benchmark::State& state) {
  for (auto _ : state) {
    ClipLibrary library = buildClipLibrary();
    benchmark::DoNotOptimize(library);
  }
}
BENCHMARK(BM_BuildClipLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pimsel
