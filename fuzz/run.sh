#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while.
#   fuzz/run.sh [seconds per target, default 10] [target ...]
# Needs clang and libclang-rt-14-dev. The build goes to $PIMSEL_FUZZ_BUILD (default
# build-fuzz in the source tree); what each run learns is kept in its corpus folder there,
# and an input that breaks a target is written as crash-* in the current folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${PIMSEL_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-10}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_limits_file fuzz_limit_hit_note fuzz_month_day fuzz_birthday_notes
           fuzz_terminal_input fuzz_hook_input fuzz_statusline fuzz_hook_settings)
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DPIMSEL_FUZZ=ON \
  -DPIMSEL_BUILD_TESTS=OFF -DPIMSEL_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >/dev/null
cmake --build "$build" --target "${targets[@]}" -j2

status=0
for target in "${targets[@]}"; do
  seeds="$here/corpus/${target#fuzz_}"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target, $seconds s"
  # Inputs up to 64 KiB reach deep nesting and long runs of digits; one input taking more
  # than 5 s counts as a hang.
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=5 \
      -print_final_stats=1 "$corpus" "$seeds"; then
    status=1
  fi
done
exit $status
