#!/bin/bash
# pimsel --autostart on|off in a scratch home, from a folder whose name needs quoting: the
# entry validates, starts exactly this program when launched and is not skipped by the
# systemd session's autostart generator; off removes it, or hides a system-wide entry.
# Usage: packaging_autostart_test.sh PIMSEL
set -euo pipefail
PIMSEL=$1
WORK="$(mktemp -d /tmp/pimsel-autostart-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v desktop-file-validate >/dev/null ||
  { echo "SKIP: desktop-file-validate (desktop-file-utils) is not installed"; exit 77; }
export HOME="$WORK/home"
unset XDG_CONFIG_HOME
export XDG_CONFIG_DIRS="$WORK/xdg"
mkdir -p "$HOME" "$XDG_CONFIG_DIRS"
folder="$WORK/my pet's \$place"
mkdir -p "$folder"
cp "$PIMSEL" "$folder/pimsel"
entry="$HOME/.config/autostart/pimsel.desktop"

"$folder/pimsel" --autostart on >"$WORK/out" || fail "on: $(cat "$WORK/out")"
[[ -f "$entry" ]] || fail "no entry at $entry"
desktop-file-validate "$entry" || fail "the entry does not validate: $(cat "$entry")"
grep -q 'X-systemd-skip\|Hidden' "$entry" && fail "the entry would be skipped: $(cat "$entry")"
"$folder/pimsel" --autostart on >/dev/null || fail "on twice"

# Launched as the session would, the entry runs the program at exactly this path.
cat >"$folder/pimsel" <<SCRIPT
#!/bin/sh
printf '%s' "\$0" >"$WORK/launched"
SCRIPT
gio launch "$entry" 2>"$WORK/gio.log" || fail "gio launch: $(cat "$WORK/gio.log")"
for _ in $(seq 50); do [[ -s "$WORK/launched" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/launched" 2>/dev/null)" == "$folder/pimsel" ]] ||
  fail "launched $(cat "$WORK/launched" 2>/dev/null) instead of $folder/pimsel"
cp "$PIMSEL" "$folder/pimsel"

generator=/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator
if [[ -x "$generator" ]]; then
  mkdir -p "$WORK/units"
  XDG_CURRENT_DESKTOP=GNOME "$generator" "$WORK/units" 2>"$WORK/generator.log"
  [[ -f "$WORK/units/app-pimsel@autostart.service" ]] ||
    fail "the systemd session would skip the entry: $(cat "$WORK/generator.log")"
fi

"$folder/pimsel" --autostart off >"$WORK/out" || fail "off: $(cat "$WORK/out")"
[[ ! -e "$entry" ]] || fail "off left $entry"
"$folder/pimsel" --autostart off >/dev/null || fail "off when already off"

# A system-wide entry is hidden for this user instead, and on replaces the hiding entry.
mkdir -p "$XDG_CONFIG_DIRS/autostart"
printf '[Desktop Entry]\nType=Application\nName=Pimsel\nExec=pimsel\n' \
  >"$XDG_CONFIG_DIRS/autostart/pimsel.desktop"
"$folder/pimsel" --autostart off >/dev/null || fail "off over a system entry"
grep -qx 'Hidden=true' "$entry" || fail "the system entry is not hidden: $(cat "$entry" 2>&1)"
desktop-file-validate "$entry" || fail "the hiding entry does not validate"
"$folder/pimsel" --autostart on >/dev/null && ! grep -q Hidden "$entry" || fail "on keeps it hidden"

status=0
"$folder/pimsel" --autostart maybe 2>/dev/null || status=$?
[[ $status -eq 2 ]] || fail "a bad value ended with $status, not 2"
echo "autostart: ok"
