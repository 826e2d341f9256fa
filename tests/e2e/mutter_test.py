"""The real program on GNOME's compositor, mutter, headless on a virtual monitor: the one
compositor here that leaves the title bar to libdecor, which draws it on the game's side.
Keys and the pointer come from mutter's remote-desktop session, pictures from its screen
cast of the monitor; neither needs an X server."""

import array
import os
import re
import select
import signal
import socket
import subprocess
import tempfile
import unittest

from displays import EveryDisplay
from pictures import FIELD, field_differs, paused
from sway import OTHER_WINDOW
from waiting import TimedOut, wait_until
from wayland_test import crop, find_window, title_bar_height
from xgame import FONT, ZERRIT, Screen, end, end_with_parent

MONITOR = (1920, 1080)
HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's own python3, which has GLib's bindings, drives the remote-desktop session.
SYSTEM_PYTHON = "/usr/bin/python3"

# evdev's codes, which the remote-desktop session takes.
KEY_LEFTSHIFT, KEY_LEFTALT, KEY_P, KEY_S, KEY_F4, BUTTON_LEFT = 42, 56, 25, 31, 62, 272
# The keys the shared checks press, by their X names.
KEYS = {"p": KEY_P, "s": KEY_S}


class Mutter:
    """A session bus, pipewire and wireplumber for the screen cast, mutter on them, and the
    game on mutter, each ended with the test."""

    def __init__(self, test, seed=1, settings=None, xwayland=False, game=True, settled=False):
        self.processes = []
        self.runtime = tempfile.mkdtemp(prefix="zerrit-mutter-")
        os.chmod(self.runtime, 0o700)
        test.addCleanup(self.stop)
        self.env = {"PATH": os.environ["PATH"], "HOME": self.runtime,
                    "XDG_RUNTIME_DIR": self.runtime,
                    "XDG_CONFIG_HOME": os.path.join(self.runtime, "config"),
                    "GSETTINGS_BACKEND": "memory"}
        read_end, write_end = os.pipe()
        self._start("dbus", ["dbus-daemon", "--session", "--nofork",
                             "--print-address=%d" % write_end], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = pipe.readline().strip()
        pipewire = self._start("pipewire", ["pipewire"])
        # wireplumber gives up at once on a pipewire not yet listening, and without it no
        # capture is ever linked to mutter's screen cast.
        self._wait_for_socket(pipewire, os.path.join(self.runtime, "pipewire-0"))
        wireplumber = self._start("wireplumber", ["wireplumber"])
        self.mutter = self._start("mutter", [
            "mutter", "--headless", "--wayland", "--virtual-monitor", "%dx%d" % MONITOR,
            "--wayland-display=zerrit"] + ([] if xwayland else ["--no-x11"]))
        self.remote = self._start("remote", [SYSTEM_PYTHON, os.path.join(HERE, "mutter_remote.py"),
                                             "Meta-0"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)
        self.session = (pipewire, wireplumber, self.mutter, self.remote)
        def told():
            if select.select([self.remote.stdout], [], [], 0.05)[0]:
                return True
            self._check_session()
            return False

        # The session waits for mutter's names on the bus, which a mutter that ended never takes.
        wait_until(told, "mutter's screen cast starting", bound=60, every=0, detail=self.logs)
        line = self.remote.stdout.readline()
        if not line.startswith("node "):
            raise RuntimeError("mutter's screen cast did not start: " + self.logs())
        self.node = line.split()[1]
        # The session's first key makes its keyboard and is lost, and its first move makes its
        # pointer: both before the game, which then finds them on the seat from the start.
        self.key(KEY_LEFTSHIFT)
        self.move(0, 0)
        if xwayland:
            self._find_xwayland()
        if game:
            self.start_game(seed, settings, settled)

    def _find_xwayland(self):
        """The X display mutter's Xwayland serves, and the authorisation it wants, as a GNOME
        session hands them to the programs it starts."""
        def answering():
            with open(os.path.join(self.runtime, "mutter.log")) as log:
                found = re.search(r"Using public X11 display (:\d+)", log.read())
            auth = [name for name in os.listdir(self.runtime)
                    if name.startswith(".mutter-Xwaylandauth.")]
            if not (found and auth):
                return False
            self.env.update(DISPLAY=found.group(1),
                            XAUTHORITY=os.path.join(self.runtime, auth[0]))
            return subprocess.run(["xwininfo", "-root"], env=self.env, capture_output=True,
                                  timeout=20).returncode == 0

        wait_until(answering, "mutter's Xwayland answering", bound=60, every=0.1,
                   detail=self.logs)

    def x_windows(self, name):
        """The windows of Xwayland's tree that name names."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True,
                              text=True, timeout=20, check=True).stdout
        return [line for line in tree.splitlines() if '"%s"' % name in line]

    def start_game(self, seed=1, settings=None, settled=False):
        self.folder = tempfile.mkdtemp(prefix="zerrit-e2e-", dir=self.runtime)
        os.symlink(FONT, os.path.join(self.folder, "SigmaFive.otf"))
        self.games = getattr(self, "games", 0) + 1
        game_env = dict(os.environ)
        for name in ("DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER", "XDG_SESSION_TYPE"):
            game_env.pop(name, None)
        game_env.update(self.env)
        game_env.update(WAYLAND_DISPLAY="zerrit", ZERRIT_SEED=str(seed), **(settings or {}))
        self.stderr_path = os.path.join(self.runtime, "game-stderr-%d.txt" % self.games)
        with open(self.stderr_path, "w") as err:
            self.game = self._start("game", [ZERRIT], cwd=self.folder, env=game_env,
                                    stdout=subprocess.DEVNULL, stderr=err)
        # libdecor's title bar comes after the first frame, and mutter places the window anew
        # for it: a window settled has it.
        screen = self.wait_for_screen(
            lambda s: self.game.poll() is not None or (find_window(s) and (
                not settled or title_bar_drawn(s, find_window(s)))),
            "the game's window on mutter", bound=60)
        if self.game.poll() is not None:
            raise RuntimeError("zerrit ended with %s: %s" % (self.game.returncode, self.stderr()))
        self.window = find_window(screen)
        self.first_picture = crop(screen, self.window[:2])

    def _wait_for_socket(self, process, path, bound=60):
        """Waits until process takes connections on the Unix socket at path."""
        def connects():
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                try:
                    probe.connect(path)
                    return True
                except OSError:
                    pass
            if process.poll() is not None:
                raise RuntimeError("%s ended with %s before taking connections at %s: %s"
                                   % (process.args[0], process.returncode, path, self.logs()))
            return False

        wait_until(connects, "%s taking connections at %s" % (process.args[0], path),
                   bound=bound, every=0.02, detail=self.logs)

    def _check_session(self):
        """Fails at once, with the logs, where part of the session has ended: what waits on it
        would wait for nothing."""
        for process in self.session:
            if process.poll() is not None:
                raise RuntimeError("%s ended with %s: %s"
                                   % (process.args[0], process.returncode, self.logs()))

    def _start(self, name, command, env=None, **options):
        log = open(os.path.join(self.runtime, name + ".log"), "w")
        options.setdefault("stdout", log)
        options.setdefault("stderr", log)
        process = subprocess.Popen(command, env=env or self.env, stdin=options.pop(
            "stdin", subprocess.DEVNULL), preexec_fn=lambda: end_with_parent(signal.SIGKILL),
                                   **options)
        log.close()
        self.processes.append(process)
        return process

    def logs(self):
        found = []
        for name in sorted(os.listdir(self.runtime)):
            if name.endswith(".log"):
                with open(os.path.join(self.runtime, name)) as f:
                    found.append("%s: %s" % (name, f.read()[-1500:]))
        return "\n".join(found)

    def _tell(self, line):
        self.remote.stdin.write(line + "\n")
        self.remote.stdin.flush()
        if self.remote.stdout.readline().strip() != "ok":
            raise RuntimeError("the remote-desktop session gave up on %r: %s" % (line, self.logs()))

    def key(self, code, action="press and release"):
        if action != "release":
            self._tell("key %d 1" % code)
        if action != "press":
            self._tell("key %d 0" % code)

    def key_down(self, name):
        self.key(KEYS[name], "press")

    def key_up(self, name):
        self.key(KEYS[name], "release")

    def move(self, x, y):
        self._tell("move %d %d" % (x, y))

    def button(self, pressed):
        self._tell("button %d %d" % (BUTTON_LEFT, pressed))

    def drag(self, start, end, done, what):
        """The left button pressed at start, the pointer moved to end, and the button released
        once the screen shows done. The compositor takes on a move or resize only once the
        game has asked it to, after the press: till then the pointer moves again each time."""
        self.move(*start)
        self.button(True)
        def again():
            self.move(end[0] + 1, end[1])
            self.move(*end)
        try:
            self.wait_for_screen(done, what, before=again)
        finally:
            self.button(False)

    def screen(self):
        """The whole monitor, as mutter last composited it."""
        path = os.path.join(self.runtime, "screen.raw")
        log_path = os.path.join(self.runtime, "capture.log")
        # A capture's frame comes once wireplumber has linked it to the screen cast and mutter
        # has painted since; one that gets none is taken again, as mutter paints anew for it.
        for attempt in range(3):
            with open(log_path, "w") as log:
                capture = subprocess.Popen(
                    ["gst-launch-1.0", "-q", "pipewiresrc", "path=" + self.node, "num-buffers=1",
                     "!", "videoconvert", "!", "video/x-raw,format=BGRx", "!", "filesink",
                     "location=" + path], env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                    stderr=log, preexec_fn=lambda: end_with_parent(signal.SIGKILL))
            def ended():
                if capture.poll() is not None:
                    return True
                self._check_session()
                return False

            try:
                wait_until(ended, "a frame of mutter's screen cast", bound=30, every=0.01)
            except TimedOut:
                pass  # killed, and taken again
            finally:
                end(capture, signal.SIGKILL)
            if capture.returncode == 0:
                break
            if capture.returncode != -signal.SIGKILL or attempt == 2:
                with open(log_path) as log:
                    what = ("got no frame" if capture.returncode == -signal.SIGKILL
                            else "ended with %s" % capture.returncode)
                    raise RuntimeError("a capture of mutter's screen %s: %s%s"
                                       % (what, log.read(), self.logs()))
        values = array.array("I")
        with open(path, "rb") as f:
            values.frombytes(f.read())
        if len(values) != MONITOR[0] * MONITOR[1]:
            raise RuntimeError("a screen cast frame of %d pixels" % len(values))
        return Screen(MONITOR[0], MONITOR[1], [v & 0xFFFFFF for v in values])

    def wait_for_screen(self, condition, what, bound=20.0, before=lambda: None):
        last = None

        def met():
            nonlocal last
            before()
            last = self.screen()
            return last if condition(last) else None

        # A capture takes a while of its own: the next follows at once.
        return wait_until(met, what, bound=bound, every=0, detail=lambda: (
            "last capture saved at " + last.save("failed-" + what.replace(" ", "-"))))

    def wait_for(self, condition, what, bound=20.0):
        """Waits for the game's picture, wherever its window is now, to meet condition."""
        def met(screen):
            window = find_window(screen)
            return window and window[2:] == (1280, 720) and condition(crop(screen, window[:2]))
        return crop(*self._located(self.wait_for_screen(met, what, bound)))

    @staticmethod
    def _located(screen):
        return screen, find_window(screen)[:2]

    def opening_picture(self):
        # The first capture that shows the game: a later one may already show a bounce.
        return self.first_picture

    def end_display(self):
        self.mutter.send_signal(signal.SIGKILL)

    display_words = "Wayland display zerrit"

    def end_game(self):
        end(self.game, signal.SIGTERM)
        self.wait_for_screen(lambda s: find_window(s) is None, "the game's window gone")

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def stop(self):
        # The game first, then what it stands on, the bus last. The remote-desktop session is
        # stopped before mutter is told to end: mutter 43 ending with one still open loops for
        # ever over its screen cast, which only the session closes, until it is killed.
        for process in reversed(self.processes):
            if process is getattr(self, "remote", None) and not process.stdin.closed:
                process.stdin.close()  # the session stops, and then the remote ends
                try:
                    process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    pass
            end(process, signal.SIGTERM)
            for pipe in (process.stdin, process.stdout):
                if pipe:
                    pipe.close()
        subprocess.run(["rm", "-rf", self.runtime], check=False)


def greys(screen, row, x0, w):
    """How many of a row's pixels are near grey, as libdecor's title bar is, and the desktop
    behind the windows (blue) is not."""
    return sum(1 for x in range(x0, x0 + w)
               if max(screen.at(x, row)) - min(screen.at(x, row)) <= 8)


def title_bar_drawn(screen, window):
    """A title bar's grey across the window, in the middle of its rows right above it."""
    x, y, w, _ = window
    return y >= 12 and greys(screen, y - 12, x, w) > w * 3 // 4


class OnMutter(EveryDisplay, unittest.TestCase):
    display = "mutter"

    def start(self, seed):
        return Mutter(self, seed=seed)

    def test_libdecor_draws_the_title_bar_and_without_its_plugin_the_game_says_so(self):
        empty = tempfile.mkdtemp(prefix="zerrit-no-plugins-")
        self.addCleanup(os.rmdir, empty)
        for settings, drawn in (({}, True), ({"LIBDECOR_PLUGIN_DIR": empty}, False)):
            with self.subTest(settings=settings):
                m = Mutter(self, settings=settings, settled=drawn)
                if not drawn:
                    # Told once the window is up, and libdecor has given up on drawing.
                    wait_until(m.stderr, "the game telling of the missing title bar", bound=20)
                screen = m.screen()
                window = find_window(screen)
                x, y, w, _ = window
                where = screen.save("mutter-title-bar-%s" % drawn)
                if drawn:
                    self.assertTrue(title_bar_drawn(screen, window), "libdecor's title bar: " +
                                    where)
                    self.assertGreater(title_bar_height(screen, window) or 0, 20, where)
                    self.assertEqual(m.stderr(), "")
                else:
                    # The middle of where the title bar would be shows the desktop.
                    self.assertEqual(greys(screen, y - 12, x, w), 0, "no title bar: " + where)
                    self.assertEqual(m.stderr().splitlines(), [
                        "zerrit: the window has no title bar or close button here: Debian's "
                        "libdecor-0-plugin-1-cairo draws them"])
                m.stop()

    def test_with_both_displays_a_wayland_desktop_gets_its_xwayland(self):
        """GNOME's session gives the game DISPLAY, for its Xwayland, as well as WAYLAND_DISPLAY:
        the game takes Xwayland, which costs mutter less, and the native window where the
        player asks for it or where Xwayland refuses the game; either shows the game."""
        m = Mutter(self, xwayland=True, game=False)
        wayland = {"XDG_SESSION_TYPE": "wayland"}
        for settings, road in ((wayland, "x11"),
                               ({}, "x11"),
                               (dict(wayland, SDL_VIDEODRIVER="wayland"), "wayland"),
                               (dict(wayland, XAUTHORITY=os.devnull), "wayland")):
            with self.subTest(settings=settings):
                m.start_game(settings=settings)
                try:
                    on_x11 = m.x_windows("Zerrit")
                    self.assertEqual("x11" if on_x11 else "wayland", road, on_x11)
                    if "XAUTHORITY" not in settings:
                        self.assertEqual(m.stderr(), "")
                finally:
                    m.end_game()

    def test_alt_f4_ends_the_game_with_status_0(self):
        m = Mutter(self)
        m.key(KEY_LEFTALT, "press")
        m.key(KEY_F4)
        m.key(KEY_LEFTALT, "release")
        self.assertEqual(m.game.wait(timeout=20), 0, m.stderr())
        self.assertEqual(m.stderr(), "")

    def check_plays_on(self, m, what):
        picture = m.wait_for(lambda p: True, what)
        self.assertFalse(paused(picture), "%s paused the game: %s" % (what, picture.save(what)))
        m.wait_for(lambda p: not paused(p) and field_differs(picture, p, FIELD),
                   "play going on after " + what, bound=5)

    # mutter takes the keyboard for as long as it moves a window, with no configure to give
    # it back: the press on the title bar tells the drag from the player going elsewhere.
    def test_a_title_bar_drag_moves_the_window_and_leaves_the_game_playing(self):
        m = Mutter(self, seed=4, settled=True)
        x, y, w, _ = m.window
        start = (x + w // 4, y - 12)
        m.drag(start, (start[0] + 160, start[1] + 90),
               lambda s: (find_window(s) or (0, 0))[:2] == (x + 160, y + 90),
               "the window moved with the pointer")
        self.check_plays_on(m, "the drag")
        # The drag's press excused the drag's own loss of the keyboard, and no later one.
        m._start("other", [OTHER_WINDOW], env=dict(m.env, WAYLAND_DISPLAY="zerrit"))
        m.wait_for(paused, "the pause when another window took the keyboard")

    # mutter takes the keyboard for a resize too, but each step of it brings a configure of
    # the still active window, which SDL tells as the keyboard given back: the game plays on.
    def test_a_border_resize_and_back_leaves_the_game_playing(self):
        m = Mutter(self, seed=4, settled=True)
        x, y, w, h = m.window
        # Just outside the bottom right corner: libdecor's border, which resizes both ways.
        corner = (x + w + 3, y + h + 3)
        smaller = (corner[0] - 320, corner[1] - 180)
        m.drag(corner, smaller,
               lambda s: (find_window(s) or (0, 0, 0, 0))[2:] == (w - 320, h - 180),
               "the window resized smaller with the pointer")
        m.drag(smaller, corner, lambda s: (find_window(s) or (0, 0, 0, 0))[2:] == (w, h),
               "the window resized back with the pointer")
        self.check_plays_on(m, "the resizes")


if __name__ == "__main__":
    unittest.main()
