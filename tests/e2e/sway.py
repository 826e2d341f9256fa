"""The real program on sway's headless output, the Wayland desktop players run it on: its
pictures taken with grim where the compositor's tree puts the window, its keys from one
virtual keyboard, its window moved, resized and closed by swaymsg. No X server anywhere."""

import array
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from waiting import wait_until
from xgame import FONT, ZERRIT, Screen, end, end_with_parent, separator_drawn

VIRTUAL_KEYBOARD = os.path.join(os.environ["ZERRIT_BUILD_DIR"], "tests", "virtual_keyboard")
OTHER_WINDOW = os.path.join(os.environ["ZERRIT_BUILD_DIR"], "tests", "other_window")
OUTPUT = (1920, 1080)

# The game floats, at the size it asks for, as on a desktop that tiles only some windows; with
# no border, a floating window's size is the size it is set to. No background program.
CONFIG = """xwayland disable
swaybg_command -
output HEADLESS-1 mode %dx%d position 0 0
focus_follows_mouse no
for_window [app_id="org.zerrit.Zerrit"] floating enable, border none
""" % OUTPUT


def parse_ppm(data):
    """grim's binary PPM as a Screen of packed 0xRRGGBB values."""
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise RuntimeError("expected an 8-bit binary PPM from grim")
    width, height = int(fields[1]), int(fields[2])
    rgb = fields[4][:width * height * 3]
    padded = bytearray(width * height * 4)  # 0, R, G, B: one big-endian word a pixel
    padded[1::4], padded[2::4], padded[3::4] = rgb[0::3], rgb[1::3], rgb[2::3]
    values = array.array("I", bytes(padded))
    if sys.byteorder == "little":
        values.byteswap()
    return Screen(width, height, values)


def nodes(tree):
    yield tree
    for child in tree.get("nodes", []) + tree.get("floating_nodes", []):
        yield from nodes(child)


class Sway:
    """sway headless in a runtime folder of its own, one virtual keyboard on its seat, and the
    game on it, seeded. sway refuses to run as root: a user namespace with no one mapped in
    lets it start, and unshare becomes sway, so the process is sway's own."""

    def __init__(self, test, seed=1):
        self.processes = []
        self.runtime = tempfile.mkdtemp(prefix="zerrit-sway-")
        self.folder = tempfile.mkdtemp(prefix="zerrit-e2e-")
        test.addCleanup(self.stop)
        os.chmod(self.runtime, 0o700)
        self._start_sway()
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SWAYSOCK")}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.display)
        # Before the game: a keyboard that joins the seat later hands the focus round, and
        # SDL 2.26 may crash when a seat that had none gets one while a key is held.
        self.keyboard = self.add_keyboard()
        shutil.copy(FONT, os.path.join(self.folder, "SigmaFive.otf"))
        self.stderr_path = os.path.join(self.folder, "game-stderr.txt")
        with open(self.stderr_path, "w") as err:
            self.game = self.start([ZERRIT], cwd=self.folder, stdout=subprocess.DEVNULL,
                                   stderr=err, env=dict(self.env, ZERRIT_SEED=str(seed)))
        # A new floating window moves once after it maps, and the tree may tell a size before
        # the game has drawn at it: the picture says when it is there.
        self.first = self.wait_for(lambda p: (p.width, p.height) == (1280, 720) and
                                   separator_drawn(p), "the game's window on sway")

    def _start_sway(self):
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write(CONFIG)
        env = {"PATH": os.environ["PATH"], "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
               "WLR_LIBINPUT_NO_DEVICES": "1"}
        self.sway_log = os.path.join(self.runtime, "sway.log")
        with open(self.sway_log, "w") as log:
            self.sway = self.start(["unshare", "--user", "sway", "-c", config], env=env,
                                   stdout=log, stderr=log)

        def log():
            with open(self.sway_log) as f:
                return f.read()

        def answering():
            if self.sway.poll() is not None:
                raise RuntimeError("sway ended with %s: %s" % (self.sway.returncode, log()))
            sockets = glob.glob(os.path.join(self.runtime, "wayland-[0-9]*"))
            ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
            displays = [s for s in sockets if not s.endswith(".lock")]
            if displays and ipc:
                self.display, self.ipc = os.path.basename(displays[0]), ipc[0]
                return self._swaymsg("-t", "get_outputs").returncode == 0
            return False

        wait_until(answering, "sway answering on its display and its socket", bound=60,
                   detail=log)

    def start(self, command, **options):
        # Each ends with this test's process, even one killed on a timeout.
        options.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(command, preexec_fn=lambda: end_with_parent(signal.SIGKILL),
                                   **options)
        self.processes.append(process)
        return process

    def _swaymsg(self, *arguments):
        return subprocess.run(["swaymsg", "-s", self.ipc] + list(arguments), capture_output=True,
                              text=True, timeout=20)

    def command(self, command):
        """Runs a sway command, such as "reload", once sway has carried it out."""
        done = self._swaymsg(command)
        if done.returncode != 0:
            raise AssertionError("swaymsg %s: %s%s" % (command, done.stdout, done.stderr))

    def on_game(self, command):
        """Runs a sway command on the game's window, such as "kill" or "resize set 900 600"."""
        self.command("[pid=%d] %s" % (self.game.pid, command))

    def add_keyboard(self):
        """A virtual keyboard on the seat, once sway has it; it stays while it is kept."""
        keyboard = self.start([VIRTUAL_KEYBOARD], env=self.env, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
        if keyboard.stdout.readline() != "ready\n":
            raise RuntimeError("the virtual keyboard did not start: %s" % keyboard.wait(timeout=10))
        return keyboard

    def _send(self, action, name):
        self.keyboard.stdin.write("%s %s\n" % (action, name))
        self.keyboard.stdin.flush()
        if self.keyboard.stdout.readline() != "ok\n":
            raise RuntimeError("the virtual keyboard could not %s %s" % (action, name))

    def key_down(self, name):
        self._send("press", name)

    def key_up(self, name):
        self._send("release", name)

    def key(self, name):
        self.key_down(name)
        self.key_up(name)

    def opening_picture(self):
        return self.first

    def end_display(self):
        self.sway.send_signal(signal.SIGKILL)

    @property
    def display_words(self):
        return "Wayland display " + self.display

    def tree(self):
        return json.loads(self._swaymsg("-t", "get_tree").stdout)

    def window_of(self, process, tree=None):
        """The tree's node of this process's window, or None."""
        for node in nodes(tree or self.tree()):
            if node.get("pid") == process.pid:
                return node
        return None

    def picture(self):
        """What the compositor shows of the game's window, where its tree puts it now."""
        node = self.window_of(self.game)
        if node is None:
            return None
        rect, inner = node["rect"], node["window_rect"]
        geometry = "%d,%d %dx%d" % (rect["x"] + inner["x"], rect["y"] + inner["y"],
                                    inner["width"], inner["height"])
        taken = subprocess.run(["grim", "-t", "ppm", "-g", geometry, "-"], env=self.env,
                               capture_output=True, timeout=20)
        return parse_ppm(taken.stdout) if taken.returncode == 0 else None

    def wait_for(self, condition, what, bound=20.0):
        """Takes pictures until condition(picture) holds, and returns that picture."""
        last, taken_count, missed = None, 0, 0

        def met():
            nonlocal last, taken_count, missed
            if self.game.poll() is not None:
                raise AssertionError("the game ended with %s while waiting for %s: %s"
                                     % (self.game.returncode, what, self.stderr()))
            taken = self.picture()
            if taken is None:
                missed += 1
                return None
            last, taken_count = taken, taken_count + 1
            return taken if condition(taken) else None

        def saved():
            name = "failed-" + what.replace(" ", "-")
            path = last.save(name) if last else "no picture"
            return ("last picture saved at %s (%d pictures taken, %d not); the whole output at "
                    "%s; the windows: %s" % (path, taken_count, missed, self._save_output(name),
                                             self._windows()))

        return wait_until(met, what, bound=bound, every=0.02, detail=saved)

    def _save_output(self, name):
        taken = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, capture_output=True,
                               timeout=20)
        return parse_ppm(taken.stdout).save(name + "-output") if taken.returncode == 0 else None

    def _windows(self):
        """What a failure needs to know of the tree: each window, where, and which has focus."""
        return ["%s %s %s%s" % (n.get("app_id"), n["type"], n["rect"],
                                " focused" if n["focused"] else "")
                for n in nodes(self.tree()) if n.get("pid")]

    def wait_for_tree(self, condition, what, bound=20.0):
        """Reads the compositor's tree until condition(tree) holds."""
        wait_until(lambda: condition(self.tree()), what, bound=bound, every=0.02)

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def stop(self):
        for process in reversed(self.processes):
            if process.stdin:
                process.stdin.close()  # a keyboard leaves the seat when its input ends
            end(process, signal.SIGTERM if process is self.sway else signal.SIGKILL)
            if process.stdout:
                process.stdout.close()
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.folder, ignore_errors=True)
