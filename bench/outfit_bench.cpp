// Costs of dressing frames: the cached path runs for every frame shown, the first dressing
// once per source image and outfit.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/FigureRenderer.h"
#include "render/Outfit.h"

namespace pimsel {
namespace {

const Look fullOutfit{Hat::party, true, 3};

void dressCached(benchmark::State& state) {
  clearDressCache();
  const ImageRef frame = draw(Pose{});
  dress(frame, fullOutfit);
  for (auto _ : state)
    benchmark::DoNotOptimize(dress(frame, fullOutfit));
  clearDressCache();
}
BENCHMARK(dressCached);

// Fresh source images, so every call finds the head, tints and composites.
void dressFirstTime(benchmark::State& state, Look look) {
  constexpr std::size_t batch = 1000;
  std::vector<ImageRef> frames;
  std::size_t next = batch;
  for (auto _ : state) {
    if (next == batch) {
      state.PauseTiming();
      clearDressCache();
      frames.clear();
      for (std::size_t i = 0; i < batch; ++i) {
        Pose pose;
        pose.step = int(i % 3);
        frames.push_back(draw(pose));
      }
      next = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(dress(frames[next++], look));
  }
  clearDressCache();
}
BENCHMARK_CAPTURE(dressFirstTime, hatPhonesAndTint, fullOutfit);
BENCHMARK_CAPTURE(dressFirstTime, hatOnly, Look{Hat::nightcap});

void findHeadOnly(benchmark::State& state) {
  const ImageRef frame = draw(Pose{});
  for (auto _ : state)
    benchmark::DoNotOptimize(findHead(frame));
}
BENCHMARK(findHeadOnly);

void reddenedOnly(benchmark::State& state) {
  const ImageRef frame = draw(Pose{});
  for (auto _ : state)
    benchmark::DoNotOptimize(reddened(frame, 3));
}
BENCHMARK(reddenedOnly);

}  // namespace
}  // namespace pimsel
