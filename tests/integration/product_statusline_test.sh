#!/bin/bash
# pimsel --statusline: the limits file in the shape the pet reads, private and replaced whole;
# an update without rate limits leaves it alone; the status text is one line.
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
[[ "$(cat "$WORK/out")" == "Opus · 5h 42% · 7d 92%" ]] || fail "status text: $(cat "$WORK/out")"
[[ "$(cat "$limits")" == '{"five_hour":{"resets_at":1767225600,"used":42.0},"seven_day":{"resets_at":1767776400,"used":91.5}}' ]] ||
  fail "limits file: $(cat "$limits")"
[[ "$(stat -c %a "$limits")" == 600 ]] || fail "the limits file is not private"
cp "$limits" "$WORK/kept.json"

for other in '{"model":{"display_name":"Opus"}}' '{"rate_limits":{}}' 'not json' ''; do
  status_line "$other"
  cmp -s "$limits" "$WORK/kept.json" || fail "'$other' changed the limits file"
done
[[ -z "$(find "$HOME/.claude" -mindepth 1 -name '.*')" ]] || fail "a temporary file was left behind"
echo "statusline: ok"
