#!/usr/bin/python3
"""The Linux device probes against real services that each scenario starts itself.

usage: sensing_test.py SCENARIO DRIVER

sensing_driver prints "probe: answer" whenever an answer changes; a scenario starts
services and programs, then waits for the answers it expects. Every process started is
ended by its pid when the scenario ends. Exits 0 on success, 1 on failure and 77 (skipped)
when a tool the scenario needs is missing.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FAKES = os.path.join(HERE, "fakes")
SKIP = 77


class Failure(Exception):
    pass


class Driver:
    """The running driver: its answers as they come, and its standard error."""

    def __init__(self, path, args, env, work, prefix=()):
        self.err_path = os.path.join(work, "driver.err")
        self.history = {}  # probe -> every answer in order
        self.changed = threading.Condition()
        self.stopped = False
        with open(self.err_path, "w") as err:
            self.process = subprocess.Popen(list(prefix) + [path] + args, env=env,
                                            stdout=subprocess.PIPE,
                                            stderr=err, text=True, start_new_session=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            with self.changed:
                if line == "stopped":
                    self.stopped = True
                elif ": " in line:
                    key, value = line.split(": ", 1)
                    self.history.setdefault(key, []).append(value)
                elif line.endswith(":"):
                    self.history.setdefault(line[:-1], []).append("")
                self.changed.notify_all()

    def now(self, key):
        with self.changed:
            answers = self.history.get(key)
            return answers[-1] if answers else None

    def wait(self, key, want, seconds=10):
        """Waits until the answer of `key` is `want` (or satisfies it, if callable)."""
        test = want if callable(want) else (lambda value: value == want)
        deadline = time.monotonic() + seconds
        with self.changed:
            while True:
                answers = self.history.get(key)
                if answers and test(answers[-1]):
                    return answers[-1]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure("%s: waited %ss for %r, answers so far: %r"
                                  % (key, seconds, want, answers))
                self.changed.wait(left)

    def ever(self, key, test):
        with self.changed:
            return any(test(value) for value in self.history.get(key, []))

    def errors(self):
        with open(self.err_path) as err:
            return [line.rstrip("\n") for line in err if line.strip()]

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            raise Failure("the driver did not stop within 5 s of SIGTERM")
        if self.process.returncode != 0:
            raise Failure("the driver exited with %d" % self.process.returncode)
        with self.changed:
            self.changed.wait_for(lambda: self.stopped, 2)
            if not self.stopped:
                raise Failure("the driver did not say it stopped")


class Scenario:
    def __init__(self, driver_path):
        self.driver_path = driver_path
        self.work = tempfile.mkdtemp(prefix="pimsel-sensing-")
        self.processes = []
        self.driver = None
        self.run_as = []  # a command prefix that runs the driver and programs as another user
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        os.mkdir(self.path("home"))
        # Nothing of the machine's own desktop may leak in: each service is started here.
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS",
                                   "PULSE_SERVER", "DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(HOME=self.path("home"), XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=self.path("home", ".config"),
                        PULSE_SERVER="unix:" + self.path("no-sound-server"),
                        DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + self.path("no-system-bus"))

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def start(self, args, **options):
        """Starts a program in a process group of its own, so that ending it ends what it
        started too (systemd-inhibit's sleep)."""
        options.setdefault("stdout", subprocess.DEVNULL)
        options.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(args, env=options.pop("env", self.env),
                                   start_new_session=True, **options)
        self.processes.append(process)
        return process

    def end(self, process, how=signal.SIGTERM):
        try:
            os.killpg(process.pid, how)
        except ProcessLookupError:
            pass
        process.wait(10)

    def start_driver(self, *args):
        self.driver = Driver(self.driver_path, list(args), self.env, self.work, self.run_as)
        self.processes.append(self.driver.process)
        return self.driver

    def close(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            process.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    # ---- services ----

    def start_bus(self, name, services=None, prefix=()):
        """A throw-away bus (the fakes' allow-all configuration), which starts the services
        described in the folder `services` on demand, if given; returns its address."""
        config = os.path.join(FAKES, "fakebus.conf")
        if services:
            with open(config) as f:
                text = f.read()
            config = self.path(name + "-bus.conf")
            with open(config, "w") as f:
                f.write(text.replace("</busconfig>",
                                     "  <servicedir>%s</servicedir>\n</busconfig>" % services))
        bus = self.start(list(prefix) + ["dbus-daemon", "--config-file=" + config,
                          "--nofork", "--print-address"], stdout=subprocess.PIPE, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise Failure("the %s bus did not start" % name)
        return address

    def start_python_service(self, script, ready, env):
        service = self.start(["/usr/bin/python3", script], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        line = service.stdout.readline()
        if ready not in line:
            raise Failure("%s did not start: %r" % (os.path.basename(script), line))
        return service

    def start_sound_server(self, prefix=()):
        socket_path = self.path("pulse", "native")
        os.makedirs(os.path.dirname(socket_path), exist_ok=True)
        if prefix:
            os.chown(os.path.dirname(socket_path), 65534, 65534)
        server = self.start(list(prefix) + [
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--system=no", "--disallow-module-loading",
            "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % socket_path,
            "-L", "module-null-sink sink_name=speaker",
            "-L", "module-null-source source_name=mic"])
        self.env["PULSE_SERVER"] = "unix:" + socket_path
        deadline = time.monotonic() + 10
        while subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if server.poll() is not None or time.monotonic() > deadline:
                raise Failure("the sound server did not start")
            time.sleep(0.1)
        return server

    def program_at(self, source, *where):
        """A copy of the program `source` at a path of our choosing."""
        target = self.path(*where)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(shutil.which(source), target)
        return target


def play(scenario, program="paplay"):
    return scenario.start([program, "--raw", "--rate=8000", "--channels=1", "--format=s16le",
                           "/dev/zero"])


def record(scenario, device, program="parec"):
    args = [program] + (["--record"] if not program.endswith("parec") else [])
    return scenario.start(args + ["--raw", "--device=" + device], stdout=subprocess.DEVNULL)


UNPRIVILEGED = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]


def unprivileged(s):
    """From here on the driver and the programs run as nobody, as a desktop user, who may not
    look at other users' processes."""
    for folder, _, files in os.walk(s.work):
        for name in [folder] + [os.path.join(folder, f) for f in files]:
            os.chown(name, 65534, 65534)
    os.chmod(s.work, 0o755)
    s.run_as = UNPRIVILEGED


def start_pipewire(s):
    """PipeWire with its session manager and its PulseAudio server, as nobody. The session
    manager, which links streams to devices, needs a session bus."""
    s.env["DBUS_SESSION_BUS_ADDRESS"] = s.start_bus("session", prefix=UNPRIVILEGED)
    for program in ("pipewire", "wireplumber"):
        s.start(UNPRIVILEGED + [program])
        time.sleep(0.5)
    s.start(UNPRIVILEGED + ["pipewire-pulse"])
    s.env["PULSE_SERVER"] = "unix:" + s.path("runtime", "pulse", "native")
    deadline = time.monotonic() + 10
    while subprocess.run(UNPRIVILEGED + ["pactl", "info"], env=s.env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL).returncode != 0:
        if time.monotonic() > deadline:
            raise Failure("pipewire-pulse did not start")
        time.sleep(0.2)
    for args in (["media.class=Audio/Source/Virtual", "sink_name=mic"], ["sink_name=speaker"]):
        subprocess.run(UNPRIVILEGED + ["pactl", "load-module", "module-null-sink"] + args,
                       env=s.env, check=True, stdout=subprocess.DEVNULL)


def sandboxed(s, app_id, name, args):
    """A program in a PID namespace of its own, as Flatpak and Snap run apps: the process id
    it reports is its namespace's (1), which on the host is init, someone else's process."""
    env = dict(s.env, PULSE_PROP="application.id=" + app_id)
    return s.start(["unshare", "--pid", "--fork", "--kill-child"] + UNPRIVILEGED + args
                   + ["--client-name=" + name], env=env)


def sandboxed_sound(s, server):
    unprivileged(s)
    if server == "pulseaudio":
        s.start_sound_server(UNPRIVILEGED)
    else:
        start_pipewire(s)
    d = s.start_driver()
    d.wait("sound", "connected")
    d.wait("out", "")

    raw = ["--raw", "--rate=8000", "--channels=1", "--format=s16le"]
    player = sandboxed(s, "com.spotify.Client", "Spotify", ["paplay"] + raw + ["/dev/zero"])
    d.wait("out", "sandboxed:com.spotify.Client/pacat/Spotify")
    d.wait("playing", "yes")
    assistant = sandboxed(s, "com.anthropic.Claude", "Claude", ["parec"] + raw + ["--device=mic"])
    d.wait("in", "sandboxed:com.anthropic.Claude/pacat/Claude")
    d.wait("claude listening", "yes")
    if d.now("someone else has the mic") != "no":
        raise Failure("the sandboxed assistant counted as someone else on the microphone")
    call = sandboxed(s, "us.zoom.Zoom", "Zoom", ["parec"] + raw + ["--device=mic"])
    d.wait("someone else has the mic", "yes")
    d.wait("in", lambda value: "sandboxed:us.zoom.Zoom/pacat/Zoom" in value)
    for process in (player, assistant, call):
        s.end(process)
    d.wait("in", "")
    d.wait("out", "")
    d.stop()
    if d.errors():
        raise Failure("unexpected standard error: %r" % d.errors())


def only_sound_server_errors(driver, count=1):
    errors = driver.errors()
    sound = [line for line in errors if "sound server" in line]
    if len(sound) != count or len(errors) != count:
        raise Failure("expected %d line(s) about the sound server on standard error, got %r"
                      % (count, errors))


# ---- scenarios ----

def sound(s):
    """Players and recorders with their executable paths; monitors of outputs are no mic."""
    s.start_sound_server()
    pacat = os.path.realpath(shutil.which("pacat"))
    visualiser = s.program_at("pacat", "visualiser", "pacat")
    assistant = s.program_at("pacat", "Claude.app", "Contents", "MacOS", "pacat")
    d = s.start_driver()
    d.wait("sound", "connected")
    d.wait("in", "")
    d.wait("out", "")

    record(s, "speaker.monitor", visualiser)
    player = play(s)
    d.wait("out", pacat)
    d.wait("playing", "yes")

    claude = record(s, "mic", assistant)
    d.wait("in", assistant)
    d.wait("claude listening", "yes")
    if d.now("someone else has the mic") != "no":
        raise Failure("the assistant alone counted as someone else on the microphone")

    other = record(s, "mic")
    d.wait("in", assistant + " | " + pacat)
    d.wait("someone else has the mic", "yes")
    second_player = play(s)
    d.wait("out", pacat + " | " + pacat)  # one path per stream

    if d.ever("in", lambda value: visualiser in value):
        raise Failure("a recorder of the speaker's monitor counted as using the microphone")
    for process in (player, second_player):
        s.end(process)
    d.wait("out", "")
    d.wait("playing", "no")
    s.end(claude)
    d.wait("in", pacat)
    d.wait("claude listening", "no")
    s.end(other)
    d.wait("in", "")
    d.stop()
    if d.errors():
        raise Failure("unexpected standard error: %r" % d.errors())


def sound_restart(s):
    """A sound server that dies and comes back is found again, with one line said."""
    server = s.start_sound_server()
    pacat = os.path.realpath(shutil.which("pacat"))
    d = s.start_driver()
    d.wait("sound", "connected")
    play(s)
    d.wait("out", pacat)

    s.end(server, signal.SIGKILL)
    d.wait("sound", "disconnected")
    d.wait("out", "")
    time.sleep(2)  # several attempts to find it again fail meanwhile
    s.start_sound_server()
    d.wait("sound", "connected", seconds=20)
    play(s)
    d.wait("out", pacat)
    d.stop()
    only_sound_server_errors(d)


def inhibitors(s):
    """Video locks from logind and from the session manager, and what is no video lock."""
    s.env["DBUS_SYSTEM_BUS_ADDRESS"] = s.start_bus("system")
    s.env["DBUS_SESSION_BUS_ADDRESS"] = s.start_bus("session")
    s.start_python_service(os.path.join(FAKES, "fake_login1.py"), "fake login1 ready", s.env)
    s.start_python_service(os.path.join(HERE, "sensing_fake_gsm.py"), "fake gnome-session ready",
                           s.env)
    d = s.start_driver()
    d.wait("inhibitors", "")

    def logind_hold(what, who, why):
        return s.start(["systemd-inhibit", "--what=" + what, "--who=" + who, "--why=" + why,
                        "--mode=block", "sleep", "60"])

    def session_hold(app, reason, flags):
        holder = s.start(["/usr/bin/python3", os.path.join(HERE, "sensing_hold_gsm_inhibit.py"),
                          app, reason, str(flags), "60"], stdout=subprocess.PIPE, text=True)
        if "holding" not in holder.stdout.readline():
            raise Failure("could not hold a session manager inhibitor for " + app)
        return holder

    def ids(value):
        return set(value.split(" | ")) if value else set()

    firefox = logind_hold("idle", "Firefox", "Playing video")
    first = ids(d.wait("video", lambda value: len(ids(value)) == 1))
    logind_hold("sleep", "NetworkManager", "Reconnecting")
    logind_hold("idle:sleep", "Moonlight", "Playing video")
    d.wait("inhibitors", lambda value: value.count("|") == 2)

    vlc = session_hold("vlc", "Playing some media.", 12)
    both = ids(d.wait("video", lambda value: len(ids(value)) == 2))
    if not first < both:
        raise Failure("the logind lock changed its id: %r then %r" % (first, both))
    session_hold("org.gnome.Nautilus", "Copying files", 4 | 8)
    d.wait("inhibitors", lambda value: value.count("|") == 4)
    if ids(d.now("video")) != both:
        raise Failure("a lock that is no video counted: %r" % d.now("video"))

    s.end(firefox)
    d.wait("video", lambda value: ids(value) == both - first)
    s.end(vlc)
    d.wait("video", "")
    session_hold("vlc", "Playing some media.", 12)
    again = ids(d.wait("video", lambda value: len(ids(value)) == 1))
    if again & both:
        raise Failure("a new inhibitor kept an old id: %r" % again)

    # A game-streaming client is known by its process as well as by the name it gives.
    for process in list(s.processes):
        if process.args[0] == "systemd-inhibit":
            s.end(process)
    d.wait("inhibitors", lambda value: "Moonlight" not in value and "NetworkManager" not in value)
    streamer = s.start([s.program_at("sleep", "bin", "moonlight-qt"), "60"])
    subprocess.run(["gdbus", "call", "--system", "--dest", "org.freedesktop.login1",
                    "--object-path", "/org/freedesktop/login1", "--method",
                    "org.pimsel.FakeLogin1.SetInhibitors",
                    "[('idle', 'SDL Application', 'Playing video', 'block', 0, %d)]"
                    % streamer.pid], env=s.env, check=True, stdout=subprocess.DEVNULL)
    d.wait("inhibitors", lambda value: "moonlight-qt" in value)
    if ids(d.now("video")) != again:
        raise Failure("a game-streaming client's lock counted: %r" % d.now("video"))
    d.stop()
    only_sound_server_errors(d)


def plasma_inhibitors(s):
    """Video locks from KDE Plasma's power manager, followed by its change signal alone."""
    s.env["DBUS_SESSION_BUS_ADDRESS"] = s.start_bus("session")
    powerdevil = os.path.join(FAKES, "fake_powerdevil.py")
    service = s.start_python_service(powerdevil, "fake powerdevil ready", s.env)
    d = s.start_driver()
    d.wait("inhibitors", "")

    def hold(types, app, reason):
        holder = s.start(["/usr/bin/python3", powerdevil, "hold", str(types), app, reason, "60"],
                         stdout=subprocess.PIPE, text=True)
        if "holding" not in holder.stdout.readline():
            raise Failure("could not hold a power manager inhibition for " + app)
        return holder

    def list_calls():
        reply = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.kde.Solid.PowerManagement.PolicyAgent",
             "--object-path", "/org/kde/Solid/PowerManagement/PolicyAgent",
             "--method", "org.pimsel.FakePowerDevil.ListCalls"],
            env=s.env, check=True, stdout=subprocess.PIPE, text=True).stdout
        return int(reply.strip("()\n, ").split()[-1])

    # Suspend alone (org.freedesktop.PowerManagement.Inhibit): the display may sleep.
    audio = hold(1, "Chromium", "Playing audio")
    d.wait("inhibitors", "Chromium//Playing audio")
    if d.now("video") != "":
        raise Failure("an inhibition that lets the display sleep counted as a video")
    s.end(audio)
    d.wait("inhibitors", "")

    # The screen (org.freedesktop.ScreenSaver.Inhibit, forwarded by Plasma).
    firefox = hold(4, "Firefox", "Playing video")
    first = d.wait("video", lambda value: value != "")
    hold(4, "org.kde.dolphin", "Copying files")
    d.wait("inhibitors", lambda value: value.count("/display") == 2)
    if d.now("video") != first:
        raise Failure("a lock that is no video counted: %r" % d.now("video"))
    calls = list_calls()
    time.sleep(4)
    if list_calls() != calls:
        raise Failure("the list was read again without a change: %d then %d calls"
                      % (calls, list_calls()))
    s.end(firefox)
    d.wait("video", "")

    # The power manager restarts: its inhibitions go with it, and it is found again.
    s.end(service)
    d.wait("inhibitors", "")
    s.start_python_service(powerdevil, "fake powerdevil ready", s.env)
    hold(4, "Firefox", "Playing video")
    d.wait("video", first)
    d.stop()
    only_sound_server_errors(d)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text + "\n")


def files(s):
    """Batteries in a power-supply tree, partial downloads, and package installers."""
    supplies = s.path("power_supply")
    downloads = s.path("Downloads")
    os.makedirs(downloads)
    write(os.path.join(downloads, "report.pdf"), "done")
    write(os.path.join(supplies, "AC", "type"), "Mains")
    write(os.path.join(supplies, "AC", "online"), "1")
    write(os.path.join(supplies, "hidpp_battery_0", "scope"), "Device")  # a mouse
    write(os.path.join(supplies, "hidpp_battery_0", "capacity"), "5")
    write(os.path.join(supplies, "BAT1", "energy_now"), "15120000")
    write(os.path.join(supplies, "BAT1", "energy_full"), "50400000")
    # Bad input: a capacity that is a FIFO would block a reader that opens it plainly.
    os.makedirs(os.path.join(supplies, "BAT2"))
    os.mkfifo(os.path.join(supplies, "BAT2", "capacity"))
    d = s.start_driver("--power-supplies", supplies, "--downloads", downloads)

    d.wait("battery", "30")
    write(os.path.join(supplies, "BAT0", "present"), "0")
    write(os.path.join(supplies, "BAT0", "capacity"), "99")
    time.sleep(0.5)
    if d.now("battery") != "30":
        raise Failure("an empty battery bay counted: %r" % d.now("battery"))
    write(os.path.join(supplies, "BAT0", "present"), "1")
    write(os.path.join(supplies, "BAT0", "charge_now"), "2200000")
    write(os.path.join(supplies, "BAT0", "charge_full"), "4400000")
    d.wait("battery", "50")  # BAT0 comes first, and both capacities beat the percentage
    write(os.path.join(supplies, "BAT0", "charge_full"), "0")
    d.wait("battery", "99")  # a full capacity of 0 is no capacity
    for name in ("BAT0", "BAT1"):
        shutil.rmtree(os.path.join(supplies, name))
    d.wait("battery", "none")

    d.wait("downloads", "report.pdf")
    d.wait("partial", "no")
    partial = os.path.join(downloads, "Unconfirmed 1.crdownload")
    write(partial, "")
    d.wait("partial", "yes")
    os.rename(partial, os.path.join(downloads, "disk.iso"))
    d.wait("downloads", "disk.iso | report.pdf")
    d.wait("partial", "no")
    write(os.path.join(downloads, "video.PART"), "")
    os.mkdir(os.path.join(downloads, "page.download"))
    d.wait("partial", "yes")
    os.rmdir(os.path.join(downloads, "page.download"))
    d.wait("downloads", "disk.iso | report.pdf | video.PART")
    d.wait("partial", "no")
    # The folder itself goes, and comes back: it is looked for again.
    shutil.rmtree(downloads)
    d.wait("downloads", "")
    os.makedirs(downloads)
    write(os.path.join(downloads, ".hidden.part"), "")
    d.wait("partial", "yes", seconds=20)

    d.stop()
    only_sound_server_errors(d)


def script(s, name, body):
    """A Python script of that name: its process is named after it, as a package tool's is."""
    path = s.path("bin", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("#!/usr/bin/python3\nimport fcntl, os, sys, time\n" + body + "\n")
    os.chmod(path, 0o755)
    return path


def stays_no(d, key, what, seconds=1.5):
    """Waits, and fails if `key` answered anything but "no" meanwhile."""
    with d.changed:
        before = len(d.history.get(key, []))
    time.sleep(seconds)
    with d.changed:
        answers = d.history.get(key, [])
        if d.now(key) != "no" or any(value != "no" for value in answers[before:]):
            raise Failure("%s counted: %r" % (what, answers))


def installers(s):
    """A package operation shows by its lock, or by a package tool at work; the idle
    unattended-upgrades shutdown helper and tools that only look are no installers."""
    lock = s.path("dpkg", "lock-frontend")
    write(lock, "")
    idle = "time.sleep(60)"
    d = s.start_driver("--package-lock", lock)
    d.wait("installer", "no")

    s.start([script(s, "unattended-upgrade-shutdown", idle), "--wait-for-signal"])
    s.start([script(s, "apt", idle), "list", "--installed"])
    s.start([s.path("bin", "apt"), "search", "install"])
    s.start([script(s, "dpkg", idle), "--status-fd", "3", "-l"])
    stays_no(d, "installer", "the shutdown helper or a tool that only looks")
    with open("/proc/%d/comm" % s.processes[-4].pid) as comm:
        if comm.read().strip() != "unattended-upgr":
            raise Failure("the stand-in shutdown helper is not named as the real one")

    # Another process takes dpkg's lock the way dpkg does, with fcntl.
    holder = s.start([script(s, "holder", "f = open(sys.argv[1], 'r+')\n"
                                          "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                          "print('locked', flush=True)\n" + idle), lock],
                     stdout=subprocess.PIPE, text=True)
    if holder.stdout.readline().strip() != "locked":
        raise Failure("the stand-in could not lock " + lock)
    d.wait("installer", "yes")
    s.end(holder)
    d.wait("installer", "no")

    upgrader = s.start([script(s, "unattended-upgrade", idle)])
    d.wait("installer", "yes")
    s.end(upgrader)
    d.wait("installer", "no")
    installer = s.start([s.path("bin", "apt"), "-y", "install", "hello"])
    d.wait("installer", "yes")
    s.end(installer)
    d.wait("installer", "no")

    # A privilege helper becomes the installer in its own process after the password prompt.
    helper = s.start([script(s, "pkexec", "time.sleep(float(sys.argv[1]))\n"
                                          "os.execv(sys.argv[2], sys.argv[2:])"),
                      "3", s.path("bin", "apt"), "install", "hello"])
    stays_no(d, "installer", "the privilege helper before it became apt", seconds=2)
    # The helper sleeps 3 s before it becomes apt; a loaded machine may start it late.
    d.wait("installer", "yes", seconds=20)
    with open("/proc/%d/comm" % helper.pid) as comm:
        if comm.read().strip() != "apt":
            raise Failure("the privilege helper did not become apt in its own process")
    s.end(helper)
    d.wait("installer", "no")
    d.stop()
    only_sound_server_errors(d)


def packagekit(s):
    """PackageKit's transactions that install, remove or update count, its other ones do not,
    and the daemon is never started by asking."""
    activated = s.path("packagekit-was-started")
    services = s.path("system-services")
    os.makedirs(services)
    with open(os.path.join(services, "org.freedesktop.PackageKit.service"), "w") as f:
        f.write("[D-BUS Service]\nName=org.freedesktop.PackageKit\n"
                "Exec=/usr/bin/touch %s\n" % activated)
    s.env["DBUS_SYSTEM_BUS_ADDRESS"] = s.start_bus("system", services)
    d = s.start_driver()
    d.wait("installer", "no")
    time.sleep(1)
    s.start_python_service(os.path.join(FAKES, "fake_packagekit.py"), "fake packagekit ready",
                           s.env)

    def pk(path, method, *args):
        interface = "org.freedesktop.PackageKit" + (".Transaction" if path != "/" else "")
        reply = subprocess.run(
            ["gdbus", "call", "--system", "--dest", "org.freedesktop.PackageKit",
             "--object-path", "/org/freedesktop/PackageKit" if path == "/" else path,
             "--method", interface + "." + method] + list(args),
            env=s.env, check=True, stdout=subprocess.PIPE, text=True).stdout
        return reply

    def transaction(method, *args):
        path = pk("/", "CreateTransaction").split("'")[1]
        pk(path, method, *args)
        return path

    transaction("Resolve", "0", "['hello']")
    transaction("RefreshCache", "false")
    pk("/", "CreateTransaction")  # created but never started
    stays_no(d, "installer", "a transaction that changes no package")
    transaction("InstallPackages", "0", "['hello;2.10-3;amd64;debian']")
    d.wait("installer", "yes")
    subprocess.run(["gdbus", "call", "--system", "--dest", "org.freedesktop.PackageKit",
                    "--object-path", "/org/freedesktop/PackageKit", "--method",
                    "org.pimsel.FakePackageKit.FinishAll"], env=s.env, check=True,
                   stdout=subprocess.DEVNULL)
    d.wait("installer", "no")
    for method, args in (("RemovePackages", ["0", "['hello;2.10-3;amd64;debian']", "false",
                                             "false"]),
                         ("UpdatePackages", ["0", "['hello;2.10-4;amd64;debian']"])):
        worker = transaction(method, *args)
        d.wait("installer", "yes")
        pk(worker, "Cancel")
        d.wait("installer", "no")
    d.stop()
    if os.path.exists(activated):
        raise Failure("asking started PackageKit")
    only_sound_server_errors(d)


def missing_services(s):
    """No sound server, buses that never answer, no battery, no download folder: every
    answer stays empty, the loop keeps turning, and one line is said about the sound."""
    silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    silent.bind(s.path("silent-bus"))
    silent.listen(8)  # accepts, then never says a word
    s.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + s.path("silent-bus")
    s.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + s.path("silent-bus")
    downloads = s.path("Downloads")
    d = s.start_driver("--power-supplies", s.path("no-power-supplies"), "--downloads", downloads)
    for key, want in (("sound", "disconnected"), ("in", ""), ("out", ""), ("inhibitors", ""),
                      ("video", ""), ("downloads", ""), ("partial", "no"), ("battery", "none")):
        d.wait(key, want)
    time.sleep(6)  # several attempts at the sound server and the buses
    os.makedirs(downloads)
    write(os.path.join(downloads, "a.part"), "")
    d.wait("partial", "yes", seconds=20)
    d.stop()
    silent.close()
    only_sound_server_errors(d)


SCENARIOS = {
    "sound": (sound, ["pulseaudio", "pactl", "paplay", "parec", "pacat"]),
    "sound_restart": (sound_restart, ["pulseaudio", "pactl", "paplay", "pacat"]),
    "inhibitors": (inhibitors, ["dbus-daemon", "systemd-inhibit", "gdbus"]),
    "sandboxed_pulseaudio": (lambda s: sandboxed_sound(s, "pulseaudio"),
                             ["pulseaudio", "pactl", "paplay", "parec", "unshare", "setpriv"]),
    "sandboxed_pipewire": (lambda s: sandboxed_sound(s, "pipewire"),
                           ["pipewire", "wireplumber", "pipewire-pulse", "pactl", "paplay",
                            "parec", "unshare", "setpriv"]),
    "plasma_inhibitors": (plasma_inhibitors, ["dbus-daemon", "gdbus"]),
    "files": (files, []),
    "installers": (installers, []),
    "packagekit": (packagekit, ["dbus-daemon", "gdbus"]),
    "missing_services": (missing_services, []),
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in SCENARIOS:
        print(__doc__, file=sys.stderr)
        return 2
    run, tools = SCENARIOS[sys.argv[1]]
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        print("skipped: missing " + " ".join(missing))
        return SKIP
    if sys.argv[1].startswith("sandboxed") and os.geteuid() != 0:
        print("skipped: needs root, to make PID namespaces and become nobody")
        return SKIP
    scenario = Scenario(sys.argv[2])
    try:
        run(scenario)
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        if scenario.driver:
            print("driver standard error: %r" % scenario.driver.errors(), file=sys.stderr)
        return 1
    finally:
        scenario.close()
    print("%s: ok" % sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
