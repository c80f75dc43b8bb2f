#!/usr/bin/python3
"""The pet as a user runs it in a terminal: build/pimsel --terminal in tmux on a private
session bus. Hook signals sent with `pimsel --signal` change what it shows, and a click on
the pet ends an alert. What the terminal shows is decoded back to pixels and recognised
among the frames of the clips it should be playing.

usage: pet_in_terminal_test.py PIMSEL FRAME_DUMP
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pet_session import Failure, PetSession, fail, load_frames  # noqa: E402


def check(pet, frames):
    pet.wait_for(frames["wave"] | frames["restImage"], "the opening wave", 5)
    pet.wait_for(frames["restImage"], "the resting pet", 5)

    def send(name):
        if pet.signal(name) != 0:
            raise Failure("pimsel --signal %s failed" % name)

    send("type")
    pet.wait_for(frames["laptopOut"], "the laptop coming out", 2)
    pet.wait_for(frames["typingChunk"], "the typing loop", 3)
    time.sleep(3.5)  # a whole typing chunk later it is still typing
    pet.wait_for(frames["typingChunk"], "typing on", 0.5)

    send("done")
    pet.wait_for(frames["laptopAway"], "the laptop put away", 2)

    send("attention")
    pet.wait_for(frames["alert"], "the alert", 4)
    pet.click(10, 8)  # on the pet's body; a single tap acts 0.3 s later
    deadline = time.monotonic() + 2
    while pet.decode() in frames["alert"] and time.monotonic() < deadline:
        time.sleep(0.02)
    if pet.decode() in frames["alert"]:
        raise Failure("a click did not end the alert")
    pet.stays_off(frames["alert"] - frames["restImage"], "the alert", 1.5)


def main():
    pimsel, frame_dump = sys.argv[1], sys.argv[2]
    frames = load_frames(frame_dump, ["restImage", "wave", "laptopOut", "typingChunk",
                                      "laptopAway", "alert"])
    try:
        with PetSession(pimsel) as pet:
            check(pet, frames)
    except Failure as failure:
        fail(str(failure))
    print("pet in terminal: ok")


if __name__ == "__main__":
    main()
