#!/bin/bash
# pimsel --install-hooks / --uninstall-hooks on a settings file that already has other
# settings and hooks: installed twice it holds each hook once, uninstalled it is the same JSON
# as before, the user's status line included; a file that is unfit in any way is refused in one
# line and left as it was, with nothing else appearing.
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
  "statusLine": {"type": "command", "command": "printf 'mine: %s' \"$(cat | wc -c)\"", "padding": 0}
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
for key in ("model", "env"):
    assert after[key] == before[key], key
line = after["statusLine"]
assert line["command"] == "'%s' --statusline %s" % (ours[1:-len("' --hook")], "'printf '\\''mine: %s'\\'' \"$(cat | wc -c)\"'"), line
assert {k: v for k, v in line.items() if k != "command"} == {"type": "command", "padding": 0}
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

# The wired status line records the limits and hands the same input to the user's command.
command="$($PY -c 'import json,sys; print(json.load(open(sys.argv[1]))["statusLine"]["command"])' "$settings")"
input='{"rate_limits":{"five_hour":{"used_percentage":5,"resets_at":1767225600}}}'
[[ "$(sh -c "$command" <<<"$input")" == "mine: $((${#input} + 1))" ]] ||
  fail "the chained status line printed: $(sh -c "$command" <<<"$input")"
[[ -f "$HOME/.claude/pimsel-limits.json" ]] || fail "the chained status line kept no limits"
rm "$HOME/.claude/pimsel-limits.json"

"$PIMSEL" --uninstall-hooks >"$WORK/out" || fail "uninstall failed"
$PY -c 'import json,sys; a,b=(json.load(open(p)) for p in sys.argv[1:]); sys.exit(a != b or list(a) != list(b))' \
  "$WORK/original.json" "$settings" || fail "uninstall did not give back the original JSON"
cmp -s "$HOME/.claude/settings.json.pimsel-backup" "$WORK/original.json" ||
  fail "the backup of the original file was overwritten"
"$PIMSEL" --uninstall-hooks >"$WORK/out" || fail "second uninstall failed"
grep -q "none" "$WORK/out" || fail "a second uninstall did not say so: $(cat "$WORK/out")"

# Edited after the install: a second install keeps the user's order and changes nothing; an
# install over changed hooks updates them where they stand; the backup stays the original.
"$PIMSEL" --install-hooks >/dev/null
$PY - "$settings" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
edited = {"permissions": {"allow": []}}
edited.update(reversed(list(settings.items())))
json.dump(edited, open(sys.argv[1], "w"), indent=4)
PY
cp "$settings" "$WORK/edited.json"
"$PIMSEL" --install-hooks >"$WORK/out" || fail "install after an edit failed"
cmp -s "$settings" "$WORK/edited.json" || fail "an install over equal hooks rewrote the file"
grep -q "nothing changed" "$WORK/out" || fail "an install over equal hooks did not say so"
sed -i 's/"timeout": 5/"timeout": 9/' "$settings"
"$PIMSEL" --install-hooks >/dev/null || fail "install over changed hooks failed"
$PY - "$WORK/edited.json" "$settings" <<'PY' || fail "changed hooks were not updated in place"
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:])
assert a == b and list(a) == list(b) and list(a["hooks"]) == list(b["hooks"])
PY
cmp -s "$HOME/.claude/settings.json.pimsel-backup" "$WORK/original.json" ||
  fail "a later install overwrote the backup of the original file"

# Every way the file can be unfit: one line, a non-zero status, at once, nothing changed.
listing() { (cd "$HOME" && find . -printf '%p %y %l %s %m %n\n' | sort && find . -type f -size -5M -exec md5sum {} + | sort); }
refused() {
  local name=$1 expected=$2 mode=${3:---install-hooks} status=0
  listing >"$WORK/before"
  ${AS_USER:-} timeout 10 "$PIMSEL" $mode >"$WORK/out" 2>"$WORK/err" || status=$?
  [[ $status -eq 1 ]] || fail "$name: $mode exited with $status: $(cat "$WORK/out" "$WORK/err")"
  [[ $(wc -l <"$WORK/err") -eq 1 && ! -s "$WORK/out" ]] || fail "$name: $(cat "$WORK/out" "$WORK/err")"
  grep -q -- "settings.json $expected.*nothing was changed" "$WORK/err" ||
    fail "$name: the reason is: $(cat "$WORK/err")"
  listing >"$WORK/after"
  diff "$WORK/before" "$WORK/after" >&2 || fail "$name: $mode changed the files"
}
fresh() {
  rm -rf "$HOME/.claude"
  mkdir -p "$HOME/.claude"
}
json='{"model": "opus"}'

fresh && printf '{"model": "opus",\n  "hooks": {' >"$settings"
refused "broken" "is not valid JSON"
refused "broken" "is not valid JSON" --uninstall-hooks
fresh && $PY -c 'print("[" * 80000 + "]" * 80000)' >"$settings"
refused "80 000 brackets" "nests deeper than 64 levels"
fresh && $PY -c 'print("{\"a\": " + "[" * 20000 + "]" * 20000 + "}")' >"$settings"
refused "nested 20 000 deep" "nests deeper than 64 levels" --uninstall-hooks
fresh && truncate -s 200M "$settings"
refused "200 MB" "is larger than 4 MiB"
fresh && mkfifo "$settings"
refused "FIFO" "is a FIFO, not a regular file"
fresh && ln -s /dev/zero "$settings"
refused "link to /dev/zero" "is a device, not a regular file"
fresh && ln -s "$HOME/gone.json" "$settings"
refused "dangling link" "is a link to a file that does not exist"
fresh && mkdir "$settings"
refused "folder" "is a folder, not a file"
fresh && echo '{"model": "opus", "hooks": {}, "model": "sonnet"}' >"$settings"
refused "repeated key" 'repeats the key "model"'
fresh && echo "$json" >"$settings" && chmod 444 "$settings"
refused "read-only" "is read-only"
fresh && echo "$json" >"$settings" && ln "$settings" "$HOME/other-name.json"
refused "hard link" "has 2 names (hard links)"
rm "$HOME/other-name.json"
fresh && echo "$json" >"$settings" && chmod 000 "$settings"
if [[ $EUID -eq 0 ]]; then
  # Root reads every file: the case runs as nobody, who may enter but not read.
  chmod 755 "$WORK" "$HOME" "$HOME/.claude"
  AS_USER="setpriv --reuid=65534 --regid=65534 --clear-groups" refused "unreadable" "cannot be read: permission denied"
else
  refused "unreadable" "cannot be read: permission denied"
fi

# The user's own link into a dotfiles folder is followed: the file there changes, the link stays.
fresh && mkdir -p "$HOME/dotfiles" && echo "$json" >"$HOME/dotfiles/settings.json"
ln -s ../dotfiles/settings.json "$settings"
"$PIMSEL" --install-hooks >/dev/null || fail "install through a dotfiles link failed"
[[ -L "$settings" ]] || fail "the dotfiles link was replaced"
grep -q -- "--hook" "$HOME/dotfiles/settings.json" || fail "the dotfiles file has no hooks"
[[ "$(cat "$HOME/.claude/settings.json.pimsel-backup")" == "$json" ]] || fail "no backup of the dotfiles file"
"$PIMSEL" --uninstall-hooks >/dev/null || fail "uninstall through a dotfiles link failed"
[[ -L "$settings" ]] && [[ "$($PY -c 'import json,sys; print(json.load(open(sys.argv[1])))' "$settings")" == "{'model': 'opus'}" ]] ||
  fail "uninstall through a dotfiles link left: $(cat "$settings")"

# No settings yet: the file and its folder are made, private.
rm -rf "$HOME/.claude"
"$PIMSEL" --install-hooks >/dev/null || fail "install without settings failed"
[[ "$(stat -c %a "$HOME/.claude/settings.json")" == 600 ]] || fail "new settings are not private"
"$PIMSEL" --uninstall-hooks >/dev/null
[[ "$($PY -c 'import json,sys; print(json.load(open(sys.argv[1])))' "$settings")" == "{}" ]] ||
  fail "uninstall left: $(cat "$settings")"
echo "settings: ok"
