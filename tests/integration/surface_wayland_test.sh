#!/usr/bin/env bash
# The Wayland layer surface under a headless sway: the automatic choice takes it, in the
# top-right corner with a 32-pixel margin, showing the pet's own outline over the desktop; a
# click on the pet is one press and one beside it none; a drag moves it and a restart keeps the
# place; boxed it is the black rectangle; the automatic choice takes the X window with only an
# X display; without a compositor --surface wayland says why; the real pet takes the corner and
# its idle time from the compositor; and the compositor's end ends the surface's process with
# one line.
#   surface_wayland_test.sh PATH/TO/surface_driver PATH/TO/wayland_pointer PATH/TO/pimsel
set -euo pipefail

driver=$1
pointer=$2
pimsel=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wayland_lib.sh
source "$here/wayland_lib.sh"

start_sway
start_pointer "$pointer"

place_file=$work/state/pimsel/window-place
start_driver() {
  : >"$work/log"
  env -u DISPLAY "$driver" --surface automatic --place-file "$place_file" --log "$work/log" "$@" \
    2>"$work/err" &
  driver_pid=$!
  pids+=("$driver_pid")
  wait_for "grep -qsx ready $work/log"
  grep -qx wayland "$work/log" || fail "the automatic choice was not Wayland: $(cat "$work/log")"
}
stop_driver() {
  kill -TERM "$driver_pid"
  wait "$driver_pid" || fail "the driver did not stop cleanly"
}
presses() { grep -cx pressed "$work/log" || true; }

# The shaped picture over this desktop: the golden one with sway's own background around it.
shoot 2 2 1 1 "$work/desktop.rgb"
read -r red green blue < <(od -An -tu1 "$work/desktop.rgb")
sed "s/^- 0 128 128\$/- $red $green $blue/" "$here/surface_shape_golden.txt" >"$work/shape_golden"
# check_picture WHAT X Y GOLDEN: the surface at X, Y comes to look like GOLDEN.
check_picture() {
  local tries=60
  # sway draws the pointer into the output, so it goes to the far corner first.
  point move 0 $((output_height - 1))
  until shoot "$2" "$3" "$width" "$height" "$work/shot.rgb" &&
    python3 "$here/surface_check.py" window "$work/shot.rgb" "$scale" "$4" >"$work/diff"; do
    if ((--tries == 0)); then
      cat "$work/diff" >&2
      fail "$1: the output does not show the picture at $2,$3"
    fi
    sleep 0.05
  done
}

scale=4
width=$((34 * scale))
height=$((23 * scale))
x=$((output_width - width - 32))
y=32
start_driver --scale "$scale"
grep -qx "scale $scale" "$work/log" || fail "scale: $(cat "$work/log")"

# --- In the corner, the pet's own outline with the desktop around it.
check_picture "first show" "$x" "$y" "$work/shape_golden"
[[ -e $place_file ]] && fail "a place was remembered before any drag"

# --- A click on the pet (a filled hole in its face) is one press; one beside the pet, inside
# the surface's rectangle, takes none: the input region is the pet's outline.
click $((x + 4 * scale + 1)) $((y + 3 * scale + 1))
wait_for '[[ $(presses) == 1 ]]'
click $((x + 5 * scale + 1)) $((y + 10 * scale + 1))
sleep 0.3
[[ $(presses) == 1 ]] || fail "a click beside the pet counted as a press"

# --- A drag moves the surface by as much as the pointer moved and is no press; a small wobble
# is still a press.
point move $((x + 10)) $((y + 10))
point press
point move $((x + 30)) $((y + 20))
point move $((x - 50)) $((y + 60))
point release
x=$((x - 60))
y=$((y + 50))
check_picture "after the drag" "$x" "$y" "$work/shape_golden"
wait_for "[[ -s $place_file ]]"
[[ $(stat -c %a "$place_file") == 600 ]] || fail "place file mode $(stat -c %a "$place_file")"
sleep 0.3
[[ $(presses) == 1 ]] || fail "the drag counted as a press"
point move $((x + 10)) $((y + 10))
point press
point move $((x + 12)) $((y + 11))
point release
wait_for '[[ $(presses) == 2 ]]'
check_picture "after a wobble" "$x" "$y" "$work/shape_golden"

# --- A restart comes back to the dragged place; boxed, the surface is the black rectangle and
# takes clicks beside the pet too.
stop_driver
start_driver --scale "$scale" --boxed
check_picture "boxed, after a restart" "$x" "$y" "$here/surface_golden.txt"
click $((x + 5 * scale + 1)) $((y + 10 * scale + 1))
wait_for '[[ $(presses) == 1 ]]'

# --- The choice of surface: with only an X display the automatic choice is the window, with
# both it is Wayland; --surface wayland without a compositor says why.
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_for "[[ -s $work/display ]]"
  display=:$(head -1 "$work/display")
  DISPLAY=$display WAYLAND_DISPLAY='' timeout 10 "$driver" --surface automatic --scale 2 \
    --log "$work/x11.log" &
  x11_pid=$!
  pids+=("$x11_pid")
  wait_for "grep -qsx ready $work/x11.log"
  grep -q '^window ' "$work/x11.log" || fail "only DISPLAY set: $(cat "$work/x11.log")"
  kill -TERM "$x11_pid"
  wait "$x11_pid" || fail "the X11 driver did not stop cleanly"
fi
if WAYLAND_DISPLAY='' "$driver" --surface wayland >/dev/null 2>"$work/nowayland.err"; then
  fail "a Wayland surface without a compositor"
fi
grep -q "WAYLAND_DISPLAY is not set" "$work/nowayland.err" ||
  fail "no reason: $(cat "$work/nowayland.err")"

# --- The real pet, started as a user would: the corner shows it, the log says the idle time
# comes from the compositor.
stop_driver
home=$work/home
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_STATE_HOME="$home/state" \
  XDG_CONFIG_HOME="$home/config" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" \
  "$pimsel" </dev/null >"$work/pet.out" 2>&1 &
pet_pid=$!
pids+=("$pet_pid")
pet_log=$home/state/pimsel/Pimsel.log
wait_for "grep -qs 'idle time from the Wayland compositor.s idle notifications (org_kde_kwin_idle)' $pet_log" 20
corner=$((output_width - width - 32))
pet_shows() {
  shoot "$corner" 32 "$width" "$height" "$work/pet.rgb"
  # Anything but the desktop's own colour in the corner is the pet.
  od -An -v -tu1 -w3 "$work/pet.rgb" >"$work/pet.txt"
  grep -vqx " *$red *$green *$blue" "$work/pet.txt"
}
wait_for pet_shows 10
kill -TERM "$pet_pid"
wait "$pet_pid" || fail "the pet did not end cleanly: $(cat "$work/pet.out")"

# --- The compositor goes away: one line on stderr and exit status 1.
start_driver --scale "$scale"
kill "$sway_pid"
status=0
wait "$driver_pid" || status=$?
[[ $status == 1 ]] || fail "exit status $status after losing the compositor"
[[ $(wc -l <"$work/err") == 1 ]] || fail "stderr: $(cat "$work/err")"
grep -q "lost the connection to the Wayland compositor" "$work/err" || fail "stderr: $(cat "$work/err")"

echo "wayland surface: all checks passed"
