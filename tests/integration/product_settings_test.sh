#!/bin/bash
# pimsel --install-hooks / --uninstall-hooks on a settings file that already has other
# settings and hooks: installed twice it holds each hook once, uninstalled it is the same JSON
# as before; a broken file is refused and left as it was.
# Usage: product_settings_test.sh PIMSEL
set -euo pipefail
PIMSEL=$1
WORK="$(mktemp -d /tmp/pimsel-settings-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
export HOME="$WORK/home"
mkdir -p "$HOME/.claude"
settings="$HOME/.claude/settings.json"
program="$(readlink -f "$PIMSEL")"
PY=/usr/bin/python3

cat >"$settings" <<'JSON'
{
  "model": "opus",
  "env": {"FOO": "bär"},
  "hooks": {
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "audit.sh"}]}],
    "Stop": [{"hooks": [{"type": "command", "command": "notify-send done", "timeout": 3}]}]
  },
  "statusLine": {"type": "command", "command": "status.sh"}
}
JSON
cp "$settings" "$WORK/original.json"
chmod 640 "$settings"

"$PIMSEL" --install-hooks >"$WORK/out" || fail "install failed: $(cat "$WORK/out")"
cp "$settings" "$WORK/once.json"
cmp -s "$HOME/.claude/settings.json.pimsel-backup" "$WORK/original.json" ||
  fail "the backup is not the original file"
[[ "$(stat -c %a "$settings")" == 640 ]] || fail "the settings' mode changed"
"$PIMSEL" --install-hooks >"$WORK/out" || fail "second install failed"
cmp -s "$settings" "$WORK/once.json" || fail "a second install changed the file"
grep -q "already" "$WORK/out" || fail "a second install did not say so: $(cat "$WORK/out")"

$PY - "$WORK/original.json" "$settings" "'$program' --hook" <<'PY' || fail "installed hooks are wrong"
import json, sys
before, after, ours = (json.load(open(sys.argv[1])), json.load(open(sys.argv[2])), sys.argv[3])
assert list(after) == list(before), list(after)
for key in ("model", "env", "statusLine"):
    assert after[key] == before[key], key
hooks = after["hooks"]
expected = {"UserPromptSubmit", "PreToolUse", "PostToolUse", "PostToolUseFailure",
            "PermissionRequest", "SubagentStop", "Notification", "Stop", "StopFailure",
            "SessionEnd"}
mine = [(event, group.get("matcher"), hook) for event, groups in hooks.items()
        for group in groups for hook in group["hooks"] if hook["command"] == ours]
assert sorted(e for e, _, _ in mine) == sorted(expected), mine
assert all(h == {"type": "command", "command": ours, "timeout": 5, "async": True}
           for _, _, h in mine), mine
assert hooks["PreToolUse"][0] == before["hooks"]["PreToolUse"][0]
assert hooks["Stop"][0] == before["hooks"]["Stop"][0]
assert dict((e, m) for e, m, _ in mine)["PostToolUse"] is None  # every tool's end counts
PY

"$PIMSEL" --uninstall-hooks >"$WORK/out" || fail "uninstall failed"
$PY -c 'import json,sys; a,b=(json.load(open(p)) for p in sys.argv[1:]); sys.exit(a != b)' \
  "$WORK/original.json" "$settings" || fail "uninstall did not give back the original JSON"
"$PIMSEL" --uninstall-hooks >"$WORK/out" || fail "second uninstall failed"
grep -q "none" "$WORK/out" || fail "a second uninstall did not say so: $(cat "$WORK/out")"

# A broken file is refused with a reason and stays byte for byte as it was.
printf '{"model": "opus",\n  "hooks": {' >"$settings"
cp "$settings" "$WORK/broken.json"
rm -f "$HOME/.claude/settings.json.pimsel-backup"
for mode in --install-hooks --uninstall-hooks; do
  status=0
  "$PIMSEL" $mode >/dev/null 2>"$WORK/err" || status=$?
  [[ $status -ne 0 ]] || fail "$mode accepted a broken file"
  grep -q "not valid JSON" "$WORK/err" || fail "$mode gave no reason: $(cat "$WORK/err")"
  cmp -s "$settings" "$WORK/broken.json" || fail "$mode changed a broken file"
done
[[ -z "$(ls -A "$HOME/.claude" | grep -vx settings.json)" ]] || fail "files appeared: $(ls -A "$HOME/.claude")"

# No settings yet: the file and its folder are made, private.
rm -rf "$HOME/.claude"
"$PIMSEL" --install-hooks >/dev/null || fail "install without settings failed"
[[ "$(stat -c %a "$HOME/.claude/settings.json")" == 600 ]] || fail "new settings are not private"
"$PIMSEL" --uninstall-hooks >/dev/null
[[ "$($PY -c 'import json,sys; print(json.load(open(sys.argv[1])))' "$settings")" == "{}" ]] ||
  fail "uninstall left: $(cat "$settings")"
echo "settings: ok"
