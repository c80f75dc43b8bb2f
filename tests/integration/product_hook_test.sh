#!/bin/bash
# pimsel --hook on a private session bus: real-looking hook events from the assistant's tool
# become the right signals, in order; events the pet does not follow and broken input send
# nothing and still exit 0; a rate limit leaves the limit-hit note before its signal.
# Usage: product_hook_test.sh PIMSEL DRIVER
set -euo pipefail
source "$(dirname "$0")/dbus_lib.sh"
in_session "$0" "$@"
PIMSEL=$1
DRIVER=$2
export HOME="$WORK/home"
mkdir -p "$HOME"

start_driver --hooks

# Sends one event; the hook must exit 0 and say nothing.
hook() {
  local status=0
  "$PIMSEL" --hook <<<"$1" >"$WORK/hook.out" 2>"$WORK/hook.err" || status=$?
  [[ $status -eq 0 ]] || fail "--hook exited with $status for $1"
  [[ ! -s "$WORK/hook.out" && ! -s "$WORK/hook.err" ]] ||
    fail "--hook printed something for $1: $(cat "$WORK/hook.out" "$WORK/hook.err")"
}

pre() {
  printf '{"session_id":"abc","transcript_path":"/tmp/t.jsonl","cwd":"/tmp","hook_event_name":"PreToolUse","tool_name":"%s","tool_input":{"command":"ls; rm -rf $HOME"}}' "$1"
}

# send EVENT SIGNAL...: the signals the event gives, in order, each with the session id.
expected=()
send() {
  hook "$1"
  local signal
  for signal in "${@:2}"; do expected+=("hook com.pimsel.$signal abc"); done
}

send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"UserPromptSubmit","prompt":"fix the build"}' working
send "$(pre Read)" working read
send "$(pre Grep)" working read
send "$(pre TodoWrite)" working
send "$(pre Edit)" working type
send "$(pre MultiEdit)" working type
send "$(pre WebSearch)" working surf
send "$(pre Bash)" working command
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"PostToolUse","tool_name":"Bash","tool_input":{"command":"make"},"tool_response":{"stdout":"ok","stderr":"","interrupted":false}}' working passed
send "$(pre Bash)" working command
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"PostToolUseFailure","tool_name":"Bash","tool_input":{"command":"make"},"error":"Exit code 2","is_interrupt":false}' working failed
send "$(pre Bash)" working command
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"PostToolUseFailure","tool_name":"Bash","tool_input":{"command":"make"},"error":"Interrupted","is_interrupt":true}' failed done
send "$(pre Task)" working agents
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"SubagentStop","stop_hook_active":false}' agentsback
send "$(pre AskUserQuestion)" working question
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"make"}}' attention
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"Notification","message":"Claude needs your permission to use Bash","notification_type":"permission_prompt"}' attention
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"Notification","message":"Claude is waiting for your input","notification_type":"idle_prompt"}'
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"Notification","message":"Signed in","notification_type":"auth_success"}'
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"StopFailure","error":"overloaded"}'
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"SessionEnd","reason":"exit"}' done
send '{"session_id":"abc","cwd":"/tmp","hook_event_name":"Stop","stop_hook_active":false}' done
[[ ! -e "$HOME/.claude" ]] || fail "an event without a rate limit touched ~/.claude"

limit_event='{"session_id":"abc","cwd":"/tmp","hook_event_name":"StopFailure","error":"rate_limit","message":"5-hour limit reached \u2219 resets 5pm","resets_at":1767225600}'
# A link planted at the note's path is replaced by the note; what it pointed to stays as it was.
note="$HOME/.claude/pimsel-limit-hit.json"
mkdir -m 700 "$HOME/.claude"
echo 'export PATH=$HOME/bin:$PATH' >"$HOME/.bashrc"
cp "$HOME/.bashrc" "$WORK/bashrc"
ln -s "$HOME/.bashrc" "$note"
send "$limit_event" limit
[[ "$(cat "$note")" == "$limit_event" ]] || fail "the note holds: $(cat "$note")"
[[ "$(stat -c %a "$note")" == 600 ]] || fail "the note's mode is $(stat -c %a "$note")"
[[ -z "$(find "$HOME/.claude" -mindepth 1 -name '.*')" ]] || fail "a temporary file was left behind"
cmp -s "$HOME/.bashrc" "$WORK/bashrc" || fail "the hook wrote through a planted link: $(cat "$HOME/.bashrc")"
[[ -f "$note" && ! -L "$note" ]] || fail "the planted link stayed"

wait_for_line "$DRIVER_OUT" '^hook com\.pimsel\.limit abc$'
stop_driver
expect_lines "$DRIVER_OUT" '^hook ' "${expected[@]}"

# Broken input: exit 0, one line on standard error, nothing sent.
big="$WORK/big.json"
head -c 5000000 /dev/zero | tr '\0' ' ' >"$big"
for input in 'not json' '' '["Stop"]' '{"hook_event_name":"Stop"' "$big"; do
  status=0
  if [[ "$input" == "$big" ]]; then
    "$PIMSEL" --hook <"$big" >/dev/null 2>"$WORK/hook.err" || status=$?
  else
    "$PIMSEL" --hook <<<"$input" >/dev/null 2>"$WORK/hook.err" || status=$?
  fi
  [[ $status -eq 0 ]] || fail "--hook exited with $status for broken input '$input'"
  [[ $(wc -l <"$WORK/hook.err") -eq 1 ]] || fail "broken input '$input': $(cat "$WORK/hook.err")"
done

# Without a session bus the hook still exits 0 and says why in one line.
status=0
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY XDG_RUNTIME_DIR="$WORK" "$PIMSEL" --hook \
  <<<'{"hook_event_name":"Stop"}' 2>"$WORK/hook.err" || status=$?
[[ $status -eq 0 && $(wc -l <"$WORK/hook.err") -eq 1 ]] ||
  fail "no bus: status $status, $(cat "$WORK/hook.err")"
echo "hook: ok"
