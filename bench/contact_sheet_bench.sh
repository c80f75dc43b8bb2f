#!/bin/bash
# Times `pimsel --render` against ImageMagick writing a blank PNG of the same size, side by
# side, and reports the median elapsed time and peak resident memory of each.
#
#   bench/contact_sheet_bench.sh [PIMSEL] [RUNS]
#
# PIMSEL defaults to build/pimsel in the repository, RUNS to 7. Set CONVERT to choose the
# ImageMagick program; by default Debian's /usr/bin/convert, so that a wrapper earlier on PATH
# does not skew the timing. Needs GNU time (/usr/bin/time) and ImageMagick.
# Budget: no slower than ImageMagick, and at most 64 MB resident. Exits 1 when over budget.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
pimsel=${1:-$here/build/pimsel}
runs=${2:-7}
if [[ -z ${CONVERT:-} ]]; then
  if [[ -x /usr/bin/convert ]]; then CONVERT=/usr/bin/convert; else CONVERT=convert; fi
fi
budget_kb=$((64 * 1024))

for tool in /usr/bin/time "$pimsel" "$CONVERT"; do
  if ! command -v "$tool" >/dev/null; then
    echo "contact_sheet_bench: $tool is missing" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The height of the sheet the program draws, read from the PNG header (big-endian, byte 20).
"$pimsel" --render "$work/sheet.png"
height=$(od -An -tu1 -j20 -N4 "$work/sheet.png" |
  awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
width=$(od -An -tu1 -j16 -N4 "$work/sheet.png" |
  awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')

# Runs "$@" once under GNU time; appends "seconds kilobytes" to the file named first.
measure() {
  local out=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/one" "$@" >/dev/null
  cat "$work/one" >>"$out"
}

# Alternating the two programs spreads any change in the machine's load over both.
for ((i = 0; i < runs; i++)); do
  measure "$work/pimsel.txt" "$pimsel" --render "$work/sheet.png"
  measure "$work/convert.txt" "$CONVERT" -size "${width}x${height}" 'xc:gray(8%)' "$work/blank.png"
done

median() {  # column $2 of file $1
  sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

p_time=$(median "$work/pimsel.txt" 1)
p_rss=$(median "$work/pimsel.txt" 2)
c_time=$(median "$work/convert.txt" 1)
c_rss=$(median "$work/convert.txt" 2)
p_max=$(sort -g -k2,2 "$work/pimsel.txt" | tail -n1 | awk '{ print $2 }')

echo "contact sheet ${width} x ${height} px, $runs runs each, medians"
printf '%-28s %10s %14s\n' "program" "elapsed s" "peak RSS MB"
printf '%-28s %10s %14.1f\n' "pimsel --render" "$p_time" "$(awk -v k="$p_rss" 'BEGIN { print k / 1024 }')"
printf '%-28s %10s %14.1f\n' "ImageMagick blank PNG" "$c_time" "$(awk -v k="$c_rss" 'BEGIN { print k / 1024 }')"

verdict=0
if awk -v p="$p_time" -v c="$c_time" 'BEGIN { exit !(p > c) }'; then
  echo "OVER BUDGET: slower than ImageMagick"
  verdict=1
fi
if ((p_max > budget_kb)); then
  echo "OVER BUDGET: peak RSS $((p_max / 1024)) MB in one run, budget 64 MB"
  verdict=1
fi
((verdict == 0)) && echo "within budget"
exit "$verdict"
