#!/usr/bin/python3
"""The pet's everyday senses as users have them, on the real program in a terminal:

- idle time comes from the desktop's own monitor (a fake GNOME idle monitor on the pet's
  session bus): the log names it, the pet sleeps when the monitor says the user is away and
  wakes when they are back;
- a change of the time zone file that TZ names moves the nightcap without a restart;
- a CLAUDE.md that is a link into a dotfiles folder, with today written as "16 December
  1990", gives the party hat.

usage: pet_senses_test.py PIMSEL FRAME_DUMP
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pet_session import Failure, PetSession, fail, load_frames  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_IDLE = os.path.join(HERE, "..", "integration", "fakes", "fake_idle_desktop.py")
ZONES = "/usr/share/zoneinfo"
PARTY_MAGENTA, NIGHT_NAVY = "ee4c9e", "3d4cb8"


def fixed_zone(local_hour):
    """(zone file, UTC offset in hours) of a zone in which it is now about `local_hour`."""
    offset = (local_hour - time.gmtime().tm_hour) % 24
    if offset > 12:
        offset -= 24
    return os.path.join(ZONES, "Etc", "GMT%+d" % -offset), offset  # Etc signs run west


def use_zone(pet, local_hour):
    """Points the pet's TZ at a file of its own holding a zone where it is `local_hour`."""
    path, offset = fixed_zone(local_hour)
    shutil.copy(path, os.path.join(pet.home, "zone"))
    pet.env["TZ"] = ":" + os.path.join(pet.home, "zone")
    return offset


def move_zone(pet, local_hour):
    """Replaces the zone file under the running pet, as a package update or timedated does."""
    path, _ = fixed_zone(local_hour)
    shutil.copy(path, os.path.join(pet.home, "zone.new"))
    os.rename(os.path.join(pet.home, "zone.new"), os.path.join(pet.home, "zone"))


def shows_colour(pet, colour, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        picture = pet.decode()
        if picture and any(picture[i:i + 6] == colour for i in range(0, len(picture), 6)):
            return True
        time.sleep(0.05)
    return False


def wait_for_log(pet, text, seconds):
    deadline = time.monotonic() + seconds
    while text not in pet.log():
        if time.monotonic() > deadline:
            raise Failure("the log never said %r; it holds:\n%s" % (text, pet.log()))
        time.sleep(0.05)


def session():
    pet = PetSession(PIMSEL)
    os.makedirs(pet.home, exist_ok=True)
    return pet


def idle_from_the_desktop(frames):
    pet = session()
    fake = None
    try:
        use_zone(pet, 12)
        pet.start_bus()
        env = dict(pet.env, DBUS_SESSION_BUS_ADDRESS=pet.bus_address)
        fake = subprocess.Popen(["/usr/bin/python3", FAKE_IDLE, "mutter"], env=env,
                                stdout=subprocess.PIPE, text=True)
        if not fake.stdout.readline().startswith("fake mutter ready"):
            raise Failure("the fake idle monitor did not start")
        control = ["gdbus", "call", "--session", "--dest", "org.gnome.Mutter.IdleMonitor",
                   "--object-path", "/org/pimsel/FakeIdle", "--method"]
        # The user has been away for 200 s when the pet starts; the X11 counter would know
        # nothing of it (there is no display).
        subprocess.run(control + ["org.pimsel.FakeIdle.Away", "200000"], env=env, check=True,
                       capture_output=True)
        pet.start()
        wait_for_log(pet, "idle time from GNOME's idle monitor", 15)
        asleep = frames["snooze"] - frames["restImage"]
        pet.wait_for(asleep, "sleep after 200 s away", 20)
        # Back at the keyboard: the monitor's user-active watch fires.
        subprocess.run(control + ["org.pimsel.FakeIdle.Back"], env=env, check=True,
                       capture_output=True)
        # Awake means no sleeping frame for a whole snooze loop and more.
        deadline = time.monotonic() + 20
        last_asleep = time.monotonic()
        while time.monotonic() - last_asleep < 4:
            if pet.decode() in asleep:
                last_asleep = time.monotonic()
            if time.monotonic() > deadline:
                raise Failure("the pet slept on after the user was back")
            time.sleep(0.05)
    finally:
        if fake:
            fake.terminate()
            fake.wait()
        pet.close()


def zone_change_moves_the_nightcap():
    pet = session()
    try:
        use_zone(pet, 12)
        pet.start()
        if shows_colour(pet, NIGHT_NAVY, 4):
            raise Failure("a nightcap at noon")
        move_zone(pet, 0)
        if not shows_colour(pet, NIGHT_NAVY, 20):
            raise Failure("no nightcap after the zone moved to midnight")
    finally:
        pet.close()


def linked_notes_give_the_party_hat():
    pet = session()
    try:
        offset = use_zone(pet, 12)
        today = time.gmtime(time.time() + offset * 3600)
        dotfiles = os.path.join(pet.home, "dotfiles")
        os.makedirs(dotfiles)
        os.makedirs(os.path.join(pet.home, ".claude"))
        with open(os.path.join(dotfiles, "CLAUDE.md"), "w") as notes:
            notes.write("# About me\nI was born on %d %s 1990\n"
                        % (today.tm_mday, time.strftime("%B", today)))
        os.symlink(os.path.join(dotfiles, "CLAUDE.md"),
                   os.path.join(pet.home, ".claude", "CLAUDE.md"))
        pet.start()
        wait_for_log(pet, "birthday found in Claude memory", 10)
        if not shows_colour(pet, PARTY_MAGENTA, 15):
            raise Failure("no party hat on the birthday")
    finally:
        pet.close()


def main():
    global PIMSEL
    PIMSEL, frame_dump = sys.argv[1], sys.argv[2]
    for needed in (os.path.join(ZONES, "Etc", "GMT-12"), os.path.join(ZONES, "Etc", "GMT+12")):
        if not os.path.exists(needed):
            print("SKIP: tzdata is not installed")
            sys.exit(77)
    frames = load_frames(frame_dump, ["restImage", "snooze"])
    try:
        idle_from_the_desktop(frames)
        zone_change_moves_the_nightcap()
        linked_notes_give_the_party_hat()
    except Failure as failure:
        fail(str(failure))
    print("pet senses: ok")


if __name__ == "__main__":
    main()
