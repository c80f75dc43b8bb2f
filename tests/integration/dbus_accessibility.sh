#!/bin/bash
# The accessibility trust check: true only while the accessibility bus answers with
# IsEnabled true; false, promptly and without starting the bus, when it is absent.
# Usage: dbus_accessibility.sh DRIVER
set -euo pipefail
source "$(dirname "$0")/dbus_lib.sh"
in_session "$0" "$@"
DRIVER=$1

trusted() {
  local start took out
  start=$(now_ms)
  out=$("$DRIVER" --trusted)
  took=$(($(now_ms) - start))
  ((took < 1500)) || fail "the check took ${took} ms"
  echo "$out"
}

# This session bus could start org.a11y.Bus on demand; a question must not do that.
[[ $(trusted) == "trusted: false" ]] || fail "trusted with no accessibility bus"
owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus)
[[ $owner == "(false,)" ]] || fail "the check started the accessibility bus"

for enabled in false true; do
  /usr/bin/python3 "$FAKES/fake_a11y_bus.py" "$enabled" >"$WORK/a11y.out" 2>&1 &
  pid=$!
  STARTED_PIDS+=("$pid")
  wait_for_line "$WORK/a11y.out" '^fake a11y bus ready' 10
  [[ $(trusted) == "trusted: $enabled" ]] || fail "IsEnabled $enabled gave the wrong answer"
  kill "$pid"
  wait "$pid" || true
done
echo "accessibility: ok"
