#!/usr/bin/env bash
# `pimsel --render` as a user runs it: a PNG 4080 px wide whatever the outfit flags, a height
# made of whole rows of 172.5 px rounded up, nothing on the terminal, no log, no socket opened
# (so neither a window nor a bus), and on any failure one line on stderr, a non-zero status
# and no partial file, even when the process is killed while writing.
#   contact_sheet_test.sh PATH/TO/pimsel
set -euo pipefail

pimsel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The big-endian 32-bit number at byte offset $2 of file $1.
u32() {
  od -An -tu1 -j"$2" -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'
}

# Lists the folder's entries on one line, for comparing what a run left behind.
listing() {
  find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' '
}

export XDG_STATE_HOME=$work/state
export HOME=$work/home
mkdir -p "$HOME"

for flags in "" "--night --birthday" "--music --lowbattery" "--birthday --night --music"; do
  out=$work/out
  rm -rf "$out" && mkdir "$out"
  # shellcheck disable=SC2086 # the flags are separate words
  "$pimsel" --render "$out/sheet.png" $flags >"$work/stdout" 2>"$work/stderr" ||
    fail "--render $flags exited with $?: $(cat "$work/stderr")"
  [[ ! -s $work/stdout && ! -s $work/stderr ]] || fail "--render $flags printed something"
  [[ $(listing "$out") == "sheet.png " ]] || fail "--render $flags left: $(listing "$out")"
  [[ $(od -An -tx1 -N8 "$out/sheet.png" | tr -d ' ') == 89504e470d0a1a0a ]] ||
    fail "--render $flags wrote no PNG"
  width=$(u32 "$out/sheet.png" 16)
  height=$(u32 "$out/sheet.png" 20)
  [[ $width == 4080 ]] || fail "--render $flags: width $width"
  # R rows of 172.5 px rounded up: 345 px per two rows, plus 173 for an odd last row.
  ((height > 0 && (height % 345 == 0 || height % 345 == 173))) ||
    fail "--render $flags: height $height is not a whole number of rows rounded up"
done
[[ ! -e $XDG_STATE_HOME ]] || fail "--render wrote a log"

# A pipe takes the sheet as it is drawn, and stays a pipe.
mkfifo "$work/pipe"
cat "$work/pipe" >"$work/piped.png" &
"$pimsel" --render "$work/pipe" --night || { kill $! 2>/dev/null; fail "--render into a pipe failed"; }
wait $!
[[ -p $work/pipe ]] || fail "the pipe was replaced"
[[ $(u32 "$work/piped.png" 16) == 4080 ]] || fail "no sheet came through the pipe"

# No socket at all: the sheet never talks to an X server or a bus.
if command -v strace >/dev/null; then
  # The leak checker of a sanitized build cannot run under ptrace.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -f -qq -e trace=socket,connect -o "$work/trace" \
    "$pimsel" --render "$work/traced.png" >/dev/null 2>&1 || fail "--render under strace failed"
  if grep -E 'socket\(|connect\(' "$work/trace" >/dev/null; then
    fail "--render opened a socket: $(head -n 3 "$work/trace")"
  fi
else
  echo "note: strace is not installed; the no-socket check is skipped"
fi

# A path that cannot be written: one line on stderr, non-zero status, nothing left.
target=$work/fails
mkdir "$target" "$target/taken"
for path in "$target/missing/sheet.png" "$target/taken"; do
  status=0
  "$pimsel" --render "$path" >"$work/stdout" 2>"$work/stderr" || status=$?
  ((status != 0)) || fail "--render $path succeeded"
  [[ $(wc -l <"$work/stderr") == 1 ]] || fail "--render $path: stderr was: $(cat "$work/stderr")"
  grep -qF "$path" "$work/stderr" || fail "--render $path: the message names no path"
  [[ $(listing "$target") == "taken " && -z $(listing "$target/taken") ]] ||
    fail "--render $path left: $(listing "$target")"
done

# Out of room half way (a file size limit): the old file stays as it was and nothing else
# appears, whether the write fails with an error or the process is killed by the limit.
room=$work/room
mkdir "$room"
echo "old sheet" >"$room/sheet.png"
status=0
(
  trap '' XFSZ
  ulimit -f 64
  exec "$pimsel" --render "$room/sheet.png"
) >"$work/stdout" 2>"$work/stderr" || status=$?
((status != 0)) || fail "a write past the size limit succeeded"
[[ $(wc -l <"$work/stderr") == 1 ]] || fail "size limit: stderr was: $(cat "$work/stderr")"
grep -qF "File too large" "$work/stderr" || fail "size limit: the message hides the cause"
status=0
# The braces keep the shell's own report of the killed job off the output.
{
  bash -c 'ulimit -f 64 && exec "$0" --render "$1"' "$pimsel" "$room/sheet.png" >/dev/null 2>&1 ||
    status=$?
} 2>/dev/null
((status > 128)) || fail "the size limit did not kill the process (status $status)"
[[ $(listing "$room") == "sheet.png " ]] || fail "a failed write left: $(listing "$room")"
[[ $(cat "$room/sheet.png") == "old sheet" ]] || fail "a failed write touched the old file"

echo "contact sheet: all checks passed"
