# Shared by the Wayland tests: a headless sway 1.7 of its own, run as an unprivileged user when
# the test runs as root (sway refuses nothing as root, but a desktop never runs so), with a
# private runtime folder, and a virtual pointer on its seat. Source it after `set -euo
# pipefail`; it defines `work`, `pids`, `fail`, `wait_for`, `start_sway`, `start_pointer`,
# `point` and `shoot`, and cleans up on exit. A missing tool, or a sway that cannot start
# here, skips the test (exit status 77).

for tool in sway swaymsg grim setpriv python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
chmod 711 "$work"
pids=()

cleanup() {
  local pid
  exec 5>&- 2>/dev/null || true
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
  local tries=$((${2:-10} * 20))
  while ((tries-- > 0)); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

output_width=1280
output_height=800

# start_sway: a headless sway with one 1280 × 800 output; sets sway_pid, WAYLAND_DISPLAY (the
# socket's full path, so that clients need no runtime folder of sway's) and SWAYSOCK.
start_sway() {
  local runtime=$work/sway-run as_user=()
  rm -rf "$runtime"
  mkdir -m 700 "$runtime"
  if ((EUID == 0)); then
    local uid gid
    uid=$(id -u nobody) && gid=$(id -g nobody) || { echo "skipped: no user nobody"; exit 77; }
    chown "$uid:$gid" "$runtime"
    as_user=(setpriv "--reuid=$uid" "--regid=$gid" --clear-groups)
  fi
  printf 'xwayland disable\noutput * resolution %dx%d\n' "$output_width" "$output_height" \
    >"$work/sway.config"
  chmod 644 "$work/sway.config"
  env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_user[@]}" \
    sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  pids+=("$sway_pid")
  local tries=200
  until compgen -G "$runtime/sway-ipc.*.sock" >/dev/null && compgen -G "$runtime/wayland-[0-9]" >/dev/null; do
    if ! kill -0 "$sway_pid" 2>/dev/null || ((--tries == 0)); then
      echo "skipped: sway cannot run here:"
      tail -5 "$work/sway.log"
      exit 77
    fi
    sleep 0.05
  done
  SWAYSOCK=$(compgen -G "$runtime/sway-ipc.*.sock")
  WAYLAND_DISPLAY=$(compgen -G "$runtime/wayland-[0-9]")
  export SWAYSOCK WAYLAND_DISPLAY
  # Clients of this test keep their own runtime folder, not sway's.
  mkdir -m 700 -p "$work/run"
  export XDG_RUNTIME_DIR=$work/run
  if ! swaymsg -t get_outputs | grep -q '"name"'; then swaymsg create_output >/dev/null; fi
  wait_for 'swaymsg -t get_outputs | grep -q "\"width\": $output_width"'
}

# start_pointer PATH/TO/wayland_pointer: a pointer on sway's seat, driven by `point`.
start_pointer() {
  mkfifo "$work/pointer.in"
  "$1" "$output_width" "$output_height" <"$work/pointer.in" >"$work/pointer.out" &
  pids+=($!)
  exec 5>"$work/pointer.in"
  wait_for "grep -qsx ready $work/pointer.out"
}
# point move X Y | press | release: one pointer action, done once sway has taken it.
point() {
  local before
  before=$(grep -c '^done' "$work/pointer.out" || true)
  echo "$*" >&5
  wait_for "[[ \$(grep -c '^done' $work/pointer.out) -gt $before ]]"
}
# click X Y: press and release the left button at X, Y.
click() {
  point move "$1" "$2"
  point press
  point release
}

# shoot X Y WIDTH HEIGHT FILE: that part of the output as raw 8-bit RGB.
shoot() {
  grim -g "$1,$2 $3x$4" -t ppm "$work/shot.ppm"
  tail -c $(($3 * $4 * 3)) "$work/shot.ppm" >"$5"
}
