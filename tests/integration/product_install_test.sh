#!/bin/bash
# cmake --install into a scratch prefix: exactly the program, the desktop entry, the autostart
# entry and the systemd user unit, each naming the installed program; the uninstall target
# takes all of them away again.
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
./etc/xdg/autostart/pimsel.desktop
./lib/systemd/user/pimsel.service
./share/applications/pimsel.desktop"
[[ "$actual" == "$expected" ]] || fail "installed files:"$'\n'"$actual"

"$prefix/bin/pimsel" --help | grep -q -- '--install-hooks' || fail "the installed program does not run"
unit="$prefix/lib/systemd/user/pimsel.service"
grep -qx "ExecStart='$prefix/bin/pimsel' --window" "$unit" || fail "unit: $(cat "$unit")"
grep -qx 'Restart=on-failure' "$unit" || fail "the unit does not restart on failure"
grep -qx "Exec=$prefix/bin/pimsel" "$prefix/share/applications/pimsel.desktop" ||
  fail "desktop entry: $(cat "$prefix/share/applications/pimsel.desktop")"
grep -q "exec '$prefix/bin/pimsel'" "$prefix/etc/xdg/autostart/pimsel.desktop" ||
  fail "autostart entry: $(cat "$prefix/etc/xdg/autostart/pimsel.desktop")"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/pimsel.desktop" "$prefix/etc/xdg/autostart/pimsel.desktop" ||
    fail "desktop entries do not validate"
fi

(cd "$BUILD" && cmake -P "$SOURCE/packaging/uninstall.cmake") >/dev/null || fail "uninstall failed"
left="$(cd "$prefix" && find . -type f)"
[[ -z "$left" ]] || fail "left after uninstall: $left"
echo "install: ok"
