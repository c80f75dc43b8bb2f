#!/bin/bash
# The program configures without googletest and Google Benchmark: the tests and benchmarks are
# left out, the program and its install rules stay; asking for the tests then fails plainly.
# Usage: packaging_configure_test.sh SOURCE_DIR
set -euo pipefail
SOURCE=$1
WORK="$(mktemp -d /tmp/pimsel-configure-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
without=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

cmake -S "$SOURCE" -B "$WORK/build" -G Ninja "${without[@]}" >"$WORK/log" 2>&1 ||
  fail "configure without the test libraries: $(cat "$WORK/log")"
grep -q 'building without the tests' "$WORK/log" || fail "no word that the tests are left out"
targets="$(ninja -C "$WORK/build" -t targets all)"
grep -q '^pimsel:' <<<"$targets" || fail "no program target"
grep -q '^install:' <<<"$targets" || fail "no install target"
if grep -qE '^[a-z_]+_(tests|bench):' <<<"$targets"; then
  fail "test or benchmark targets without their libraries: $(grep -E '_(tests|bench):' <<<"$targets")"
fi

if cmake -S "$SOURCE" -B "$WORK/asked" -G Ninja "${without[@]}" -DPIMSEL_BUILD_TESTS=ON \
  >"$WORK/asked.log" 2>&1; then
  fail "asking for the tests without googletest configured anyway"
fi
grep -q 'GTest' "$WORK/asked.log" || fail "the failure does not name googletest: $(cat "$WORK/asked.log")"
echo "configure: ok"
