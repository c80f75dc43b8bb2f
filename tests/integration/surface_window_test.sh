#!/usr/bin/env bash
# The window surface under Xvfb with openbox, over a teal desktop window and below a panel: the
# window's properties, size and place in the work area, the pet's own outline on screen with
# its face filled, a click on the pet and one beside it that reaches the desktop, a drag that
# is remembered across a restart, the boxed window, the scale that follows Xft.dpi, a redraw
# after being unmapped, the choice of surface, and a clear exit when the X server goes away.
# Xvfb offers one RandR monitor only, so the choice among several is left to the unit tests.
#   surface_window_test.sh PATH/TO/surface_driver PATH/TO/desk_window
set -euo pipefail

driver=$1
desk=$2
for tool in Xvfb openbox xdotool import xprop xwininfo xrdb; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/surface_golden.txt
shape_golden=$here/surface_shape_golden.txt
work=$(mktemp -d)
pids=()

cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_for COMMAND [SECONDS]: polls until COMMAND succeeds.
wait_for() {
  local tries=$((${2:-5} * 20))
  while ((tries-- > 0)); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
pids+=("$xvfb_pid")
wait_for "[[ -s $work/display ]]"
DISPLAY=:$(head -1 "$work/display")
export DISPLAY
unset XAUTHORITY
# A window mapped while openbox is still starting may never be managed: wait until it runs
# its start-up command.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "[[ -e $work/wm-ready ]]"

# The desktop below everything, and a 40-pixel panel along the top that the work area leaves out.
"$desk" desktop 1280 800 0 0 008080 "$work/desk.log" &
pids+=($!)
"$desk" panel 1280 40 0 0 404040 "$work/panel.log" &
pids+=($!)
wait_for "grep -qsx ready $work/desk.log && grep -qsx ready $work/panel.log"
wait_for '[[ $(xprop -root _NET_WORKAREA) == *"= 0, 40, 1280, 760"* ]]'

place_file=$work/state/pimsel/window-place
# start_driver ARGS...: starts the driver on the automatic surface and waits for its window.
start_driver() {
  : >"$work/log"
  "$driver" --surface automatic --place-file "$place_file" --log "$work/log" "$@" 2>"$work/err" &
  driver_pid=$!
  pids+=("$driver_pid")
  wait_for "grep -qsx ready $work/log"
  window=$(awk '$1 == "window" { print $2 }' "$work/log")
  [[ -n $window ]] || fail "the automatic choice did not open a window: $(cat "$work/log")"
  wait_for 'xprop -id "$window" WM_STATE | grep -q "window state: Normal"'
}
stop_driver() {
  kill -TERM "$driver_pid"
  wait "$driver_pid" || fail "the driver did not stop cleanly"
}

presses() { grep -cx pressed "$work/log" || true; }
desk_presses() { grep -c '^press ' "$work/desk.log" || true; }
geometry() {  # prints "X Y WIDTH HEIGHT" of the window on the screen
  xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
# shows_picture GOLDEN: the window's part of the screen looks like GOLDEN at $scale.
shows_picture() {
  local x y w h
  read -r x y w h < <(geometry)
  import -window root -crop "${w}x${h}+$x+$y" +repage -depth 8 "$work/shot.rgb"
  /usr/bin/python3 "$here/surface_check.py" window "$work/shot.rgb" "$scale" "$1" >"$work/diff"
}
check_picture() {
  local tries=40
  until shows_picture "$2"; do
    if ((--tries == 0)); then
      cat "$work/diff" >&2
      fail "$1: the screen does not show the picture"
    fi
    sleep 0.05
  done
}

scale=4
width=$((34 * scale))
height=$((23 * scale))
start_driver --scale "$scale"

# --- Properties, once the window manager has taken the window in.
wait_for '[[ $(xprop -id "$window" _NET_FRAME_EXTENTS) == *=* ]]'
props=$(xprop -id "$window")
expect_prop() {
  grep -qF -- "$1" <<<"$props" || fail "missing property $1 in:"$'\n'"$props"
}
expect_prop 'WM_CLASS(STRING) = "pimsel", "Pimsel"'
expect_prop 'WM_NAME(STRING) = "Pimsel"'
expect_prop '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_UTILITY'
expect_prop 'Client accepts input or input focus: False'
expect_prop '_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0'
expect_prop "program specified minimum size: $width by $height"
expect_prop "program specified maximum size: $width by $height"
expect_prop '_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0'
# openbox keeps "on every desktop" as desktop 0xFFFFFFFF rather than as the STICKY state.
expect_prop '_NET_WM_DESKTOP(CARDINAL) = 4294967295'
state=$(xprop -id "$window" _NET_WM_STATE)
for atom in _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
  grep -q "$atom" <<<"$state" || fail "$atom missing: $state"
done

# --- Size and place: 32 pixels in from the top-right corner of the work area, below the panel.
read -r x y w h < <(geometry)
[[ $w == "$width" && $h == "$height" ]] || fail "size ${w}x$h, expected ${width}x$height"
[[ "$x $y" == "$((1280 - width - 32)) $((40 + 32))" ]] || fail "placed at $x,$y"
[[ -e $place_file ]] && fail "a place was remembered before any drag"

# --- The pet's own outline: the desktop shows around it, its face stays filled.
check_picture "first show" "$shape_golden"

# --- A click on the pet is one press and leaves the window that was active as it was; one
# beside the pet, inside the window's rectangle, reaches the desktop below instead.
active_before=$(xprop -root _NET_ACTIVE_WINDOW)
xdotool mousemove $((x + 4 * scale + 1)) $((y + 3 * scale + 1)) click 1  # a filled hole
wait_for '[[ $(presses) == 1 ]]'
sleep 0.3
[[ $(presses) == 1 ]] || fail "one click gave $(presses) presses"
[[ $(xprop -root _NET_ACTIVE_WINDOW) == "$active_before" ]] || fail "the click activated the pet"
desk_before=$(desk_presses)
xdotool mousemove $((x + 5 * scale + 1)) $((y + 10 * scale + 1)) click 1
wait_for '[[ $(desk_presses) == $((desk_before + 1)) ]]'
grep -qx "press $((x + 5 * scale + 1)) $((y + 10 * scale + 1))" "$work/desk.log" ||
  fail "the desktop saw: $(tail -1 "$work/desk.log")"
[[ $(presses) == 1 ]] || fail "a click beside the pet counted as a press"

# --- A drag moves the window with the pointer and is no press; a small wobble is still a press.
xdotool mousemove $((x + 10)) $((y + 10)) mousedown 1 mousemove $((x + 30)) $((y + 20)) \
  mousemove $((x - 50)) $((y + 60)) mouseup 1
wait_for '[[ $(geometry) == "$((x - 60)) $((y + 50)) $w $h" ]]'
sleep 0.3
[[ $(presses) == 1 ]] || fail "the drag counted as a press"
read -r x y w h < <(geometry)
xdotool mousemove $((x + 10)) $((y + 10)) mousedown 1 mousemove $((x + 12)) $((y + 11)) mouseup 1
wait_for '[[ $(presses) == 2 ]]'
[[ $(geometry) == "$x $y $w $h" ]] || fail "a wobble moved the window to $(geometry)"
check_picture "after the drag" "$shape_golden"

# --- The place is remembered in a private file in a private folder.
wait_for "[[ -s $place_file ]]"
[[ $(stat -c %a "$place_file") == 600 ]] || fail "place file mode $(stat -c %a "$place_file")"
[[ $(stat -c %a "$(dirname "$place_file")") == 700 ]] || fail "state folder not private"

# --- Shown again after being unmapped and mapped: the last frame and outline come back.
xdotool windowunmap --sync "$window"
xdotool windowmap --sync "$window"
check_picture "after mapping again" "$shape_golden"

# --- A restart comes back to the dragged place; boxed, the window is the black rectangle.
stop_driver
start_driver --scale "$scale" --boxed
[[ $(geometry) == "$x $y $w $h" ]] ||
  fail "after a restart at $(geometry), not $x $y; remembered: $(cat "$place_file")"
check_picture "boxed" "$golden"
desk_before=$(desk_presses)
xdotool mousemove $((x + 5 * scale + 1)) $((y + 10 * scale + 1)) click 1
wait_for '[[ $(presses) == 1 ]]'
[[ $(desk_presses) == "$desk_before" ]] || fail "a click on the boxed window reached the desktop"
stop_driver

# --- Without --scale the size follows Xft.dpi: 192 doubles it.
echo "Xft.dpi: 192" | xrdb -merge
start_driver
scale=8
grep -qx "scale $scale" "$work/log" || fail "at 192 DPI: $(grep scale "$work/log")"
read -r x y w h < <(geometry)
[[ $w == $((34 * scale)) && $h == $((23 * scale)) ]] || fail "at 192 DPI: ${w}x$h"
check_picture "at 192 DPI" "$shape_golden"

# --- The choice of surface.
if DISPLAY='' "$driver" --surface window >/dev/null 2>"$work/nodisplay.err"; then
  fail "a window without a display"
fi
grep -q "DISPLAY is not set" "$work/nodisplay.err" || fail "no reason: $(cat "$work/nodisplay.err")"
if "$driver" --surface window --scale 0 >/dev/null 2>"$work/scale.err"; then
  fail "a window at scale 0"
fi
grep -q "scale" "$work/scale.err" || fail "no reason: $(cat "$work/scale.err")"
DISPLAY='' timeout 10 "$driver" --surface automatic --log "$work/none.log" </dev/null >/dev/null &
none_pid=$!
pids+=("$none_pid")
wait_for "grep -qsx ready $work/none.log"
grep -q '^window' "$work/none.log" && fail "a window without a display"
kill -TERM "$none_pid"
wait "$none_pid" || fail "the surfaceless driver did not stop cleanly"

# --- The X server goes away: one line on stderr and exit status 1.
kill "$xvfb_pid"
status=0
wait "$driver_pid" || status=$?
[[ $status == 1 ]] || fail "exit status $status after losing the X server"
[[ $(wc -l <"$work/err") == 1 ]] || fail "stderr: $(cat "$work/err")"
grep -q "lost the connection to the X server" "$work/err" || fail "stderr: $(cat "$work/err")"

echo "window surface: all checks passed"
