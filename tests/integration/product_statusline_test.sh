#!/bin/bash
# pimsel --statusline: the limits file in the shape the pet reads, private and replaced whole,
# and only when a value changed; an update without rate limits leaves it alone; a link planted
# at its path is replaced, never written through; the status text is one line; a chained user
# command gets the same input and prints the line instead.
# Usage: product_statusline_test.sh PIMSEL
set -euo pipefail
PIMSEL=$1
WORK="$(mktemp -d /tmp/pimsel-statusline-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
export HOME="$WORK/home"
mkdir -p "$HOME"
limits="$HOME/.claude/pimsel-limits.json"

status_line() {
  "$PIMSEL" --statusline <<<"$1" >"$WORK/out" 2>"$WORK/err" || fail "--statusline exited with $?"
  [[ $(wc -l <"$WORK/out") -eq 1 ]] || fail "not one line: $(cat "$WORK/out")"
}

update='{"session_id":"abc","model":{"id":"claude-opus","display_name":"Opus"},"workspace":{"current_dir":"/tmp"},"rate_limits":{"five_hour":{"used_percentage":42,"resets_at":1767225600},"seven_day":{"used_percentage":91.5,"resets_at":"2026-01-07T10:00:00+01:00"}}}'
status_line "$update"
[[ "$(cat "$WORK/out")" == "Opus · 5h 42% · 7d 91.5%" ]] || fail "status text: $(cat "$WORK/out")"
[[ "$(cat "$limits")" == '{"five_hour":{"resets_at":1767225600,"used":42.0},"seven_day":{"resets_at":1767776400,"used":91.5}}' ]] ||
  fail "limits file: $(cat "$limits")"
[[ "$(stat -c %a "$limits")" == 600 ]] || fail "the limits file is not private"
cp "$limits" "$WORK/kept.json"

for other in '{"model":{"display_name":"Opus"}}' '{"rate_limits":{}}' 'not json' ''; do
  status_line "$other"
  cmp -s "$limits" "$WORK/kept.json" || fail "'$other' changed the limits file"
done

# The same values again: the file is not rewritten (a rewrite is a new file, a new inode).
inode=$(stat -c %i "$limits")
status_line "$update"
[[ $(stat -c %i "$limits") == "$inode" ]] || fail "the same values rewrote the limits file"
status_line "${update/\"used_percentage\":42/\"used_percentage\":43}"
grep -q '"used":43.0' "$limits" || fail "a changed value was not kept: $(cat "$limits")"

# A link planted at the file's path is replaced; what it pointed to stays as it was.
echo 'export PATH=$HOME/bin:$PATH' >"$HOME/.bashrc"
cp "$HOME/.bashrc" "$WORK/bashrc"
ln -sf "$HOME/.bashrc" "$limits"
status_line "$update"
cmp -s "$HOME/.bashrc" "$WORK/bashrc" || fail "--statusline wrote through a planted link"
[[ -f "$limits" && ! -L "$limits" && "$(stat -c %a "$limits")" == 600 ]] || fail "the planted link stayed"

# Chained: the user's command reads the same input and its line and status are the tool's.
"$PIMSEL" --statusline 'printf "%s|" "$(cat)"; echo mine; exit 3' <<<"$update" >"$WORK/out" || status=$?
[[ "$(cat "$WORK/out")" == "$update|mine" && ${status:-0} -eq 3 ]] ||
  fail "chained: status ${status:-0}, $(cat "$WORK/out")"
"$PIMSEL" --statusline 'echo "got $(wc -c) bytes"' <<<"not json" >"$WORK/out" 2>/dev/null
[[ "$(cat "$WORK/out")" == "got 9 bytes" ]] || fail "chained broken input: $(cat "$WORK/out")"

# Control characters, C1 included, never reach the terminal; a huge share is not negative.
status_line '{"model":{"display_name":"A\u009b2J\u001b[1mB"},"rate_limits":{"five_hour":{"used_percentage":1e300,"resets_at":1}}}'
[[ "$(cat "$WORK/out")" == "A2J[1mB · 5h 100%" ]] || fail "status text: $(cat "$WORK/out" | od -c | head -3)"
[[ -z "$(find "$HOME/.claude" -mindepth 1 -name '.*')" ]] || fail "a temporary file was left behind"
echo "statusline: ok"
