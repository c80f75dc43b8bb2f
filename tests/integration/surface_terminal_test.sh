#!/usr/bin/env bash
# The terminal surface in tmux on a private socket: the picture decoded back from the pane,
# mouse modes, clicks, a terminal too small for the picture, and the terminal put back as it was
# after SIGTERM, Ctrl-C, "q" and exit().
#   surface_terminal_test.sh PATH/TO/surface_driver
set -euo pipefail

driver=$1
for tool in tmux stty; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/surface_golden.txt
work=$(mktemp -d)
socket=pimsel-surfaces-$$-$RANDOM
server_pid=

cleanup() {
  if [[ -n $server_pid ]]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The automatic choice must not find an X display here.
unset DISPLAY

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

t() { tmux -L "$socket" -f /dev/null "$@"; }

# start NAME COLS ROWS [DRIVER OPTIONS...]: runs the driver in a new tmux window NAME, between
# two records of the line settings; the shell then stays so that the pane can be inspected.
start() {
  local name=$1 cols=$2 rows=$3
  shift 3
  local command="stty -g >$work/$name.before; $driver --log $work/$name.log $*;"
  command+=" stty -g >$work/$name.after; exec sleep 600"
  if [[ -z $server_pid ]]; then
    t new-session -d -s "$name" -x "$cols" -y "$rows" "$command"
    server_pid=$(t display -p '#{pid}')
  else
    t new-session -d -s "$name" -x "$cols" -y "$rows" "$command"
  fi
  wait_for "grep -qsx ready $work/$name.log"
}

flags() { t display -p -t "$1" '#{alternate_on} #{mouse_standard_flag} #{mouse_sgr_flag} #{cursor_flag}'; }
driver_pid() { awk '$1 == "pid" { print $2 }' "$work/$1.log"; }
presses() { grep -cx pressed "$work/$1.log" || true; }

# shows_picture NAME [COLS ROWS]: the pane shows the golden picture (or its top-left part).
shows_picture() {
  t capture-pane -e -p -t "$1" >"$work/$1.capture"
  /usr/bin/python3 "$here/surface_check.py" terminal "$work/$1.capture" "$golden" "${@:2}" \
    >"$work/$1.diff"
}

# tmux takes in the driver's output on its own time, so the pane is polled.
check_picture() {
  local tries=100
  until shows_picture "$@"; do
    if ((--tries == 0)); then
      cat "$work/$1.diff" >&2
      fail "$1: the pane does not show the picture"
    fi
    sleep 0.05
  done
}

# check_restored NAME: the modes are off, the cursor is back and the line settings are as before.
check_restored() {
  wait_for "[[ -s $work/$1.after ]]"
  [[ $(flags "$1") == "0 0 0 1" ]] || fail "$1: terminal not restored: $(flags "$1")"
  cmp -s "$work/$1.before" "$work/$1.after" || fail "$1: line settings not restored"
}

click() {  # click NAME COL ROW: press and release, as xterm reports them
  t send-keys -t "$1" -l $'\e[<0;'"$2;$3M"
  t send-keys -t "$1" -l $'\e[<0;'"$2;$3m"
}

# --- The picture, the modes and clicks.
start main 80 24 --surface terminal
wait_for '[[ $(flags main) == "1 1 1 0" ]]'
check_picture main
click main 17 6
wait_for '[[ $(presses main) == 1 ]]'
click main 60 6                                     # beside the picture
t send-keys -t main -l $'\e[<64;5;5M'              # the wheel over the picture
t send-keys -t main -l $'\e[<0;3'                  # a click whose report arrives in pieces
t send-keys -t main -l $'4;12M\e[<0;34;1'
t send-keys -t main -l 'm'
wait_for '[[ $(presses main) == 2 ]]'
click main 1 1
wait_for '[[ $(presses main) == 3 ]]'
sleep 0.3
[[ $(presses main) == 3 ]] || fail "expected 3 presses, got $(presses main)"

kill -TERM "$(driver_pid main)"
wait_for "grep -qsx stopped $work/main.log"
check_restored main

# --- Ctrl-C (a plain byte in raw mode) and "q" quit like SIGINT; exit() restores too.
for key in $'\x03' q; do
  name=key$(printf '%d' "'$key")
  start "$name" 80 24 --surface terminal
  t send-keys -t "$name" -l "$key"
  wait_for "grep -qsx stopped $work/$name.log"
  check_restored "$name"
done

start exit 80 24 --surface terminal --exit-on-press
click exit 10 3
wait_for "[[ -s $work/exit.after ]]"
grep -qx pressed "$work/exit.log" || fail "exit: the press was not seen"
! grep -qx stopped "$work/exit.log" || fail "exit: left through the signal path, not exit()"
check_restored exit

# --- A terminal smaller than the picture shows a one-line note instead of a cut-off pet, and
# the picture once it is large enough; a click on the note is no press.
shows_note() {  # shows_note NAME TEXT: the pane holds TEXT on its first line and nothing else
  local pane
  pane=$(t capture-pane -p -t "$1")
  [[ $(head -n 1 <<<"$pane") == "$2" && -z $(tail -n +2 <<<"$pane" | tr -d ' \n') ]]
}
start small 20 5 --surface automatic
wait_for "shows_note small 'Pimsel: 34x12 needed'"
click small 3 1
t resize-window -t small -x 70 -y 11
wait_for "shows_note small 'Pimsel needs a terminal of at least 34 x 12 characters.'"
t resize-window -t small -x 50 -y 15
check_picture small
[[ $(presses small) == 0 ]] || fail "small: a click on the note pressed the pet"

# --- Standard output that is no terminal.
if "$driver" --surface terminal >"$work/plain.out" 2>"$work/plain.err"; then
  fail "a terminal surface on a file"
fi
grep -q "standard output is not a terminal" "$work/plain.err" || fail "no reason: $(cat "$work/plain.err")"

echo "terminal surface: all checks passed"
