"""Real sound servers for the tests, PulseAudio and PipeWire, each with a null sink whose
monitor records what the game played, and the moments the picture shows what is heard."""

import array
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from pictures import ball
from xgame import end, end_with_parent

RATE = 48000
WINDOW = RATE // 100  # 10 ms



class SoundServer:
    """PulseAudio in a folder of its own, with a null sink whose monitor is recorded; both end
    with the test's process, even one killed on a timeout. It may be started after the game,
    and stopped and started again on the same socket, as an update restarts one.

    Held awake, the sink also plays a silent stream of 10 ms latency throughout. A sink with
    no stream works ahead by up to two seconds, and the null sink, unlike a device's, does not
    take that back when a stream comes: the stream's first sounds would come that much late.
    Tests that time sounds against the picture hold it awake, as a desktop's device is.

    Unrecorded, nothing but the game's own stream costs the server anything, until it is
    recorded; the moment each part of the recording arrives is kept, so that a sample's moment
    is known (heard_at)."""

    name = "pulseaudio"

    def __init__(self, test, held_awake=False, started=True, recorded=True):
        self.test = test
        self.held_awake = held_awake
        self.recorded = recorded
        self.folder = tempfile.mkdtemp(prefix="zerrit-%s-" % self.name)
        os.chmod(self.folder, 0o700)
        test.addCleanup(shutil.rmtree, self.folder, True)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.folder, HOME=self.folder)
        self.socket = os.path.join(self.folder, "pulse", "native")
        self.starts = 0
        self.keepers = 0
        self.processes = []
        if started:
            self.start()

    def _start(self, command, ending=signal.SIGTERM, **options):
        """A process of the server's that ends with the test, and ends when the server stops."""
        options.setdefault("stdout", subprocess.DEVNULL)
        process = subprocess.Popen(command, env=self.env, stderr=subprocess.DEVNULL,
                                   preexec_fn=lambda: end_with_parent(ending), **options)
        self.test.addCleanup(end, process, ending)
        return process

    def _start_server(self):
        """Starts the server's processes; returns those that count as the server."""
        return [self._start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                             "--load=module-null-sink sink_name=zerrit",
                             "--load=module-native-protocol-unix"])]

    def _answers(self):
        return os.path.exists(self.socket) and subprocess.run(
            ["pactl", "list", "short", "sinks"], env=self.env, capture_output=True,
            timeout=10).returncode == 0

    def _until(self, condition, what, bound=20):
        deadline = time.monotonic() + bound
        while not condition():
            if time.monotonic() > deadline:
                raise RuntimeError(what + " did not happen")
            time.sleep(0.05)

    def start(self):
        """Starts the server, and records what it plays from then on."""
        self.processes = self._start_server()
        self.server = self.processes[-1]  # the one that the game talks to
        self._until(self._answers, "%s starting" % self.name)
        self.starts += 1
        self.recording = os.path.join(self.folder, "recording-%d.raw" % self.starts)
        self.recorder = None
        if self.recorded:
            self.record()
        self.keepers = 0
        if self.held_awake:
            with open("/dev/zero", "rb") as silence:
                self.keeper = self._start(
                    ["pacat", "--playback", "-d", "zerrit", "--raw", "--format=s16le",
                     "--rate=%d" % RATE, "--channels=2", "--latency-msec=10"],
                    ending=signal.SIGKILL, stdin=silence)
            self.keepers = 1
            self.wait_for_streams(0, "the silent stream playing")

    def record(self, latency_ms=10):
        """Records the sink's monitor into the recording, keeping when each part came, this
        long after the sink played it at most. At the server's own latency (pipewire-pulse's
        is a third of a second) what the sink played last would not be in it."""
        self.recorder = self._start(
            ["parec", "-d", "zerrit.monitor", "--format=s16le", "--rate=%d" % RATE,
             "--channels=2", "--raw", "--latency-msec=%d" % latency_ms], stdout=subprocess.PIPE)
        self.arrivals = []  # (the frames recorded by then, the moment they came)
        source, recording, arrivals = self.recorder.stdout, self.recording, self.arrivals

        def keep():
            with source, open(recording, "wb") as out:
                got = 0
                while True:
                    data = os.read(source.fileno(), 1 << 16)
                    if not data:
                        return
                    arrived = time.monotonic()
                    out.write(data)
                    out.flush()
                    got += len(data)
                    arrivals.append((got // 4, arrived))

        self.keeping = threading.Thread(target=keep, daemon=True)
        self.keeping.start()

    def end_recording(self):
        if self.recorder:
            end(self.recorder, signal.SIGTERM)
            self.keeping.join(timeout=10)

    def stop(self):
        """Ends the server as a restart does, with what records it and holds it awake."""
        self.end_recording()
        if self.keepers:
            end(self.keeper, signal.SIGKILL)
        for process in reversed(self.processes):
            end(process, signal.SIGTERM)

    @property
    def pids(self):
        """The server's processes, all that it costs."""
        return [process.pid for process in self.processes]

    @property
    def game_env(self):
        """What a game needs in its environment to play through this server."""
        return {"XDG_RUNTIME_DIR": self.folder, "PULSE_SERVER": "unix:" + self.socket}

    def stream_latency(self):
        """The ms from a sample's leaving the game to its being played, as the server reports
        the game's stream: what it buffers and what its sink does (PipeWire tells neither)."""
        listed = subprocess.run(["pactl", "list", "sink-inputs"], env=self.env,
                                capture_output=True, text=True, timeout=10).stdout
        usecs = [int(line.split()[2]) for line in listed.splitlines()
                 if line.strip().startswith(("Buffer Latency:", "Sink Latency:"))]
        return sum(usecs) / 1000

    def wait_for_streams(self, count, what, bound=20):
        """Until the server plays this many streams."""
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            listed = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=self.env,
                                    capture_output=True, text=True, timeout=10).stdout
            if len(listed.splitlines()) == count + self.keepers:
                return
            time.sleep(0.05)
        raise AssertionError(what + " did not happen")

    def wait_for_sound(self, what, bound=20):
        """Until the sink has played a sound since the server last started."""
        deadline = time.monotonic() + bound
        read = 0
        while time.monotonic() < deadline:
            with open(self.recording, "rb") as f:
                f.seek(read)
                data = f.read()
            whole = len(data) - len(data) % 4  # whole frames of two samples
            read += whole
            samples = array.array("h", data[:whole])
            if samples and max(map(abs, samples)) > 1000:
                return
            time.sleep(0.05)
        raise AssertionError(what + " did not happen")

    def bursts(self):
        """What the sink played, as bursts of sound: (start s, length s, left peak, right
        peak, sign changes a second), timed from the first sample recorded, the start to the
        sample."""
        self.end_recording()
        with open(self.recording, "rb") as f:
            data = f.read()
        samples = array.array("h", data[:len(data) - len(data) % 4])
        left, right = samples[0::2], samples[1::2]
        found, start = [], None
        for at in range(0, len(left) - WINDOW, WINDOW):
            loud = max(max(map(abs, left[at:at + WINDOW])), max(map(abs, right[at:at + WINDOW])))
            if loud > 1000 and start is None:
                start = at
            elif loud <= 1000 and start is not None:
                found.append(self._burst(left, right, start, at))
                start = None
        return found

    def heard_at(self, seconds):
        """The moment (time.monotonic) that the sample this far into the recording came out
        of the server: the recorder is handed what the monitor has as the sink plays, so the
        usual time of a part's coming, less the time its samples span, is when it started."""
        if getattr(self, "_started_for", None) is not self.arrivals:
            starts = sorted(arrived - frames / RATE for frames, arrived in self.arrivals)
            self._started, self._started_for = starts[len(starts) // 2], self.arrivals
        return self._started + seconds

    @staticmethod
    def _burst(left, right, start, end):
        # From the first loud sample of the window it starts in.
        start = next(at for at in range(start, end)
                     if max(abs(left[at]), abs(right[at])) > 1000)
        louder = right if max(map(abs, right[start:end])) > max(map(abs, left[start:end])) else left
        changes = [i for i in range(start + 1, end) if (louder[i - 1] < 0) != (louder[i] < 0)]
        # Sign changes a second between the first and the last: twice the pitch.
        rate = (len(changes) - 1) / ((changes[-1] - changes[0]) / RATE) if len(changes) > 1 else 0
        return (start / RATE, (end - start) / RATE, max(map(abs, left[start:end])),
                max(map(abs, right[start:end])), rate)


class PipeWireServer(SoundServer):
    """PipeWire as a GNOME desktop has it (Debian 12's): pipewire, its session manager
    wireplumber, and pipewire-pulse, which the game's PulseAudio client talks to; with a
    session bus of their own, which wireplumber needs, and a null sink of pipewire-pulse's
    making, recorded and held awake alike."""

    name = "pipewire"

    def _start_server(self):
        if not hasattr(self, "bus"):
            bus = os.path.join(self.folder, "bus")
            # Kept across restarts, as a desktop's session bus is.
            self.bus = self._start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--address=unix:path=" + bus])
            self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
            self._until(lambda: os.path.exists(bus), "the session bus starting")
        pipewire = self._start(["pipewire"])
        self._until(lambda: os.path.exists(os.path.join(self.folder, "pipewire-0")),
                    "pipewire starting")
        return [pipewire, self._start(["wireplumber"]), self._start(["pipewire-pulse"])]

    def _answers(self):
        # The null sink made, and made the default, where streams go, once wireplumber (which
        # keeps the default) is up.
        if not super()._answers():
            return False
        if not getattr(self, "sink_made", False):
            subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=zerrit"],
                           env=self.env, capture_output=True, check=True, timeout=10)
            self.sink_made = True
        subprocess.run(["pactl", "set-default-sink", "zerrit"], env=self.env,
                       capture_output=True, timeout=10)
        return subprocess.run(["pactl", "get-default-sink"], env=self.env, capture_output=True,
                              text=True, timeout=10).stdout.strip() == "zerrit"

    def start(self):
        self.sink_made = False
        super().start()


# The sound servers that players have: each test that times sounds runs on both.
SERVERS = (SoundServer, PipeWireServer)


def going_back():
    """A condition on captures: the ball, seen in two captures in a row, moved left."""
    lefts = []

    def condition(screen):
        found = ball(screen)
        lefts.append(found[0] if found else None)
        return len(lefts) > 1 and None not in lefts[-2:] and lefts[-1] < lefts[-2]

    return condition


def moment(x, condition, what, bound=30):
    """When the picture first showed condition: the middle of the last capture without it
    and the first with it, and half the time between them."""
    before = time.monotonic()
    deadline = before + bound
    while time.monotonic() < deadline:
        screen = x.capture()
        now = time.monotonic()
        if condition(screen):
            return (before + now) / 2, (now - before) / 2
        before = now
    raise AssertionError(what + " did not happen")
