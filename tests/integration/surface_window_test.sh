#!/usr/bin/env bash
# The window surface under Xvfb with openbox: the window's properties, size and place, the
# picture on screen at its scale, a click, a drag, a redraw after being unmapped, the choice of
# surface, and a clear exit when the X server goes away.
#   surface_window_test.sh PATH/TO/surface_driver
set -euo pipefail

driver=$1
for tool in Xvfb openbox xdotool import xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/surface_golden.txt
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

scale=4
width=$((34 * scale))
height=$((23 * scale))
"$driver" --surface automatic --scale "$scale" --log "$work/log" 2>"$work/err" &
driver_pid=$!
pids+=("$driver_pid")
wait_for "grep -qsx ready $work/log"
window=$(awk '$1 == "window" { print $2 }' "$work/log")
[[ -n $window ]] || fail "the automatic choice did not open a window: $(cat "$work/log")"

presses() { grep -cx pressed "$work/log" || true; }
geometry() {  # prints "X Y WIDTH HEIGHT" of the window on the screen
  xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
shows_picture() {
  local x y w h
  read -r x y w h < <(geometry)
  import -window root -crop "${w}x${h}+$x+$y" +repage -depth 8 "$work/shot.rgb"
  /usr/bin/python3 "$here/surface_check.py" window "$work/shot.rgb" "$scale" "$golden" \
    >"$work/diff"
}
check_picture() {
  local tries=40
  until shows_picture; do
    if ((--tries == 0)); then
      cat "$work/diff" >&2
      fail "$1: the screen does not show the picture"
    fi
    sleep 0.05
  done
}

# --- Properties, once the window manager has taken the window in.
wait_for 'xprop -id "$window" WM_STATE | grep -q "window state: Normal"'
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

# --- Size and place: near the screen's top-right corner.
read -r x y w h < <(geometry)
[[ $w == "$width" && $h == "$height" ]] || fail "size ${w}x$h, expected ${width}x$height"
((x + w <= 1280 && x + w >= 1280 - 100 && y >= 0 && y <= 100)) || fail "placed at $x,$y"

check_picture "first show"

# --- A click is one press and leaves the window that was active as it was.
active_before=$(xprop -root _NET_ACTIVE_WINDOW)
xdotool mousemove $((x + 5 * scale)) $((y + 10 * scale)) click 1
wait_for '[[ $(presses) == 1 ]]'
sleep 0.3
[[ $(presses) == 1 ]] || fail "one click gave $(presses) presses"
[[ $(xprop -root _NET_ACTIVE_WINDOW) == "$active_before" ]] || fail "the click activated the pet"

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
check_picture "after the drag"

# --- Shown again after being unmapped and mapped: the last frame comes back.
xdotool windowunmap --sync "$window"
xdotool windowmap --sync "$window"
check_picture "after mapping again"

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
