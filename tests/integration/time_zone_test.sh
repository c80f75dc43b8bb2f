#!/bin/bash
# The local time zone followed under a running process: the zone file that TZ names replaced
# or rewritten, timedated announcing a new zone (and a stranger pretending to), and, in a
# mount namespace of its own, /etc/localtime pointed at another zone as timedatectl does.
# Usage: time_zone_test.sh DRIVER
set -euo pipefail
source "$(dirname "$0")/dbus_lib.sh"
DRIVER=$1
ZONES=/usr/share/zoneinfo
for zone in Asia/Tokyo America/Argentina/Buenos_Aires Asia/Kolkata; do
  [[ -f $ZONES/$zone ]] || { echo "SKIP: tzdata is not installed"; exit 77; }
done

# Zones without daylight saving time, so the offsets in minutes hold all year.
replace_zone() {  # FILE ZONE: a new file renamed into place
  cp "$ZONES/$2" "$1.new"
  mv -f "$1.new" "$1"
}

watched_for() {  # TZ value: the first line of a driver started with it
  local out="$WORK/watched.out"
  TZ="$1" "$DRIVER" >"$out" 2>&1 &
  local pid=$!
  wait_for_line "$out" '^ready$'
  kill "$pid"
  wait "$pid" || true
  head -1 "$out"
}

# Which files each kind of TZ reads.
mkdir -p "$WORK/zones/Test"
cp "$ZONES/Asia/Tokyo" "$WORK/zones/Test/Zone"
[[ "$(watched_for ":$WORK/zone-file")" == "watching: $WORK/zone-file" ]] || fail "TZ=:/path"
[[ "$(watched_for "$WORK/zone-file")" == "watching: $WORK/zone-file" ]] || fail "TZ=/path"
[[ "$(TZDIR=$WORK/zones watched_for "Test/Zone")" == "watching: $WORK/zones/Test/Zone" ]] ||
  fail "TZ=name"
[[ "$(watched_for "PIM-9")" == "watching:" ]] || fail "a rule in TZ reads no file"
[[ "$(watched_for "")" == "watching:" ]] || fail "an empty TZ is UTC"

# 1. TZ names a file: replaced by a rename, then rewritten in place within the same second.
cp "$ZONES/Asia/Tokyo" "$WORK/zone"
TZ=":$WORK/zone" start_driver --files
wait_for_line "$DRIVER_OUT" '^offset 540$'
replace_zone "$WORK/zone" America/Argentina/Buenos_Aires
wait_for_line "$DRIVER_OUT" '^offset -180$'
cat "$ZONES/Asia/Kolkata" >"$WORK/zone"
wait_for_line "$DRIVER_OUT" '^offset 330$'
stop_driver

# 2. timedated says the zone changed; nobody else may say so.
start_bus SYSTEM_BUS
export DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM_BUS
/usr/bin/python3 "$FAKES/fake_timedate1.py" >"$WORK/timedate1.out" 2>&1 &
STARTED_PIDS+=($!)
wait_for_line "$WORK/timedate1.out" '^fake timedate1 ready' 10
set_timezone() {
  gdbus call --system --dest org.freedesktop.timedate1 --object-path /org/freedesktop/timedate1 \
    --method org.freedesktop.timedate1.SetTimezone "$1" false >/dev/null
}
cp "$ZONES/Asia/Tokyo" "$WORK/zone"
TZ=":$WORK/zone" start_driver --timedated
wait_for_line "$DRIVER_OUT" '^offset 540$'
replace_zone "$WORK/zone" America/Argentina/Buenos_Aires
# The subscription is made once the bus connection opens: ask until it has been heard.
for ((try = 0; try < 50; try++)); do
  set_timezone America/Argentina/Buenos_Aires
  grep -qx 'offset -180' "$DRIVER_OUT" && break
  sleep 0.1
done
wait_for_line "$DRIVER_OUT" '^offset -180$'
replace_zone "$WORK/zone" Asia/Kolkata
gdbus emit --system --object-path /org/freedesktop/timedate1 \
  --signal org.freedesktop.DBus.Properties.PropertiesChanged \
  org.freedesktop.timedate1 "{'Timezone': <'Asia/Kolkata'>}" '@as []' >/dev/null
sleep 0.5
grep -qx 'offset 330' "$DRIVER_OUT" && fail "a stranger's PropertiesChanged reloaded the zone"
set_timezone Asia/Kolkata
wait_for_line "$DRIVER_OUT" '^offset 330$'
stop_driver
unset DBUS_SYSTEM_BUS_ADDRESS

# 3. TZ unset: /etc/localtime, in a mount namespace whose /etc is a copy, repointed by a
# rename as timedatectl does it.
if ! unshare -m true 2>/dev/null; then
  echo "no mount namespace here: /etc/localtime not tried"
  exit 0
fi
cp -a /etc "$WORK/etc"
ln -sfn "$ZONES/Asia/Tokyo" "$WORK/etc/localtime"
cat >"$WORK/in-namespace.sh" <<WRAPPER
mount --bind "$WORK/etc" /etc || exit 1
exec "$1" "\$@"
WRAPPER
DRIVER="unshare"
unset TZ
start_driver -m bash "$WORK/in-namespace.sh" --files
expect_lines "$DRIVER_OUT" '^watching' "watching: /etc/localtime"
wait_for_line "$DRIVER_OUT" '^offset 540$'
ln -s "$ZONES/America/Argentina/Buenos_Aires" "$WORK/etc/localtime.new"
mv -T "$WORK/etc/localtime.new" "$WORK/etc/localtime"
wait_for_line "$DRIVER_OUT" '^offset -180$'
stop_driver
echo "ok"
