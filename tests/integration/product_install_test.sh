#!/bin/bash
# cmake --install into a scratch prefix: exactly the program, the desktop entry and the
# systemd user unit (under share/, where the user manager looks for a prefix other than /usr
# and /usr/local), each naming the installed program; the unit passes systemd-analyze verify.
# No autostart entry: the session would not read it there. The uninstall target takes all of
# them away again.
# Usage: product_install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD=$1
SOURCE=$2
WORK="$(mktemp -d /tmp/pimsel-install-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
export HOME="$WORK/home"
mkdir -p "$HOME"
prefix="$WORK/prefix"

cmake --install "$BUILD" --prefix "$prefix" >"$WORK/install.log" || fail "install: $(cat "$WORK/install.log")"
actual="$(cd "$prefix" && find . -type f | sort)"
expected="./bin/pimsel
./share/applications/pimsel.desktop
./share/doc/pimsel/changelog.gz
./share/doc/pimsel/copyright
./share/icons/hicolor/128x128/apps/pimsel.png
./share/icons/hicolor/256x256/apps/pimsel.png
./share/icons/hicolor/48x48/apps/pimsel.png
./share/icons/hicolor/64x64/apps/pimsel.png
./share/lintian/overrides/pimsel
./share/man/man1/pimsel.1.gz
./share/systemd/user/pimsel.service"
[[ "$actual" == "$expected" ]] || fail "installed files:"$'\n'"$actual"

"$prefix/bin/pimsel" --help | grep -q -- '--install-hooks' || fail "the installed program does not run"
unit="$prefix/share/systemd/user/pimsel.service"
grep -qx "ExecStart='$prefix/bin/pimsel' --window" "$unit" || fail "unit: $(cat "$unit")"
grep -qx 'Restart=on-failure' "$unit" || fail "the unit does not restart on failure"
grep -qx "Exec=$prefix/bin/pimsel" "$prefix/share/applications/pimsel.desktop" ||
  fail "desktop entry: $(cat "$prefix/share/applications/pimsel.desktop")"
grep -q '^StartLimitBurst=' "$unit" || fail "the unit restarts without end"
if command -v systemd-analyze >/dev/null; then
  mkdir -m 700 "$WORK/runtime"
  XDG_RUNTIME_DIR="$WORK/runtime" systemd-analyze --user verify "$unit" >"$WORK/verify.log" 2>&1 ||
    fail "systemd-analyze verify: $(cat "$WORK/verify.log")"
  [[ ! -s "$WORK/verify.log" ]] || fail "systemd-analyze verify warns: $(cat "$WORK/verify.log")"
else
  echo "systemd-analyze is not installed: the unit is not verified"
fi
# The manual page formats cleanly and names every option of --help.
manual="$prefix/share/man/man1/pimsel.1.gz"
if command -v man >/dev/null; then
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" >"$WORK/manual.txt" 2>"$WORK/manual.log" ||
    fail "man: $(cat "$WORK/manual.log")"
  [[ ! -s "$WORK/manual.log" ]] || fail "the manual page has faults: $(cat "$WORK/manual.log")"
  options="$("$prefix/bin/pimsel" --help | grep -oE '^  --[a-z-]+' | sort -u)"
  [[ -n "$options" ]] || fail "no options in --help"
  for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$WORK/manual.txt" || fail "pimsel(1) does not list $option"
  done
else
  echo "man is not installed: the manual page is not checked"
fi
for size in 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/pimsel.png"
  [[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' ')" == 89504e470d0a1a0a ]] || fail "$icon is no PNG"
  # The PNG header's width and height, big-endian at bytes 16 to 23.
  [[ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ')" == " 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ]] ||
    fail "$icon is not $size by $size"
done
grep -qx "Icon=pimsel" "$prefix/share/applications/pimsel.desktop" || fail "the desktop entry has no icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/pimsel.desktop" || fail "the desktop entry does not validate"
fi

(cd "$BUILD" && cmake -P "$SOURCE/packaging/uninstall.cmake") >/dev/null || fail "uninstall failed"
left="$(cd "$prefix" && find . -type f)"
[[ -z "$left" ]] || fail "left after uninstall: $left"
echo "install: ok"
