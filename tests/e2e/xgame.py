"""The real zerrit program in its own Xvfb display, watched and played from outside."""

import array
import ctypes
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from waiting import wait_until

ZERRIT = os.environ["ZERRIT_BINARY"]
FONT = os.environ["ZERRIT_FONT"]
SEND_CLOSE = os.environ["ZERRIT_SEND_CLOSE"]
TEXT_PICTURE = os.environ["ZERRIT_TEXT_PICTURE"]
CAPTURES = os.environ.get("ZERRIT_CAPTURES", tempfile.gettempdir())

# Tests run side by side: each process names its captures apart.
CAPTURE_PREFIX = "zerrit-%d" % os.getpid()

# No session bus for anything the tests start, unless a test gives it one of its own. Where
# none is named, libdbus starts one through the X display (with dbus-x11 installed, as on a
# bare X session), which holds up a start on a display that never answers and stays running
# as long as the display. An address of a kind libdbus does not know fails at once.
os.environ["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"

BLACK, WHITE, RED, BLUE = (0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 0, 255)


_LIBC = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def end_with_parent(ending):
    """In a child before it runs its program: the kernel sends it ending when we die."""
    _LIBC.prctl(_PR_SET_PDEATHSIG, int(ending), 0, 0, 0)


def as_from_a_terminal(ending):
    """In a child before it runs its program: SIGINT at its default, as a terminal leaves it
    (a test run in the background inherits it ignored), and ending sent when we die."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    end_with_parent(ending)


def hold_free_display_number(first, release):
    """A display number no X server uses, held as X servers hold theirs, by a lock file with
    this process's number in it, so that no server started meanwhile takes it; release is
    given os.unlink and the lock's path, as atexit.register or a test's addCleanup takes them."""
    for number in range(first, first + 100):
        if os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        lock = "/tmp/.X%d-lock" % number
        try:
            handle = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        os.write(handle, b"%10d\n" % os.getpid())
        os.close(handle)
        release(os.unlink, lock)
        return number
    raise RuntimeError("no free X display number")


def end(process, ending):
    """Sends ending to a process still running, then waits; kills it if it does not end."""
    if process.poll() is None:
        process.send_signal(ending)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


_TICKS = os.sysconf("SC_CLK_TCK")


def ticks_since_boot():
    """Now, in the units and from the origin of a process's start time in /proc."""
    return int(time.clock_gettime(time.CLOCK_BOOTTIME) * _TICKS)


def session_buses_left_on(display, since):
    """The dbus-launch and dbus-daemon processes still running for an X display (":N" or
    ":N.S") that started at or after since (ticks_since_boot): what libdbus starts for a
    program there that finds no session bus named. One started earlier was for an earlier
    server that had the same number."""
    server = display.split(".")[0].encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as f:
                stat = f.read()
            name = stat[stat.index(b"(") + 1:stat.rindex(b")")]
            fields = stat[stat.rindex(b")") + 1:].split()
            # The state (Z: ended, not yet reaped), and the start time, the 22nd field.
            if (name not in (b"dbus-launch", b"dbus-daemon") or fields[0] == b"Z"
                    or int(fields[19]) < since):
                continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue  # ended meanwhile
        if any(setting.split(b".")[0] == b"DISPLAY=" + server for setting in environment):
            found.append("%s (process %s)" % (name.decode(), entry))
    return found


def check_no_session_bus_left_on(display, since):
    left = session_buses_left_on(display, since)
    if left:
        raise AssertionError("a session bus was left running for DISPLAY=%s: %s"
                             % (display, ", ".join(left)))


class Screen:
    """One capture of the window, kept as packed 0xRRGGBB values, one a pixel."""

    def __init__(self, width, height, values):
        self.width, self.height, self.values = width, height, values

    @staticmethod
    def pack(colour):
        return (colour[0] << 16) | (colour[1] << 8) | colour[2]

    def at(self, x, y):
        v = self.values[y * self.width + x]
        return ((v >> 16) & 255, (v >> 8) & 255, v & 255)

    def _rows(self, area):
        x0, y0, w, h = area or (0, 0, self.width, self.height)
        for y in range(y0, y0 + h):
            start = y * self.width + x0
            yield y, x0, self.values[start:start + w]

    def bounds(self, colour, area=None):
        """Smallest (x, y, w, h) holding every pixel of colour in area, or None."""
        packed = self.pack(colour)
        left = top = right = bottom = None
        for y, x0, row in self._rows(area):
            if packed not in row:
                continue
            first = row.index(packed)
            last = len(row) - 1 - row[::-1].index(packed)
            left = x0 + first if left is None else min(left, x0 + first)
            right = x0 + last if right is None else max(right, x0 + last)
            top = y if top is None else top
            bottom = y
        if left is None:
            return None
        return (left, top, right - left + 1, bottom - top + 1)

    def count(self, colour, area):
        packed = self.pack(colour)
        return sum(row.count(packed) for _, _, row in self._rows(area))

    def save(self, name):
        """Writes the capture as a PPM picture and returns its path."""
        path = os.path.join(CAPTURES, "%s-%s.ppm" % (CAPTURE_PREFIX, name))
        with open(path, "wb") as out:
            out.write(b"P6 %d %d 255\n" % (self.width, self.height))
            out.write(bytes(c for v in self.values for c in ((v >> 16) & 255, (v >> 8) & 255, v & 255)))
        return path


def parse_xwd(data):
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    masks, ncolors = header[14:17], header[19]
    if bits_per_pixel not in (16, 24, 32):
        raise RuntimeError("expected a 16-, 24- or 32-bit capture, not %d" % bits_per_pixel)
    offset = header_size + ncolors * 12
    per_line = bytes_per_line * 8 // bits_per_pixel
    if bits_per_pixel == 24:
        # xwd reads a window holding windows of other visuals (as a window manager's frame
        # may, mid-change) three bytes a pixel.
        order = "little" if byte_order == 0 else "big"
        raw = data[offset:offset + height * bytes_per_line]
        values = array.array("I", (int.from_bytes(raw[y * bytes_per_line + 3 * x:
                                                      y * bytes_per_line + 3 * x + 3], order)
                                   for y in range(height) for x in range(per_line)))
    else:
        values = array.array("I" if bits_per_pixel == 32 else "H")
        if values.itemsize * 8 != bits_per_pixel:
            values = array.array("L" if bits_per_pixel == 32 else "H")
        values.frombytes(data[offset:offset + height * bytes_per_line])
        if (byte_order == 0) != (sys.byteorder == "little"):
            values.byteswap()
    if per_line != width:
        values = array.array(values.typecode, b"".join(
            values[y * per_line:y * per_line + width].tobytes() for y in range(height)))
    if masks == (0xFF0000, 0xFF00, 0xFF):
        return Screen(width, height, [v & 0xFFFFFF for v in values])  # only the colour bits
    # Other depths: each channel taken to eight bits.
    channels = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        channels.append((mask, shift, mask >> shift))
    table = {}
    packed = []
    for v in values:
        colour = table.get(v)
        if colour is None:
            colour = 0
            for mask, shift, top in channels:
                colour = (colour << 8) | (((v & mask) >> shift) * 255 // top)
            table[v] = colour
        packed.append(colour)
    return Screen(width, height, packed)


def text_picture(text, size=30):
    """Which pixels the game's font lights for text: (w, h, rows of '0'/'1')."""
    out = subprocess.run([TEXT_PICTURE, FONT, str(size), text], capture_output=True, text=True,
                         check=True, timeout=20).stdout.split("\n")
    w, h = map(int, out[0].split())
    return w, h, out[1:1 + h]


def shows_text(screen, text, corner, colour=WHITE, size=30):
    """True when the screen shows exactly text's glyph pixels, in colour on black, at corner."""
    w, h, rows = text_picture(text, size)
    x0, y0 = corner
    for y in range(h):
        for x in range(w):
            expected = colour if rows[y][x] == "1" else BLACK
            if screen.at(x0 + x, y0 + y) != expected:
                return False
    return True


def centred(text, centre, size=30):
    w, h, _ = text_picture(text, size)
    return (centre[0] - w // 2, centre[1] - h // 2)


def separator_drawn(screen):
    """The first frame has been presented: the separator's rows are white, at any scale."""
    if (screen.width, screen.height) == (1280, 720):
        return screen.count(WHITE, (0, 96, 1280, 2)) == 2560
    picture_width = min(screen.width, screen.height * 16 // 9)
    return any(screen.count(WHITE, (0, y, screen.width, 1)) >= picture_width - 1
               for y in range(screen.height // 4))


def check_launches_the_game(test, command, name, detached=False):
    """Starts the game by command in a display of its own, from a folder with no font in it,
    and checks that its first frame shows the level label."""
    x = XGame(command=command, with_font=False, detached=detached)
    test.addCleanup(x.stop)
    with open("/proc/%d/cmdline" % (x.detached_pid or x.game.pid), "rb") as f:
        program = f.read().split(b"\0")[0].decode()
    test.assertNotIn("/../", program, "the process shows under a plain path")
    screen = x.capture()
    test.assertTrue(shows_text(screen, "Level: 1", centred("Level: 1", (200, 50))),
                    screen.save(name))


class XGame:
    """Xvfb on a free display with zerrit in a temporary folder holding the default font.

    The run's random seed is fixed, so the ball takes the same path every time. A command
    that hands the game on and exits (a desktop launcher) is `detached`: the game is then
    found by its window's process id. With a `first_screen` size the server has that screen
    before the game's, and DISPLAY names the game's, the second. The game may be left only so
    many `descriptors`."""

    def __init__(self, command=(ZERRIT,), with_font=True, seed=1, detached=False, env=None,
                 screen="1280x720", window_manager=False, wait_for_window=True, depth=24,
                 window_size="1280x720", stdout=None, pointer=None, prepare=None,
                 first_screen=None, descriptors=None):
        self.processes = []
        self.detached_pid = None
        self.folder = tempfile.mkdtemp(prefix="zerrit-e2e-")
        try:
            if prepare:
                prepare(self.folder)  # the game's working folder, before the game starts
            self._begin(command, with_font, seed, detached, env, screen, window_manager,
                        wait_for_window, depth, window_size, stdout, pointer, first_screen,
                        descriptors)
        except BaseException:
            # A test registers its clean-up only once this returns: nothing may be left behind.
            self.stop()
            raise

    def _begin(self, command, with_font, seed, detached, env, screen, window_manager,
               wait_for_window, depth, window_size, stdout, pointer, first_screen,
               descriptors):
        if with_font:
            shutil.copy(FONT, os.path.join(self.folder, "SigmaFive.otf"))
        screens = [first_screen, screen] if first_screen else [screen]
        self.started = ticks_since_boot()
        number = self._start_server(screens, depth)
        self.display = ":" + number
        if first_screen:
            self.display += ".1"
        self.env = dict(os.environ, DISPLAY=self.display, ZERRIT_SEED=str(seed))
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.update(env or {})
        if window_manager:
            self._start_window_manager()
        if pointer:
            # Where the command's windows first meet the pointer (a compositor draws its own).
            self.run("xdotool", "mousemove", str(pointer[0]), str(pointer[1]), timeout=10)
        self.stdout_path = os.path.join(self.folder, "stdout.txt")
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        with open(self.stdout_path, "w") as out, open(self.stderr_path, "w") as err:
            self.game = self._start(list(command), cwd=self.folder, env=self.env,
                                    stdout=out if stdout is None else stdout, stderr=err,
                                    descriptors=descriptors)
        if not wait_for_window:
            return
        self.window = self._find_window(detached, window_size)
        if detached:
            pid = self.run("xprop", "-id", self.window, "_NET_WM_PID").stdout.split("=")[-1]
            self.detached_pid = int(pid)
        self.wait_for(separator_drawn, "the first frame")

    def _start_server(self, screens, depth):
        """Starts Xvfb on a display no one uses and returns its number once it answers.

        A server that picked the number of one just killed, not yet reaped, gives up on its
        lock after telling the number: such a start is tried again. With -noreset the server
        does not reset, refusing connections meanwhile, each time its last client leaves."""
        for attempt in range(5):
            read_end, write_end = os.pipe()
            # -displayfd lets the server pick a display no one uses and tell us which.
            with open(os.path.join(self.folder, "xvfb.log"), "w") as log:
                layout = []
                for number, size in enumerate(screens):
                    layout += ["-screen", str(number), "%sx%d" % (size, depth)]
                server = self._start(["Xvfb", "-displayfd", str(write_end)] + layout +
                                     ["-nolisten", "tcp", "-r", "-noreset"],
                                     pass_fds=(write_end,), stdout=log, stderr=log)
            os.close(write_end)
            with os.fdopen(read_end) as pipe:
                number = pipe.readline().strip()
            env = dict(os.environ, DISPLAY=":" + number)
            if number and subprocess.run(["xwininfo", "-root"], env=env, capture_output=True,
                                         timeout=20).returncode == 0:
                self.xvfb = server
                return number
            self._end(server)
            self.processes.remove(server)
        with open(os.path.join(self.folder, "xvfb.log")) as log:
            raise RuntimeError("Xvfb did not start: " + log.read())

    @staticmethod
    def _end(process):
        # The server ends on SIGTERM, removing its lock and socket; anything else is killed.
        end(process, signal.SIGTERM if process.args[0] == "Xvfb" else signal.SIGKILL)

    def _start_window_manager(self):
        log_path = os.path.join(self.folder, "openbox.log")
        with open(log_path, "w") as log:
            manager = self._start(["openbox", "--sm-disable"], env=self.env, stdout=log,
                                  stderr=log)
        def log():
            with open(log_path) as f:
                return f.read()

        def in_charge():
            if manager.poll() is not None:
                raise RuntimeError("openbox ended with %s: %s" % (manager.returncode, log()))
            return "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout

        # The manager is in charge once it names its check window on the root. Its first
        # start on a busy machine may spend a while reading fonts.
        wait_until(in_charge, "openbox taking charge", bound=90, detail=log)

    def _start(self, command, descriptors=None, **options):
        # Each ends with this test's process, even one killed on a timeout: the server on
        # SIGTERM, so it removes its lock and socket, anything else at once. It may open only
        # so many descriptors, if told.
        ending = signal.SIGTERM if command[0] == "Xvfb" else signal.SIGKILL

        def prepare():
            as_from_a_terminal(ending)
            if descriptors:
                resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))

        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, preexec_fn=prepare,
                                   **options)
        self.processes.append(process)
        return process

    def search(self, *criteria, bound=30):
        """The windows xdotool finds by these criteria, once it finds any. xdotool's own
        --sync gives up at a window that goes while it looks, as Wine's may."""
        return wait_until(lambda: self.run("xdotool", "search", *criteria).stdout.split(),
                          "xdotool finding a window by " + " ".join(criteria), bound=bound)

    def run(self, *command, timeout=10):
        return subprocess.run(list(command), env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def _find_window(self, detached, window_size):
        def shown():
            if not detached and self.game.poll() is not None:
                raise RuntimeError("zerrit exited with %s before showing a window: %s"
                                   % (self.game.returncode, self.stderr()))
            tree = self.run("xwininfo", "-root", "-tree").stdout
            return next((line for line in tree.splitlines()
                         if '"Zerrit"' in line and window_size + "+" in line), None)

        self.caption_line = wait_until(shown, "a Zerrit window of %s showing on DISPLAY=%s"
                                       % (window_size, self.display), bound=20)
        window = self.caption_line.split()[0]
        self.run("xdotool", "windowfocus", "--sync", window, timeout=5)
        return window

    def size(self):
        info = self.run("xwininfo", "-id", self.window).stdout
        width = int(info.split("Width: ")[1].split()[0])
        height = int(info.split("Height: ")[1].split()[0])
        return width, height

    def capture(self):
        data = subprocess.run(["xwd", "-id", self.window, "-silent"], env=self.env,
                              capture_output=True, check=True, timeout=20).stdout
        return parse_xwd(data)

    def wait_for(self, condition, what, bound=20.0, give_up=None):
        """Captures until condition(screen) holds, and returns that screen; fails when the
        bound runs out or give_up(screen) holds."""
        last = []

        def saved():
            return ("last capture saved at " + last[0].save("failed-" + what.replace(" ", "-"))
                    if last else "no capture")

        def met():
            try:
                screen = self.capture()
            except subprocess.CalledProcessError:
                return None  # not viewable yet: a window manager maps a window it has framed
            last[:] = [screen]
            if condition(screen):
                return screen
            if give_up and give_up(screen):
                raise AssertionError("%s did not happen, and no longer can; %s" % (what, saved()))
            return None

        return wait_until(met, what, bound=bound, every=0.02, detail=saved)

    def key(self, action, name):
        self.run("xdotool", action, name, timeout=5)

    def key_down(self, name):
        self.key("keydown", name)

    def key_up(self, name):
        self.key("keyup", name)

    def opening_picture(self):
        return self.capture()

    def end_display(self):
        """The X server shut down, as it removes its lock and socket."""
        self.xvfb.send_signal(signal.SIGTERM)

    @property
    def display_words(self):
        # Xlib's own line: it ends the program itself when its connection breaks.
        return "X connection to %s broken" % self.display

    def close_request(self):
        subprocess.run([SEND_CLOSE, self.window], env=self.env, check=True, timeout=5)

    def stdout(self):
        with open(self.stdout_path) as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def stop(self):
        """Ends what runs on the display, then the server; fails if a session bus was left
        running for the display once the game and its company had ended."""
        if self.detached_pid:
            try:
                os.kill(self.detached_pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        server = getattr(self, "xvfb", None)
        for process in reversed(self.processes):
            if process is not server:
                self._end(process)
        try:
            if server:
                check_no_session_bus_left_on(self.display, self.started)
        finally:
            if server:
                self._end(server)
            shutil.rmtree(self.folder, ignore_errors=True)
