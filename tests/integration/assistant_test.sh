#!/usr/bin/env bash
# A tap on the pet brings the assistant up or tucks it away, and a double tap starts its
# dictation, against a GTK stand-in of the assistant run from a path containing "/Claude.app/",
# under Xvfb with openbox, a private session bus and the accessibility bus.
#   assistant_test.sh granted|refused PATH/TO/assistant_driver
# granted: the real accessibility bus, which the pet switches on when it asks for access; the
#   assistant is installed (a desktop file) and not running at first.
# refused: a stand-in accessibility bus that keeps accessibility off; the assistant runs with
#   two windows and is not installed.
set -euo pipefail

mode=$1
driver=$2
here=$(cd "$(dirname "$0")" && pwd)
fakes=$here/fakes

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_for COMMAND [SECONDS]: polls until COMMAND succeeds (15 s by default: room for a
# loaded machine).
wait_for() {
  local tries=$((${2:-15} * 20))
  while ((tries-- > 0)); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

# ---------------------------------------------------------------------------------------------
# Outside the session: check the tools, make the scratch folders and the X server, then run the
# rest of this script under its own session bus.
if [[ -z ${PIMSEL_ASSISTANT_WORK:-} ]]; then
  for tool in Xvfb openbox xprop xdotool dbus-run-session gdbus; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' \
    2>/dev/null || { echo "skipped: python3-gi or gir1.2-gtk-3.0 is not installed"; exit 77; }
  [[ -x /usr/libexec/at-spi-bus-launcher ]] || { echo "skipped: at-spi2-core is not installed"; exit 77; }

  work=$(mktemp -d /tmp/pimsel-assistant.XXXXXX)
  pids=()
  cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
  }
  trap cleanup EXIT

  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_for "[[ -s $work/display ]]"
  DISPLAY=:$(head -1 "$work/display")
  export DISPLAY
  unset XAUTHORITY
  openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wait_for "[[ -e $work/wm-ready ]]"

  # Services the bus starts inherit its environment: everything they keep goes under $work, and
  # the desktop settings that the accessibility switch writes stay in memory.
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
  export XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state
  export GSETTINGS_BACKEND=memory
  unset NO_AT_BRIDGE AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS

  # The stand-in runs on a copy of the interpreter at a path that marks the assistant.
  mkdir -p "$work/Claude.app/Contents/MacOS"
  cp "$(readlink -f /usr/bin/python3)" "$work/Claude.app/Contents/MacOS/python3"

  status=0
  # The bus daemon's notes on starting services and its fd limit, and the farewells of X
  # clients still closing when the X server goes, are noise here.
  noise='Failed to set fd limit|ctivat.* service|SpiRegistry daemon is running|X connection to'
  noise+='|XIO: +fatal IO error|after [0-9]+ requests '
  PIMSEL_ASSISTANT_WORK=$work dbus-run-session -- bash "$0" "$@" \
    > >(grep -Ev "$noise") 2> >(grep -Ev "$noise" >&2) || status=$?
  exit "$status"
fi

# ---------------------------------------------------------------------------------------------
# Inside the session.
work=$PIMSEL_ASSISTANT_WORK
python=$work/Claude.app/Contents/MacOS/python3
log=$XDG_STATE_HOME/pimsel/Pimsel.log
out=$work/out
: >"$out"
pids=()
cleanup_session() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The launched stand-in is not our child: end it by the pid its window names.
  for pid in $(xdotool search --name '^Fake Assistant' getwindowpid %@ 2>/dev/null | sort -u); do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}

# One driver runs throughout, as the pet does; commands reach it through a FIFO. Each call
# sends its commands in one write, so "send press press" is a double tap.
mkfifo "$work/commands"
"$driver" <"$work/commands" >>"$out" 2>"$work/driver.err" &
pids+=($!)
exec 7>"$work/commands"
send() { printf '%s\n' "$@" >&7; }
# answers PATTERN COUNT: waits until the driver has printed COUNT lines matching PATTERN.
answers() { wait_for "(( \$(grep -cx -- '$1' $out) >= $2 ))"; }
logged() { grep -c -F -- "$1" "$log" 2>/dev/null || true; }
window_state() { xprop -id "$1" _NET_WM_STATE; }
hidden() { window_state "$1" | grep -q _NET_WM_STATE_HIDDEN; }
active_window() { xprop -root _NET_ACTIVE_WINDOW | awk '{ print $NF }'; }
accessibility_enabled() {
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled
}
# The same window id as xprop writes it (0x-prefixed, no leading zeros).
hex() { printf '0x%x' "$1"; }

show_state() {
  echo "--- driver output:" >&2; cat "$out" >&2
  echo "--- driver errors:" >&2; cat "$work/driver.err" >&2 || true
  echo "--- log:" >&2; cat "$log" >&2 2>/dev/null || true
}
trap 'status=$?; ((status == 0)) || show_state; cleanup_session; exit $status' EXIT

if [[ $mode == granted ]]; then
  mkdir -p "$XDG_DATA_HOME/applications"
  cat >"$XDG_DATA_HOME/applications/com.anthropic.claudefordesktop.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Claude
Exec=$python $fakes/fake_assistant.py
DESKTOP

  # Not running: a tap launches it, asking it to expose its interface.
  send "front?" press
  answers "front: no" 1
  wait_for "grep -q '^fake assistant up' $out" 20
  grep -qx "fake assistant up ACCESSIBILITY_ENABLED=1" "$out" || fail "launched without accessibility"
  window=$(timeout 20 xdotool search --sync --name '^Fake Assistant$' | head -1)
  win=$(hex "$window")
  wait_for '[[ $(active_window) == "$win" ]]'

  # In front: a tap asks for access, which switches accessibility on, and then minimises the
  # window through the accessibility path.
  [[ $(accessibility_enabled) == "(<false>,)" ]] || fail "accessibility was on from the start"
  send "front?" press
  answers "front: yes" 1
  wait_for "hidden $win"
  wait_for '[[ $(logged "minimized Claude") == 1 ]]'
  [[ $(accessibility_enabled) == "(<true>,)" ]] || fail "asking did not switch accessibility on"

  # Minimised: a tap restores and activates it.
  send "front?" press
  answers "front: no" 2
  wait_for "! hidden $win"
  wait_for '[[ $(active_window) == "$win" ]]'

  # A double tap presses its dictation button.
  send press press
  wait_for "grep -q 'CLICKED: Start dictation' $out"
  [[ $(logged "dictation: pressed Start dictation | Dictate (0)") == 1 ]] ||
    fail "no line for the press"
  [[ $(logged "found no mic button") == 0 ]] || fail "a dump after a press"
  echo "assistant, access granted: all checks passed"
else
  # Entries here hide any installed assistant of the machine from the pet.
  mkdir -p "$XDG_DATA_HOME/applications"
  for id in com.anthropic.claudefordesktop claude-desktop Claude; do
    printf '[Desktop Entry]\nType=Application\nName=Claude\nExec=false\nHidden=true\n' \
      >"$XDG_DATA_HOME/applications/$id.desktop"
  done
  /usr/bin/python3 "$fakes/fake_a11y_bus.py" false >"$work/a11y.out" 2>&1 &
  pids+=($!)
  wait_for "grep -q '^fake a11y bus ready' $work/a11y.out" 10
  "$python" "$fakes/fake_assistant.py" --windows 2 >>"$out" 2>"$work/fake.err" &
  assistant_pid=$!
  pids+=("$assistant_pid")
  first=$(timeout 20 xdotool search --sync --name '^Fake Assistant$' | head -1)
  second=$(timeout 20 xdotool search --sync --name '^Fake Assistant 2$' | head -1)
  xdotool windowactivate --sync "$first"
  wait_for '[[ $(active_window) == "$(hex "$first")" ]]'

  # In front without access: a tap hides the whole application.
  send "front?" press
  answers "front: yes" 1
  wait_for "hidden $(hex "$first") && hidden $(hex "$second")"
  # The line is written once the hiding is done, which can be after the windows show it.
  wait_for '[[ $(logged "hid Claude (no Accessibility access)") == 1 ]]'

  # Hidden: a tap shows both windows again.
  send "front?" press
  answers "front: no" 1
  wait_for "! hidden $(hex "$first") && ! hidden $(hex "$second")"

  # A double tap only says that access is missing.
  send press press
  wait_for '[[ $(logged "dictation: no Accessibility access yet") == 1 ]]'
  grep -q "CLICKED" "$out" && fail "pressed without access"

  # Not installed and no longer running: a tap does nothing, quietly.
  kill "$assistant_pid"
  wait_for "! xdotool search --name '^Fake Assistant' >/dev/null 2>&1"
  send press "ready?"
  answers ready 1
  sleep 1
  xdotool search --name "^Fake Assistant" >/dev/null 2>&1 && fail "something started"
  [[ -s $work/driver.err ]] && fail "the driver complained: $(cat "$work/driver.err")"
  echo "assistant, access refused: all checks passed"
fi
