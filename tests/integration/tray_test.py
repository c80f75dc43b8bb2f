#!/usr/bin/python3
"""The tray surface against a fake panel (watcher and host) on a private session bus.

  tray_test.py SCENARIO PATH/TO/tray_driver        (run under dbus-run-session)

Scenarios:
  panel         the watcher is there first: registration, the item's properties, both icon
                sizes decoded back to cells, NewIcon only when the pixels change, Activate as
                the one press and the other methods as none.
  late_watcher  no watcher at start: one line on stderr and the pet in a fallback window (under
                Xvfb when installed); the watcher appears, the item registers with the frame
                shown meanwhile and the window closes; the panel restarts and all of it repeats
                without another line on stderr.
  no_bus        no session bus at all: one line on stderr and the fallback.
  bus_lost      the session bus goes away under a registered item: the pet goes to the fallback
                and carries on showing frames.
  pet_quit      the real pet with --tray (tray_test.py pet_quit PATH/TO/pimsel): without a panel
                it says why on stderr and in its log; a second start is refused; the menu's Quit
                ends it with status 0.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "fakes"))
from fake_sni_watcher import FakeWatcher, pump  # noqa: E402

COLS, ROWS = 34, 23
WORK = tempfile.mkdtemp(prefix="pimsel-tray-test.")
STARTED = []


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


# A liveness bound with room for a loaded machine (CI runs the tests two at a time on two cores).
def wait_until(predicate, what, seconds=15.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        if predicate():
            return
        time.sleep(0.01)
    fail("timed out waiting for " + what)


def load_golden():
    legend, grid = {}, []
    with open(os.path.join(HERE, "surface_golden.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) == 4:
                legend[tuple(int(v) for v in parts[1:])] = parts[0]
            else:
                grid.append(line)
    return legend, grid


LEGEND, KNOWN = load_golden()


def other_grid():
    """What the driver's "other" picture shows: the known one with the red block cleared and a
    short red bar added."""
    rows = [list(row) for row in KNOWN]
    for r in range(1, 7):
        for c in range(2, 10):
            rows[r][c] = "."
    for c in range(26, 29):
        rows[5][c] = "R"
    return ["".join(row) for row in rows]


OTHER = other_grid()


def decode(pixmap):
    """One IconPixmap entry back to one character per cell; every pixel of a cell must agree.
    Transparent is ".", an opaque colour its legend letter, anything else "?"."""
    width, height, data = pixmap
    scale = width // COLS
    if scale < 1 or width != COLS * scale or height != ROWS * scale:
        fail("icon of %dx%d is not the canvas at a whole scale" % (width, height))
    if len(data) != width * height * 4:
        fail("icon of %dx%d carries %d bytes" % (width, height, len(data)))
    grid = []
    for row in range(ROWS):
        line = ""
        for col in range(COLS):
            seen = set()
            for y in range(row * scale, (row + 1) * scale):
                for x in range(col * scale, (col + 1) * scale):
                    i = (y * width + x) * 4
                    seen.add(bytes(data[i:i + 4]))
            if len(seen) != 1:
                line += "?"
                continue
            a, r, g, b = next(iter(seen))
            line += "." if a == 0 else LEGEND.get((r, g, b), "?") if a == 255 else "?"
        grid.append(line)
    return grid


def check_icon(props, expected, what):
    pixmaps = props["IconPixmap"]
    sizes = sorted((w, h) for w, h, _ in pixmaps)
    if sizes != [(34, 23), (68, 46)]:
        fail("%s: icon sizes %s" % (what, sizes))
    for pixmap in pixmaps:
        grid = decode(pixmap)
        if grid != expected:
            print("expected".ljust(COLS + 3) + "actual (%dx%d)" % pixmap[:2])
            for want, got in zip(expected, grid):
                print(want, "  ", got, "" if want == got else " <")
            fail("%s: the icon does not show the picture" % what)


class Driver:
    def __init__(self, path, env):
        self.stderr_path = os.path.join(WORK, "driver.err")
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=open(self.stderr_path, "w"), env=env)
        STARTED.append(self.proc)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.lines = []
        self.partial = b""
        self.bus_name = None
        wait_until(lambda: "ready" in self.read(), "the driver to start")
        for line in self.lines:
            if line.startswith("bus "):
                self.bus_name = line[4:]

    def read(self):
        try:
            self.partial += os.read(self.proc.stdout.fileno(), 65536)
        except BlockingIOError:
            pass
        *complete, self.partial = self.partial.split(b"\n")
        self.lines += [line.decode() for line in complete]
        return self.lines

    def send(self, command):
        before = self.read().count("shown " + command)
        self.proc.stdin.write(command.encode() + b"\n")
        self.proc.stdin.flush()
        wait_until(lambda: self.read().count("shown " + command) > before,
                   "the driver to show " + command)

    def presses(self):
        return self.read().count("pressed")

    def errors(self):
        with open(self.stderr_path) as f:
            return f.read().splitlines()

    def stop(self):
        self.proc.stdin.close()
        if self.proc.wait(timeout=10) != 0:
            fail("the driver exited with status %d" % self.proc.returncode)
        self.read()
        if self.lines[-1:] != ["stopped"]:
            fail("the driver did not stop cleanly: %s" % self.lines)


def driver_env(display=None, bus=True, address=None):
    env = dict(os.environ)
    runtime = tempfile.mkdtemp(dir=WORK)
    os.chmod(runtime, 0o700)
    env["XDG_RUNTIME_DIR"] = runtime
    env.pop("DISPLAY", None)
    env.pop("XAUTHORITY", None)
    if display:
        env["DISPLAY"] = display
    if not bus:
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    if address:
        env["DBUS_SESSION_BUS_ADDRESS"] = address
    return env


def start_xvfb():
    """A private X server for the fallback window, or None when Xvfb is not installed."""
    if not shutil.which("Xvfb") or not shutil.which("xwininfo"):
        print("note: Xvfb or xwininfo missing; the fallback window is not checked")
        return None
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    STARTED.append(proc)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def pet_windows(display):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env={**os.environ, "DISPLAY": display},
                          capture_output=True, text=True).stdout
    return sum(1 for line in tree.splitlines() if '"Pimsel"' in line)


def registered(watcher, name, count=1):
    return sum(1 for service, _ in watcher.registrations if service == name) >= count


def scenario_panel(driver_path):
    watcher = FakeWatcher()
    watcher.start()
    driver = Driver(driver_path, driver_env())
    name = driver.bus_name
    if not name or not name.startswith("org.kde.StatusNotifierItem-%d-" % driver.proc.pid):
        fail("bus name %r" % name)
    wait_until(lambda: registered(watcher, name), "the item to register")
    if watcher.owner_of(name) != watcher.registrations[0][1]:
        fail("registered by another connection than the one owning %s" % name)

    props = watcher.properties(name)
    expected = {"Category": "ApplicationStatus", "Id": "pimsel", "Title": "Pimsel",
                "Status": "Active", "IconName": "", "ItemIsMenu": False, "Menu": "/MenuBar"}
    for key, value in expected.items():
        if props.get(key) != value:
            fail("property %s is %r, expected %r" % (key, props.get(key), value))
    if props["IconPixmap"] != []:
        fail("an icon before any frame: %d pixmaps" % len(props["IconPixmap"]))

    # Each row: the command, then the NewIcon signals seen so far and the picture on show.
    steps = [("known", 1, KNOWN), ("known", 1, KNOWN), ("copy", 1, KNOWN), ("other", 2, OTHER),
             ("other", 2, OTHER), ("known", 3, KNOWN)]
    for command, signals, picture in steps:
        driver.send(command)
        watcher.settle(name)
        if watcher.icons_from(name) != signals:
            fail("after %s: %d NewIcon signals, expected %d"
                 % (command, watcher.icons_from(name), signals))
        check_icon(watcher.properties(name), picture, "after " + command)

    watcher.call(name, "Activate", "(ii)", (10, 20))
    wait_until(lambda: driver.presses() == 1, "Activate to press")
    watcher.call(name, "SecondaryActivate", "(ii)", (10, 20))
    watcher.call(name, "ContextMenu", "(ii)", (10, 20))
    watcher.call(name, "Scroll", "(is)", (3, "vertical"))
    watcher.call(name, "Activate", "(ii)", (0, 0))
    wait_until(lambda: driver.presses() == 2, "the second Activate to press")
    watcher.settle(name)
    if driver.presses() != 2:
        fail("%d presses for two activations and three other calls" % driver.presses())

    # The menu offers Quit, and choosing it asks to quit without pressing the pet.
    items = watcher.menu_items(name, props["Menu"])
    if [label for _, label in items] != ["Quit"]:
        fail("menu entries %s" % items)
    watcher.choose(name, props["Menu"], items[0][0])
    wait_until(lambda: "quit chosen" in driver.read(), "Quit to be chosen")
    if driver.presses() != 2:
        fail("choosing Quit pressed the pet")

    driver.stop()
    if driver.errors():
        fail("stderr with a panel present: %s" % driver.errors())


def scenario_late_watcher(driver_path):
    display = start_xvfb()
    driver = Driver(driver_path, driver_env(display))
    name = driver.bus_name
    driver.send("known")
    wait_until(lambda: driver.errors(), "a line on stderr")
    errors = driver.errors()
    if len(errors) != 1 or "StatusNotifierWatcher" not in errors[0]:
        fail("stderr without a watcher: %s" % errors)
    if display:
        wait_until(lambda: pet_windows(display) == 1, "the fallback window")

    watcher = FakeWatcher()
    for round_, picture in ((1, KNOWN), (2, OTHER)):
        watcher.start()
        wait_until(lambda: registered(watcher, name, round_), "registration %d" % round_)
        check_icon(watcher.properties(name), picture, "registration %d" % round_)
        if display:
            wait_until(lambda: pet_windows(display) == 0, "the fallback window to close")
        watcher.call(name, "Activate", "(ii)", (1, 1))
        wait_until(lambda: driver.presses() == round_, "Activate to press")
        # The panel restarts: the pet goes back to the window and shows a new frame there.
        watcher.stop()
        if display:
            wait_until(lambda: pet_windows(display) == 1, "the window to come back")
        driver.send("other")

    driver.stop()
    if len(driver.errors()) != 1:
        fail("more stderr as the watcher came and went: %s" % driver.errors())


def scenario_no_bus(driver_path):
    display = start_xvfb()
    driver = Driver(driver_path, driver_env(display, bus=False))
    if driver.bus_name:
        fail("an item without a bus: " + driver.bus_name)
    driver.send("known")
    errors = driver.errors()
    if len(errors) != 1 or "no session bus" not in errors[0]:
        fail("stderr without a bus: %s" % errors)
    if display:
        wait_until(lambda: pet_windows(display) == 1, "the fallback window")
    driver.stop()


def scenario_bus_lost(driver_path):
    display = start_xvfb()
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    STARTED.append(daemon)
    address = daemon.stdout.readline().decode().strip()
    watcher = FakeWatcher(address)
    watcher.start()
    driver = Driver(driver_path, driver_env(display, address=address))
    name = driver.bus_name
    wait_until(lambda: registered(watcher, name), "the item to register")
    driver.send("known")

    daemon.kill()
    daemon.wait()
    wait_until(lambda: driver.errors(), "a line on stderr")
    if display:
        wait_until(lambda: pet_windows(display) == 1, "the fallback window")
    driver.send("other")
    driver.send("known")
    driver.stop()
    errors = driver.errors()
    if len(errors) != 1 or "StatusNotifierWatcher" not in errors[0]:
        fail("stderr after losing the bus: %s" % errors)


def scenario_pet_quit(pimsel):
    env = driver_env()
    env.update(HOME=os.path.join(WORK, "home"), XDG_STATE_HOME=os.path.join(WORK, "state"),
               DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + os.path.join(WORK, "no-system-bus"),
               PULSE_SERVER="unix:" + os.path.join(WORK, "no-sound-server"))
    stderr_path = os.path.join(WORK, "pet.err")
    log_path = os.path.join(WORK, "state", "pimsel", "Pimsel.log")

    def read(path):
        try:
            with open(path, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    pet = subprocess.Popen([pimsel, "--tray"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=open(stderr_path, "w"), env=env)
    STARTED.append(pet)
    reason = "no StatusNotifierWatcher on the session bus; showing the pet outside the panel"
    wait_until(lambda: reason in read(stderr_path), "the reason on stderr")
    wait_until(lambda: reason in read(log_path), "the reason in the log")

    watcher = FakeWatcher()
    watcher.start()
    prefix = "org.kde.StatusNotifierItem-%d-" % pet.pid
    wait_until(lambda: any(s.startswith(prefix) for s, _ in watcher.registrations),
               "the pet to register")
    name = next(s for s, _ in watcher.registrations if s.startswith(prefix))

    second = subprocess.run([pimsel, "--tray"], env=env, capture_output=True, text=True,
                            timeout=10)
    if second.returncode != 0 or second.stdout or len(second.stderr.splitlines()) != 1 \
            or "already running" not in second.stderr:
        fail("second start: status %d, stdout %r, stderr %r"
             % (second.returncode, second.stdout, second.stderr))
    if len(watcher.registrations) != 1:
        fail("the second start showed an item: %s" % watcher.registrations)

    menu = watcher.properties(name)["Menu"]
    quit_item = [item for item, label in watcher.menu_items(name, menu) if label == "Quit"]
    if len(quit_item) != 1:
        fail("no single Quit in the menu")
    watcher.choose(name, menu, quit_item[0])
    try:
        status = pet.wait(timeout=5)
    except subprocess.TimeoutExpired:
        fail("the pet did not end after Quit")
    if status != 0:
        fail("the pet ended with status %d after Quit: %s" % (status, read(stderr_path)))
    after = subprocess.run([pimsel, "--quit"], env=env, capture_output=True, text=True,
                           timeout=10)
    if after.returncode != 1 or len(after.stderr.splitlines()) != 1:
        fail("--quit with no pet: status %d, stderr %r" % (after.returncode, after.stderr))


def main():
    scenario, program = sys.argv[1], sys.argv[2]
    try:
        {"panel": scenario_panel, "late_watcher": scenario_late_watcher,
         "no_bus": scenario_no_bus, "bus_lost": scenario_bus_lost,
         "pet_quit": scenario_pet_quit}[scenario](program)
    finally:
        for proc in STARTED:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        shutil.rmtree(WORK, ignore_errors=True)
    print("tray %s: all checks passed" % scenario)


if __name__ == "__main__":
    main()
