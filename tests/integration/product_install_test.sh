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
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/pimsel.desktop" || fail "the desktop entry does not validate"
fi

(cd "$BUILD" && cmake -P "$SOURCE/packaging/uninstall.cmake") >/dev/null || fail "uninstall failed"
left="$(cd "$prefix" && find . -type f)"
[[ -z "$left" ]] || fail "left after uninstall: $left"
echo "install: ok"
