#!/bin/bash
# cpack -G DEB from the build, then lintian: no errors and no warnings. The package holds the
# stripped program, the autostart entry as a conffile, the manual page, the icons, the
# changelog and the copyright file. Skipped when lintian or dpkg-dev is not installed.
# Usage: packaging_deb_test.sh BUILD_DIR
set -euo pipefail
BUILD=$1
WORK="$(mktemp -d /tmp/pimsel-deb-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in lintian dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is not installed (scripts/dev test installs it)"; exit 77; }
done

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK" >"$WORK/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$WORK/cpack.log")"
deb=("$WORK"/pimsel_*.deb)
[[ -f "${deb[0]}" ]] || fail "no package: $(cat "$WORK/cpack.log")"

# lintian warns once that it runs as root; only its findings count.
lintian --fail-on error,warning "${deb[0]}" >"$WORK/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$WORK/lintian.log")"
if grep -E '^[EW]: ' "$WORK/lintian.log"; then fail "lintian has findings"; fi

dpkg-deb -x "${deb[0]}" "$WORK/root"
dpkg-deb -e "${deb[0]}" "$WORK/control"
grep -qx /etc/xdg/autostart/pimsel.desktop "$WORK/control/conffiles" ||
  fail "the autostart entry is not a conffile"
file "$WORK/root/usr/bin/pimsel" | grep -q ', stripped' || fail "the program is not stripped"
for path in usr/share/man/man1/pimsel.1.gz usr/share/doc/pimsel/copyright \
  usr/share/doc/pimsel/changelog.gz usr/share/icons/hicolor/48x48/apps/pimsel.png \
  usr/lib/systemd/user/pimsel.service etc/xdg/autostart/pimsel.desktop; do
  [[ -f "$WORK/root/$path" ]] || fail "the package lacks /$path"
done
grep -q 'X-systemd-skip' "$WORK/root/etc/xdg/autostart/pimsel.desktop" &&
  fail "the autostart entry makes systemd sessions skip it"
grep -q "exec '/usr/bin/pimsel'" "$WORK/root/etc/xdg/autostart/pimsel.desktop" ||
  fail "the autostart entry does not name /usr/bin/pimsel"
echo "deb: ok"
