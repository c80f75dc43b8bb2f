#!/usr/bin/env bash
# Without the desktop assistant, a tap on the pet brings forward the terminal the assistant's
# session runs in. Under Xvfb with openbox and a private session bus: an xterm plays hook
# events through `pimsel --hook` (once with the WINDOWID it sets, once without, so the window
# is found through the process tree); another window is activated over it; a tap on the pet
# makes the xterm the active window, restores it when minimised and switches to its desktop;
# with the xterm closed, the tap leaves the windows alone. Last, `pimsel --hook` against the
# stopped X server still returns and sends its signal, without a window.
#   pet_raises_terminal_test.sh PATH/TO/pimsel
set -euo pipefail

pimsel=$(realpath "$1")
for tool in Xvfb openbox xterm xdotool xprop dbus-daemon dbus-send dbus-monitor; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d /tmp/pimsel-raise.XXXXXX)
pids=()
xvfb_pid=
cleanup() {
  local pid
  # A stopped server would never see its clients go.
  [[ -n $xvfb_pid ]] && kill -CONT "$xvfb_pid" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap 'status=$?; ((status == 0)) || show_state; cleanup; exit $status' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

show_state() {
  echo "--- the pet said:" >&2; cat "$work/pet.err" >&2 2>/dev/null || true
  echo "--- signals seen:" >&2; cat "$work/signals" >&2 2>/dev/null || true
  echo "--- the session said:" >&2; cat "$work/session.log" >&2 2>/dev/null || true
}

# Slow builds (sanitizers) and busy machines stretch the waits by this whole factor.
patience=$(printf '%.0f' "${PIMSEL_TEST_PATIENCE:-1}")
((patience >= 1)) || patience=1

# wait_for COMMAND [SECONDS]: polls until COMMAND succeeds. The bounds are for liveness on a
# loaded machine, not a measure of speed.
wait_for() {
  local tries=$((${2:-10} * 20 * patience))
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
export DISPLAY=:$(head -1 "$work/display")
unset XAUTHORITY WINDOWID WAYLAND_DISPLAY TMUX
# A window mapped while openbox is still starting may never be managed.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "[[ -e $work/wm-ready ]]"

mkdir -m 700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_STATE_HOME=$work/state
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-system-bus PULSE_SERVER=unix:$work/no-sound
mkdir -p "$HOME" "$XDG_DATA_HOME/applications"
# Entries here hide any installed desktop assistant of the machine from the pet.
for id in com.anthropic.claudefordesktop claude-desktop Claude; do
  printf '[Desktop Entry]\nType=Application\nName=Claude\nExec=false\nHidden=true\n' \
    >"$XDG_DATA_HOME/applications/$id.desktop"
done
dbus-daemon --session --nofork --print-address=1 --address="unix:path=$work/bus" \
  >"$work/bus-address" 2>/dev/null &
pids+=($!)
wait_for "[[ -s $work/bus-address ]]"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus
dbus-monitor --session "interface='com.pimsel'" >"$work/signals" 2>&1 &
pids+=($!)
# Once it is a monitor, it reports losing the name it had as a client.
wait_for "grep -q 'member=NameLost' $work/signals"

"$pimsel" --window --boxed --scale 4 >/dev/null 2>"$work/pet.err" &
pet_pid=$!
pids+=("$pet_pid")
pet=$(timeout 20 xdotool search --sync --class '^Pimsel$' | head -1)
[[ -n $pet ]] || fail "the pet's window did not show"
# A signal sent before the pet's match rule reaches the bus is not delivered to it.
listening() {
  dbus-send --session --print-reply --reply-timeout=1000 --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.Debug.Stats.GetAllMatchRules 2>/dev/null |
    grep -q "interface='com.pimsel'"
}
wait_for listening 20

active_window() { xprop -root _NET_ACTIVE_WINDOW | awk '{ print $NF }'; }
hidden() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
managed() { xprop -root _NET_CLIENT_LIST | grep -qw "$1"; }
hex() { printf '0x%x' "$1"; }
tap() {
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$pet")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
}
# activate WINDOW: makes WINDOW the active window and waits until it is.
activate() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  wait_for "[[ \$(active_window) == $(hex "$1") ]]"
}

# The session's terminal: two hook events, the second without WINDOWID, then it waits.
# It starts before the window manager has taken its window on; the assistant's hooks come
# long after, so the session waits for the go-ahead.
cat >"$work/session.sh" <<SESSION
while [ ! -e "$work/go" ]; do sleep 0.05; done
echo '{"hook_event_name":"UserPromptSubmit","session_id":"s1"}' | "$pimsel" --hook
echo '{"hook_event_name":"PermissionRequest","session_id":"s1"}' | env -u WINDOWID "$pimsel" --hook
touch "$work/session-ready"
exec sleep 600
SESSION
xterm -T pimsel-session -e bash "$work/session.sh" 2>"$work/session.log" &
xterm_pid=$!
pids+=("$xterm_pid")
session=
find_session() {
  local candidate
  for candidate in $(xdotool search --name '^pimsel-session$'); do
    managed "$(hex "$candidate")" && session=$candidate
  done
  [[ -n $session ]]
}
wait_for find_session 20
touch "$work/go"
wait_for "[[ -e $work/session-ready ]]" 20
# Both signals name the xterm's window: from WINDOWID, and from the process tree.
wait_for "(( \$(grep -c 'uint64 $session\$' $work/signals) == 2 ))"

xterm -T pimsel-other -e sleep 600 2>/dev/null &
pids+=($!)
other=$(timeout 20 xdotool search --sync --name '^pimsel-other$' | head -1)
activate "$other"

# Behind another window: the tap brings it forward.
tap
wait_for '[[ $(active_window) == "$(hex "$session")" ]]'

# Minimised: the tap restores it.
xdotool windowminimize --sync "$session"
activate "$other"
wait_for "hidden $(hex "$session")"
tap
wait_for "! hidden $(hex "$session") && [[ \$(active_window) == $(hex "$session") ]]"

# On another desktop: the tap goes there.
xdotool set_desktop_for_window "$session" 2
activate "$other"
[[ $(xprop -root _NET_CURRENT_DESKTOP | awk '{ print $NF }') != 2 ]] || fail "began on desktop 2"
tap
wait_for "[[ \$(xprop -root _NET_CURRENT_DESKTOP | awk '{ print \$NF }') == 2 ]]"
wait_for '[[ $(active_window) == "$(hex "$session")" ]]'

# Closed: the tap falls back to what it does without a window, which leaves windows alone.
xdotool set_desktop 0
kill "$xterm_pid"
wait_for "! managed $(hex "$session")"
activate "$other"
tap
# The tap acts 0.3 s after the press; give it far more before looking.
sleep $((2 * patience))
[[ $(active_window) == "$(hex "$other")" ]] || fail "a tap without the terminal moved the focus"
kill -0 "$pet_pid" 2>/dev/null || fail "the pet ended"

# A stopped X server: --hook gives up on the window and still sends its signal.
kill -STOP "$xvfb_pid"
start=$(date +%s%N)
echo '{"hook_event_name":"Stop","session_id":"stopped-x"}' |
  timeout 20 "$pimsel" --hook 2>"$work/hook.err" || fail "--hook failed: $(cat "$work/hook.err")"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
kill -CONT "$xvfb_pid"
# Its bound is a quarter second; five seconds only tells a bounded wait from a hang.
((elapsed_ms < 5000)) || fail "--hook took $elapsed_ms ms with the X server stopped"
wait_for "grep -A4 'member=done' $work/signals | grep -q '\"stopped-x\"'"
grep -A4 'member=done' "$work/signals" | grep -A3 '"stopped-x"' | grep -q uint64 &&
  fail "a window was sent though the X server did not answer"
echo "pet raises the terminal: all checks passed (--hook took $elapsed_ms ms on a stopped server)"
