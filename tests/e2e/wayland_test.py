"""The real program on a real Wayland compositor with no X server of its own: weston, on its
X11 backend inside Xvfb, which gives it a keyboard seat that xdotool drives and a window that
shows what it composites. The game itself sees no DISPLAY."""

import os
import re
import signal
import subprocess
import tempfile
import unittest

from displays import EveryDisplay
from pictures import check_fresh_game, letterboxed
from waiting import wait_until
from xgame import WHITE, ZERRIT, Screen, XGame

OUTPUT = (1600, 1000)


def find_window(screen):
    """The game's window in weston's output as (x, y, w, h), by its separator: the first row
    holding a run of 640 white pixels or more, which spans the window, as the picture of the
    window's 16:9 shape fills it."""
    packed = Screen.pack(WHITE)
    for y in range(screen.height):
        row = screen.values[y * screen.width:(y + 1) * screen.width]
        start = 0
        while packed in row[start:]:
            start = row.index(packed, start)
            end = start
            while end < len(row) and row[end] == packed:
                end += 1
            if end - start >= 640:
                w, h = end - start, (end - start) * 9 // 16
                # The first scaled row that shows row 96: each shows the row under its centre.
                first_row = next(r for r in range(h) if (2 * r + 1) * 720 // (2 * h) >= 96)
                return start, y - first_row, w, h
            start = end
    return None


def title_bar_height(screen, window):
    """How many rows of one colour lie right above the window: libdecor's title bar, read in a
    column clear of its caption and buttons; None where they reach the output's top."""
    x, y = window[0] + window[2] // 4, window[1]
    colour = screen.at(x, y - 1)
    top = y - 1
    while top > 0 and screen.at(x, top - 1) == colour:
        top -= 1
    return y - top if top > 0 else None


def crop(screen, corner):
    x0, y0 = corner
    return Screen(1280, 720, [v for y in range(y0, y0 + 720)
                              for v in screen.values[y * screen.width + x0:y * screen.width + x0 + 1280]])


def without_pointer(screen):
    """The capture with weston's own pointer, put in the top-left corner, painted out."""
    values = list(screen.values)
    for y in range(32):
        values[y * screen.width:y * screen.width + 32] = [0] * 32
    return Screen(screen.width, screen.height, values)


# weston's panel, not drawn: it still keeps its room at the top of the output.
INVISIBLE_PANEL = "[shell]\npanel-color=0x00000000\nclock-format=none\n"


class Weston:
    """weston in its own Xvfb, and the game on it."""

    def __init__(self, test, seed=1, settings=None, display_by_path=False, output=OUTPUT,
                 shell=None):
        self.runtime = tempfile.mkdtemp(prefix="zerrit-wayland-")
        os.chmod(self.runtime, 0o700)
        command = ["weston", "--backend=x11-backend.so", "--use-pixman", "--socket=zerrit",
                   "--width=%d" % output[0], "--height=%d" % output[1], "--idle-time=0"]
        if shell:
            config = os.path.join(self.runtime, "weston.ini")
            with open(config, "w") as f:
                f.write(shell)
            command.append("--config=" + config)
        self.x = XGame(command=command,
                       wait_for_window=False, screen="1920x1200",
                       env={"XDG_RUNTIME_DIR": self.runtime}, pointer=(0, 0))
        test.addCleanup(self.stop)
        self.weston = self.x.game

        def listening():
            if os.path.exists(os.path.join(self.runtime, "zerrit")):
                return True
            if self.weston.poll() is not None:
                raise RuntimeError("weston ended with %s: %s"
                                   % (self.weston.returncode, self.x.stderr()))
            return False

        wait_until(listening, "weston listening as zerrit", bound=60, detail=self.x.stderr)
        self.x.window = self._weston_window()
        # weston's keyboard follows its X window's focus: given now, it never moves later,
        # which the game would take for losing the keyboard.
        self.x.run("xdotool", "windowfocus", "--sync", self.x.window, timeout=10)
        env = {k: v for k, v in self.x.env.items() if k not in ("DISPLAY", "SDL_VIDEODRIVER")}
        env.update(WAYLAND_DISPLAY="zerrit", ZERRIT_SEED=str(seed), **(settings or {}))
        if display_by_path:
            # libwayland takes a whole path as it is, with no runtime folder to look in.
            del env["XDG_RUNTIME_DIR"]
            env["WAYLAND_DISPLAY"] = os.path.join(self.runtime, "zerrit")
        self.stderr_path = os.path.join(self.x.folder, "game-stderr.txt")
        with open(self.stderr_path, "w") as err:
            self.game = self.x._start([ZERRIT], cwd=self.x.folder, env=env,
                                      stdout=subprocess.DEVNULL, stderr=err)
        screen = self.x.wait_for(lambda s: self.game.poll() is not None or find_window(s),
                                 "the game's window on weston")
        if self.game.poll() is not None:
            raise RuntimeError("zerrit ended with %s: %s" % (self.game.returncode, self.stderr()))
        self.window = find_window(screen)
        self.corner = self.window[:2]

    def _weston_window(self):
        return wait_until(lambda: next(
            (line.split()[0] for line in self.x.run("xwininfo", "-root", "-tree").stdout
             .splitlines() if '"Weston Compositor' in line), None),
            "weston's window showing", bound=30)

    def picture(self):
        return crop(self.x.capture(), self.corner)

    opening_picture = picture

    def wait_for(self, condition, what, bound=20.0):
        return self.x.wait_for(lambda s: condition(crop(s, self.corner)), what, bound=bound)

    def key_down(self, name):
        self.x.key("keydown", name)

    def key_up(self, name):
        self.x.key("keyup", name)

    def end_display(self):
        self.weston.send_signal(signal.SIGKILL)

    display_words = "Wayland display zerrit"

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def stop(self):
        self.x.stop()
        subprocess.run(["rm", "-rf", self.runtime], check=False)



REQUEST = re.compile(r"-> (\w+)@(\d+)\.(\w+)\((.*)\)$")


def requests(log):
    """The requests a client sent, as WAYLAND_DEBUG=client logs them: (interface, id, request,
    arguments) each."""
    found = []
    for line in log.splitlines():
        match = REQUEST.search(line)
        if match:
            interface, number, request, arguments = match.groups()
            found.append((interface, int(number), request, arguments))
    return found


def surface_id(argument):
    return int(argument.strip().split("@")[1])


class OnWeston(EveryDisplay, unittest.TestCase):
    display = "weston"

    def start(self, seed):
        return Weston(self, seed=seed)

    def test_a_display_named_by_its_whole_path_needs_no_runtime_folder(self):
        w = Weston(self, display_by_path=True)
        check_fresh_game(self, w.picture(), "wayland-by-path-first-frame", 320, 320)
        self.assertEqual(w.stderr(), "")

    def test_on_a_short_output_the_window_and_its_title_bar_fit(self):
        # SDL is told nothing of weston's panel, so the game fits the whole output. weston puts
        # a window taller than the room below its panel right below it: the whole title bar
        # shows, to be measured, where the panel draws nothing over it.
        for output in ((1400, 740), (1400, 700)):
            with self.subTest(output=output):
                w = Weston(self, output=output, shell=INVISIBLE_PANEL)
                # libdecor draws its title bar after the first frame.
                capture = w.x.wait_for(lambda s: title_bar_height(s, w.window) is not None,
                                       "the whole title bar shown at %d" % output[1])
                title_bar = title_bar_height(capture, w.window)
                self.assertGreater(title_bar, 1, "libdecor draws a title bar")
                steps = min(output[0] // 16, (output[1] - title_bar) // 9)
                self.assertEqual(w.window[2:], (16 * steps, 9 * steps),
                                 "the largest 16:9 window that fits with its %d-row title bar"
                                 % title_bar)
                w.stop()

    def test_fullscreen_fills_the_output_letterboxed_and_comes_back(self):
        w = Weston(self)
        w.x.key("key", "F11")
        w.x.wait_for(lambda s: letterboxed(without_pointer(s)),
                     "the picture letterboxed on the whole output")
        w.x.key("key", "F11")
        w.x.wait_for(lambda s: (find_window(s) or (0, 0))[2:] == (1280, 720) and
                     not letterboxed(without_pointer(s)), "the window again")

    def test_in_play_only_what_changed_is_committed_and_sdls_surface_is_left_alone(self):
        """SDL damages the whole of its own surface at each frame the compositor shows; the
        picture's commits must not carry that, or the compositor redraws the whole window
        120 times a second. Nor may the picture's own commits damage more than what moved."""
        # Without libdecor, whose surfaces hang from the window's too: the window's
        # sub-surfaces are the picture's alone.
        w = Weston(self, seed=4, settings={"WAYLAND_DEBUG": "client",
                                           "SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR": "0"})

        def surfaces_of(sent):
            window = next(surface_id(arguments.split(",")[1]) for interface, _, request,
                          arguments in sent
                          if interface == "xdg_wm_base" and request == "get_xdg_surface")
            parents = {surface_id(arguments.split(",")[1]): surface_id(arguments.split(",")[2])
                       for interface, _, request, arguments in sent
                       if interface == "wl_subcompositor" and request == "get_subsurface"}
            return window, parents

        def picture_commits(sent, pictures):
            return sum(1 for interface, number, request, _ in sent
                       if interface == "wl_surface" and request == "commit" and
                       number in pictures)

        def committed():
            sent = requests(w.stderr())
            if any(i == "xdg_wm_base" and r == "get_xdg_surface" for i, _, r, _ in sent):
                window, parents = surfaces_of(sent)
                pictures = {s for s, parent in parents.items() if parent == window}
                if picture_commits(sent, pictures) >= 240:
                    return sent, window, pictures
            self.assertIsNone(w.game.poll(), w.stderr()[-2000:])
            return None

        # The ball alone moves (no key is pressed), until it is lost a few seconds in.
        sent, window, pictures = wait_until(committed, "240 commits of the picture", bound=30,
                                            every=0.1)
        self.assertGreater(len(pictures), 1, "the picture on surfaces of its own over the window's")

        # From the 30th commit of the picture to the 240th: play, nothing else.
        seen, pending, largest, window_commits = 0, {}, 0, 0
        for interface, number, request, arguments in sent:
            if interface != "wl_surface":
                continue
            if number in pictures and request == "damage_buffer":
                width, height = (int(v) for v in arguments.split(",")[2:])
                pending.setdefault(number, []).append(width * height)
            elif number in pictures and request == "commit":
                seen += 1
                if 30 <= seen <= 240:
                    largest = max([largest] + pending.get(number, []))
                pending[number] = []
            elif number == window and request == "commit" and 30 <= seen <= 240:
                window_commits += 1
        # The ball's old and new places together are 42 x 42 pixels; the frame-rate label less.
        self.assertLessEqual(largest, 64 * 64, "the largest damage of a commit in play")
        self.assertEqual(window_commits, 0, "commits of the window's own surface in play")

    def test_sigterm_ends_the_game_while_its_compositor_is_frozen(self):
        w = Weston(self)
        os.kill(w.weston.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, w.weston.pid, signal.SIGCONT)  # before weston is ended
        w.game.send_signal(signal.SIGTERM)
        try:
            status = w.game.wait(timeout=5)  # within a second, and time to spare
        except subprocess.TimeoutExpired:
            self.fail("SIGTERM left the game waiting on its frozen compositor")
        # Held in a frame, or in closing the window, which waits for the compositor.
        self.assertIn(status, (0, 128 + signal.SIGTERM), w.stderr())


if __name__ == "__main__":
    unittest.main()
