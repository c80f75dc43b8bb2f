#!/usr/bin/python3
"""The assistant's hook story as the pet tells it: build/pimsel --terminal in tmux on a
private session bus, driven only by `pimsel --hook` with the JSON the assistant's
command-line tool hands its hooks, and checked by the frames the terminal shows.

usage: pet_hook_story_test.py PIMSEL FRAME_DUMP STORY
STORY: approval, long-commands, quick-command, sessions, interrupt, idle-prompt, startup-limit
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pet_session import PATIENCE, Failure, PetSession, fail, load_frames  # noqa: E402

CLIPS = ["restImage", "wave", "laptopOut", "typingChunk", "laptopAway", "buttonIn",
         "buttonChunk", "buttonOut", "passedHop", "failedShrug", "alert", "questionAlert",
         "slowSign"]


class Tool:
    """One session of the assistant's tool, sending its hook events through `pimsel --hook`."""

    def __init__(self, pet, session_id):
        self.pet = pet
        self.session_id = session_id
        self.uses = 0

    def hook(self, event, **fields):
        payload = {"session_id": self.session_id,
                   "transcript_path": "/home/u/.claude/projects/app/%s.jsonl" % self.session_id,
                   "cwd": "/home/u/src/app", "hook_event_name": event, **fields}
        self.pet.wait_listening()
        done = subprocess.run([self.pet.pimsel, "--hook"], input=json.dumps(payload),
                              env=self.pet.env, capture_output=True, text=True, timeout=10)
        if done.returncode != 0 or done.stderr:
            raise Failure("pimsel --hook %s: status %d, said %r"
                          % (event, done.returncode, done.stderr))

    def prompt(self, text="fix the build"):
        self.hook("UserPromptSubmit", prompt=text)

    def new_use(self):
        self.uses += 1
        return "toolu_%s_%02d" % (self.session_id[:8], self.uses)

    def pre(self, tool, tool_input, use):
        self.hook("PreToolUse", tool_name=tool, tool_input=tool_input, tool_use_id=use)

    def post(self, tool, tool_input, use, response=None):
        self.hook("PostToolUse", tool_name=tool, tool_input=tool_input, tool_use_id=use,
                  tool_response=response or {})

    def failure(self, tool, tool_input, use, interrupt=False):
        self.hook("PostToolUseFailure", tool_name=tool, tool_input=tool_input, tool_use_id=use,
                  error="Exit code 2" if not interrupt else "Interrupted by user",
                  is_interrupt=interrupt)

    def edit_round(self):
        use = self.new_use()
        args = {"file_path": "/home/u/src/app/main.c", "old_string": "a", "new_string": "b"}
        self.pre("Edit", args, use)
        self.post("Edit", args, use, {"filePath": args["file_path"]})

    def stop(self):
        self.hook("Stop", stop_hook_active=False, last_assistant_message="Done.")

    def notify(self, kind, message):
        self.hook("Notification", notification_type=kind, message=message)


BUILD = {"command": "make -j8 test", "description": "Build and run the tests"}
OK = {"stdout": "all 212 tests passed", "stderr": "", "interrupted": False}


def wait_for_each(waits, seconds):
    """Watches several pets at once for (pet, frames, what): a short clip on one pet is not
    missed while the other is watched."""
    waiting = list(waits)
    seconds *= PATIENCE
    deadline = time.monotonic() + seconds
    while waiting:
        waiting = [(pet, frames, what) for pet, frames, what in waiting
                   if pet.decode() not in frames]
        if waiting and time.monotonic() > deadline:
            raise Failure("%s did not show within %.1f s" % (waiting[0][2], seconds))
        time.sleep(0.02)


def settle(pet, f):
    pet.wait_for(f["wave"] | f["restImage"], "the opening wave", 5)
    pet.wait_for(f["restImage"], "the resting pet", 5)


def approval(pet, f):
    """The user approves a command; the alert ends when the assistant goes on."""
    settle(pet, f)
    tool = Tool(pet, "0d5e8f3a-3c1e-4f7b-9a2d-6b8c1e4f5a70")
    tool.prompt()
    use = tool.new_use()
    tool.pre("Bash", BUILD, use)
    pet.wait_for(f["buttonChunk"], "the button for the command", 4)
    tool.hook("PermissionRequest", tool_name="Bash", tool_input=BUILD)
    tool.notify("permission_prompt", "Claude needs your permission to use Bash")
    pet.wait_for(f["alert"], "the alert", 2)
    time.sleep(4)  # the user reads the command and approves; the command runs
    pet.wait_for(f["alert"], "the alert while the user decides", 1)
    tool.post("Bash", BUILD, use, OK)
    pet.wait_for(f["passedHop"], "the hop after the approved command", 4)
    tool.edit_round()
    pet.wait_for(f["typingChunk"] - f["alert"], "typing again", 6)
    pet.stays_off(f["alert"] - f["restImage"], "the alert", 2)


def long_commands(pets, f):
    """A 30 s build keeps the button and ends in a hop (one pet) or a shrug (the other)."""
    passing, failing = pets
    tools = []
    for pet, session in ((passing, "7a1c"), (failing, "7b2d")):
        settle(pet, f)
        tool = Tool(pet, session + "e2c4-1111-4a4a-8b8b-0c0c0c0c0c0c")
        tool.prompt("run the tests")
        use = tool.new_use()
        tool.pre("Bash", BUILD, use)
        tools.append((tool, use))
    wait_for_each([(pet, f["buttonChunk"], "the button") for pet in pets], 10)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:  # the build runs: the button stays, no laptop
        for pet in pets:
            if pet.decode() in (f["laptopOut"] | f["typingChunk"] | f["buttonOut"]) - f["restImage"]:
                raise Failure("the pet put the button away while the build still ran")
        time.sleep(0.1)
    (tool, use), (other, other_use) = tools
    tool.post("Bash", BUILD, use, OK)
    other.failure("Bash", BUILD, other_use)
    wait_for_each([(passing, f["passedHop"] - f["failedShrug"], "the hop after a 30 s build"),
                   (failing, f["failedShrug"] - f["passedHop"], "the shrug after a 30 s build")],
                  10)


def quick_command(pet, f):
    """A quick command's result overtakes its start; the hop still shows."""
    settle(pet, f)
    tool = Tool(pet, "5c3b9d2e-0a4f-4e61-8d7c-2f1e0b9a8c76")
    tool.prompt()
    use = tool.new_use()
    ls = {"command": "ls", "description": "List files"}
    tool.post("Bash", ls, use, {"stdout": "Makefile\nmain.c", "stderr": ""})
    tool.pre("Bash", ls, use)
    pet.wait_for(f["passedHop"] - f["restImage"], "the hop of the quick command", 10)


def sessions(pet, f):
    """Two sessions at once: the first Stop keeps the laptop out, the second puts it away."""
    settle(pet, f)
    first = Tool(pet, "aaaa1111-2222-4333-8444-555566667777")
    second = Tool(pet, "bbbb1111-2222-4333-8444-555566667777")
    first.prompt()
    second.prompt("write the docs")
    first.edit_round()
    second.edit_round()
    pet.wait_for(f["typingChunk"], "typing", 5)
    first.stop()
    pet.stays_off(f["laptopAway"] - f["typingChunk"] - f["laptopOut"],
                  "the laptop put away while the second session works", 4)
    pet.wait_for(f["typingChunk"], "still typing", 1)
    second.edit_round()
    second.stop()
    pet.wait_for(f["laptopAway"] - f["typingChunk"] - f["laptopOut"],
                 "the laptop put away after the last Stop", 5)


def interrupt(pet, f):
    """The user interrupts a command: a shrug, then the button goes away; no Stop follows."""
    settle(pet, f)
    tool = Tool(pet, "c0ffee00-1234-4abc-9def-0123456789ab")
    tool.prompt()
    use = tool.new_use()
    tool.pre("Bash", BUILD, use)
    pet.wait_for(f["buttonChunk"], "the button", 4)
    time.sleep(1)
    tool.failure("Bash", BUILD, use, interrupt=True)
    pet.wait_for(f["failedShrug"] - f["passedHop"], "the shrug of the interrupted command", 4)
    pet.wait_for(f["restImage"], "the resting pet after the button was put away", 8)
    pet.stays_off((f["buttonChunk"] | f["typingChunk"]) - f["restImage"], "work", 4)


def idle_prompt(pet, f):
    """The tool's "waiting for you" after a Stop is no question."""
    settle(pet, f)
    tool = Tool(pet, "1d1e0000-aaaa-4bbb-8ccc-dddddddddddd")
    tool.prompt()
    tool.edit_round()
    pet.wait_for(f["typingChunk"], "typing", 5)
    tool.stop()
    pet.wait_for(f["laptopAway"] - f["typingChunk"] - f["laptopOut"], "the laptop put away", 5)
    tool.notify("idle_prompt", "Claude is waiting for your input")
    pet.stays_off(f["questionAlert"] - f["restImage"], "a question mark", 3)


def startup_limit(pet, f):
    """Started at 95 % of a limit, the pet waves and then shows the SLOW sign."""
    pet.wait_for(f["wave"] - f["restImage"], "the opening wave", 5)
    pet.wait_for(f["slowSign"] - f["wave"] - f["restImage"], "the SLOW sign after the wave", 8)


def write_limits(home):
    folder = os.path.join(home, ".claude")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "pimsel-limits.json"), "w") as out:
        json.dump({"five_hour": {"used": 95, "resets_at": int(time.time()) + 3600}}, out)


def main():
    pimsel, frame_dump, story = sys.argv[1], sys.argv[2], sys.argv[3]
    frames = load_frames(frame_dump, CLIPS)
    single = {"approval": approval, "quick-command": quick_command, "sessions": sessions,
              "interrupt": interrupt, "idle-prompt": idle_prompt}
    try:
        if story in single:
            with PetSession(pimsel) as pet:
                single[story](pet, frames)
        elif story == "long-commands":
            with PetSession(pimsel) as passing, PetSession(pimsel) as failing:
                long_commands((passing, failing), frames)
        elif story == "startup-limit":
            pet = PetSession(pimsel)
            try:
                write_limits(pet.home)
                pet.start()
                startup_limit(pet, frames)
            finally:
                pet.close()
        else:
            fail("unknown story " + story)
    except Failure as failure:
        fail("%s: %s" % (story, failure))
    print("hook story %s: ok" % story)


if __name__ == "__main__":
    main()
