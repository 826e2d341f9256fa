"""The Windows build as a player meets it: unzipped, zerrit.exe under Wine in a real X window
under Xvfb with openbox, with real key events and a real sound server."""

import os
import re
import shutil
import socket
import subprocess
import tempfile
import unittest
import zipfile

from last_picture import KEEP, last_picture
from replay_test import level_2_folder, verify
from pictures import (BLUE_COLUMNS, FIELD, RED_COLUMNS, ball, check_fresh_game, field_differs,
                      letterboxed, paused)
from sessions import (check_another_window_taking_the_keyboard_pauses,
                      check_plays_past_the_level_up, full_pipe_nobody_reads,
                      pipe_whose_reader_has_gone)
from sound_server import SoundServer, going_back, moment
from waiting import wait_until
from wine import Prefix
from xgame import BLACK, BLUE, RED, WHITE, ZERRIT, XGame, text_picture

ZIP = os.environ.get("ZERRIT_WINDOWS_ZIP", "")
OBJDUMP = "x86_64-w64-mingw32-objdump"
# Windows' own libraries, which every Windows has.
SYSTEM_DLLS = {"advapi32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
               "ntdll.dll", "ole32.dll", "oleaut32.dll", "setupapi.dll", "shell32.dll",
               "user32.dll", "version.dll", "winmm.dll",
               # Online play's sockets, and this machine's addresses for the one who joins.
               "ws2_32.dll", "iphlpapi.dll"}


def unzipped(test):
    """The zip unpacked into a folder of the test's own, whose name is not all ASCII: the
    folder the zip holds."""
    folder = tempfile.mkdtemp(prefix="zerrit-windows-", suffix="-Spiele für zwei")
    test.addCleanup(shutil.rmtree, folder, True)
    with zipfile.ZipFile(ZIP) as archive:
        archive.extractall(folder)
    (top,) = os.listdir(folder)
    return os.path.join(folder, top)


def windows_path(path):
    """A Linux path as a program under Wine names it: on its drive Z."""
    return "Z:" + path.replace("/", "\\")


def top_of(screen, colour, columns):
    found = screen.bounds(colour, columns)
    return found[1] if found else None


def verify_under_wine(test, path):
    """zerrit.exe --verify of a replay on Linux's disk, in a prefix of its own."""
    prefix = Prefix()
    test.addCleanup(prefix.stop)
    program = os.path.join(unzipped(test), "zerrit.exe")
    return subprocess.run(["wine", program, "--verify", windows_path(path)],
                          env=dict(os.environ, **prefix.env), capture_output=True, text=True,
                          timeout=120)


class WineGame:
    """zerrit.exe from the zip, started under Wine in a prefix of its own, from a folder without
    the font: it finds the one beside it, as a shortcut that starts it elsewhere has it."""

    def __init__(self, test, seed=1, env=None, with_font=False, screen="1920x1080",
                 double_clicked=False, unpacked=lambda folder: None, arguments=(), **options):
        folder = unzipped(test)
        unpacked(folder)
        self.prefix = Prefix()
        # Every Windows process of the prefix and its wineserver end after the game's display.
        test.addCleanup(self.prefix.stop)
        # Wine's ALSA driver tells a machine without a sound card on standard error, which the
        # game on Windows would not; a sound server, where a test starts one, is Wine's first.
        quiet = {"WINEDLLOVERRIDES": self.prefix.env["WINEDLLOVERRIDES"] + ";winealsa.drv=d"}
        # Started as Explorer starts a program double-clicked: with no standard streams at all.
        start = ("start", "/wait", "/unix") if double_clicked else ()
        self.x = XGame(command=("wine",) + start + (os.path.join(folder, "zerrit.exe"),) +
                       tuple(arguments), seed=seed,
                       with_font=with_font, window_manager=True, screen=screen,
                       env=dict(self.prefix.env, **quiet, **(env or {})), **options)
        test.addCleanup(self.x.stop)


@unittest.skipUnless(ZIP, "no Windows build to test (ZERRIT_WINDOWS_ZIP)")
class UnderWine(unittest.TestCase):
    def fullscreen_after_f11(self):
        """A game that F11 took fullscreen. Under Wine with openbox about one start in ten
        has its window marked fullscreen but never resized, and no key reaches the game after
        it (seen alike before the game's presenter changed); such a start is made once more."""
        for start in (1, 2):
            game = WineGame(self, screen="1920x1200")
            x = game.x
            x.key("key", "F11")
            try:
                x.wait_for(lambda s: (s.width, s.height) == (1920, 1200) and letterboxed(s),
                           "the picture letterboxed on the whole screen", bound=10)
                return x
            except AssertionError:
                marked = x.run("xprop", "-id", x.window, "_NET_WM_STATE").stdout
                if start == 2 or "_NET_WM_STATE_FULLSCREEN" not in marked:
                    raise
                x.stop()
                game.prefix.stop()

    def test_the_first_frame_is_the_one_on_linux(self):
        x = WineGame(self).x
        self.assertIn('"Zerrit"', x.caption_line)
        self.assertEqual(x.size(), (1280, 720))
        # Wine copies a frame to the X window in parts: a capture may fall between two.
        whole = x.wait_for(lambda s: (ball(s) or (0, 0, 0, 0))[2:] == (40, 40), "a whole ball")
        check_fresh_game(self, whole, "wine-first-frame", 320, 320)

    def test_keys_steer_both_paddles(self):
        x = WineGame(self, seed=4).x
        x.key("keydown", "s")
        x.wait_for(lambda s: (top_of(s, BLUE, BLUE_COLUMNS) or 0) > 230, "blue moving down")
        x.key("keyup", "s")
        x.key("keydown", "Up")
        x.wait_for(lambda s: (top_of(s, RED, RED_COLUMNS) or 720) < 170, "red moving up")
        x.key("keyup", "Up")

    def test_f11_goes_fullscreen_letterboxed_and_back(self):
        x = self.fullscreen_after_f11()
        x.key("key", "F11")
        x.wait_for(lambda s: (s.width, s.height) == (1280, 720) and letterboxed(s),
                   "the window again")

    def test_losing_the_keyboard_to_another_window_pauses(self):
        check_another_window_taking_the_keyboard_pauses(WineGame(self).x)

    def test_a_close_request_ends_it_with_status_0(self):
        x = WineGame(self).x
        x.close_request()
        self.assertEqual(x.game.wait(timeout=20), 0, x.stderr())
        self.assertEqual(x.stderr(), "")

    def test_a_font_that_cannot_be_read_ends_it_with_status_1_and_one_line(self):
        # In the working directory, where the game looks first: a folder, then not a font.
        for name, make in [("a folder", os.mkdir),
                           ("not a font", lambda path: open(path, "w").write("not a font"))]:
            with self.subTest(name):
                x = WineGame(self, wait_for_window=False,
                             prepare=lambda folder: make(os.path.join(folder, "SigmaFive.otf"))).x
                self.assertEqual(x.game.wait(timeout=60), 1, x.stderr())
                lines = x.stderr().splitlines()
                self.assertEqual(len(lines), 1, x.stderr())
                self.assertTrue(lines[0].startswith("zerrit: "), lines[0])
                self.assertIn("SigmaFive.otf", lines[0])

    def test_a_missing_font_is_told_with_both_places_the_game_looked(self):
        beside = []

        def without_its_font(folder):
            os.unlink(os.path.join(folder, "SigmaFive.otf"))
            beside.append("Z:" + folder.replace("/", "\\"))

        x = WineGame(self, wait_for_window=False, unpacked=without_its_font).x
        self.assertEqual(x.game.wait(timeout=60), 1, x.stderr())
        self.assertEqual(x.stderr().splitlines(), [
            "zerrit: no font file SigmaFive.otf in %s (the folder the game was started in) nor "
            "beside zerrit.exe in %s: any OpenType or TrueType font file put there under that "
            "name serves" % ("Z:" + x.folder.replace("/", "\\"), beside[0])])

    def test_a_game_recorded_under_wine_verifies_alike_on_linux(self):
        folder = tempfile.mkdtemp(prefix="zerrit-replays-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "wine.zrp")
        x = WineGame(self, seed=4, arguments=("--record", windows_path(path))).x
        x.key("keydown", "s")
        x.key("keydown", "Up")
        x.key("key", "p")
        x.key("key", "p")
        x.key("keyup", "s")
        x.key("keyup", "Up")
        x.close_request()
        self.assertEqual(x.game.wait(timeout=30), 0, x.stderr())
        checked = verify(path)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        self.assertEqual(len(checked.stdout.splitlines()), 1, "a whole game: " + checked.stdout)
        self.assertRegex(checked.stdout, r": \d+ frames, 1 game, best score \d+, checksum ")

    def test_a_replay_recorded_on_linux_ends_on_the_picture_the_linux_window_ends_on(self):
        # The game played by keys to level 2 and past, in a Linux window.
        path = os.path.join(level_2_folder(), "level-2.zrp")
        linux = XGame(command=(ZERRIT, "--replay", path), env=KEEP)
        self.addCleanup(linux.stop)
        on_linux = last_picture(linux)
        linux.close_request()
        self.assertEqual(linux.game.wait(timeout=20), 0, linux.stderr())
        # Every recorded checksum met on the way, the last one the game's end: no line, status 0.
        x = WineGame(self, arguments=("--replay", windows_path(path)), env=KEEP).x
        last_picture(x, like=on_linux)
        x.close_request()
        self.assertEqual(x.game.wait(timeout=30), 0, x.stderr())
        self.assertEqual(x.stderr(), "")

    def test_the_red_return_is_heard_on_the_right(self):
        server = SoundServer(self)
        x = WineGame(self, seed=4, env=server.game_env).x
        moment(x, going_back(), "the red return")
        x.close_request()
        self.assertEqual(x.game.wait(timeout=20), 0, x.stderr())
        bursts = server.bursts()
        red_returns = [b for b in bursts if b[3] > 4 * b[2] and 0.04 <= b[1] <= 0.08]
        self.assertTrue(red_returns, "a blip on the right: %s" % bursts)
        self.assertAlmostEqual(red_returns[0][4], 2 * 880, delta=200, msg="the return's pitch")


@unittest.skipUnless(ZIP, "no Windows build to test (ZERRIT_WINDOWS_ZIP)")
class OutputThatGoesNowhere(unittest.TestCase):
    """The level-up line into a pipe nobody reads, or one nobody will ever read: its writes
    wait on a thread of their own, never in the frame."""

    def test_under_wine_a_pipe_whose_reader_has_gone(self):
        stdout = pipe_whose_reader_has_gone()
        check_plays_past_the_level_up(self, WineGame(self, stdout=stdout).x, stdout)

    def test_under_wine_a_full_pipe_nobody_reads(self):
        stdout = full_pipe_nobody_reads(self)
        check_plays_past_the_level_up(self, WineGame(self, stdout=stdout).x, stdout)


@unittest.skipUnless(ZIP, "no Windows build to test (ZERRIT_WINDOWS_ZIP)")
class WithoutAWindow(unittest.TestCase):
    def test_version_and_help_answer_on_standard_output(self):
        prefix = Prefix()
        self.addCleanup(prefix.stop)
        program = os.path.join(unzipped(self), "zerrit.exe")
        for argument, expected in [("--version", "zerrit 1.0\n"), ("--help", "Usage: zerrit")]:
            answer = subprocess.run(["wine", program, argument],
                                    env=dict(os.environ, **prefix.env), capture_output=True,
                                    text=True, timeout=60)
            self.assertEqual(answer.returncode, 0, answer.stderr)
            self.assertTrue(answer.stdout.startswith(expected), answer.stdout)

    def test_a_replay_recorded_on_linux_verifies_alike_under_wine(self):
        path = os.path.join(level_2_folder(), "level-2.zrp")
        on_linux = verify(path)
        self.assertEqual(on_linux.returncode, 0, on_linux.stderr)
        under_wine = verify_under_wine(self, path)
        self.assertEqual(under_wine.returncode, 0, under_wine.stderr)
        self.assertEqual(under_wine.stdout.replace("\r\n", "\n").split(": ", 1)[1],
                         on_linux.stdout.split(": ", 1)[1], "the same game, to its checksum")

    def test_with_no_standard_error_a_failure_is_told_in_a_message_box(self):
        # Double-clicked: nowhere to write the line, so a box shows it until dismissed.
        def font_made_a_folder(folder):
            font = os.path.join(folder, "SigmaFive.otf")
            os.unlink(font)
            os.mkdir(font)

        game = WineGame(self, wait_for_window=False, double_clicked=True,
                        unpacked=font_made_a_folder)
        x = game.x
        box = x.search("--onlyvisible", "--name", "^Zerrit$", bound=60)[0]
        width, height = map(int, re.findall(r"(?:Width|Height): (\d+)",
                                             x.run("xwininfo", "-id", box).stdout))
        self.assertLess((width, height), (640, 360), "a message box, not the game's window")
        self.assertIsNone(x.game.poll(), "the box waits for the player")
        x.run("xdotool", "windowfocus", "--sync", box, timeout=10)
        x.key("key", "Return")
        self.assertEqual(x.game.wait(timeout=30), 1)


def free_udp_port():
    """A UDP port that nothing on this machine holds now."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("", 0))
        return probe.getsockname()[1]


def whole_ball_at(screen):
    """Where the ball stands, where the capture shows it whole and alone in the field."""
    found = ball(screen)
    return found[:2] if found and found[2:] == (40, 40) else None


def playing_together(x, name):
    """Waits for play to start in a window: the ball, alone in the field (no notice over it),
    leaves where it stood."""
    first = x.wait_for(whole_ball_at, "a whole ball on " + name, bound=30)
    x.wait_for(lambda s: whole_ball_at(s) not in (None, whole_ball_at(first)),
               "the ball moving on " + name, bound=30)


def line_across_the_field(text):
    """A condition on captures: the field shows text as a line of its own centred across it,
    at any height (a notice stands higher where a banner shows)."""
    w, h, rows = text_picture(text)
    left = FIELD[0] + (FIELD[2] - w) // 2
    lit = [(x, y) for y in range(h) for x in range(w) if rows[y][x] == "1"]

    def shows(screen, top):
        return all(screen.at(left + x, top + y) == (WHITE if rows[y][x] == "1" else BLACK)
                   for y in range(h) for x in range(w))

    return lambda screen: any(
        screen.at(left + lit[0][0], top + lit[0][1]) == WHITE and shows(screen, top)
        for top in range(FIELD[1], FIELD[1] + FIELD[3] - h + 1))


@unittest.skipUnless(ZIP, "no Windows build to test (ZERRIT_WINDOWS_ZIP)")
class OnlineWithLinux(unittest.TestCase):
    """The Linux build and the Windows build under Wine playing one game together on loopback,
    each in a window of its own on a display of its own, each steered by real keys."""

    def start(self, build, arguments, seed):
        if build == "Windows":
            return WineGame(self, seed=seed, arguments=arguments).x
        x = XGame(command=(ZERRIT,) + arguments, seed=seed)
        self.addCleanup(x.stop)
        return x

    def host(self, build, arguments=()):
        """The host, on a port free when it was looked for: a window shown means the game holds
        it (it opens its socket first). Taken meanwhile, by a test beside this one, another."""
        for attempt in range(5):
            port = free_udp_port()
            try:
                return self.start(build, ("--host", str(port)) + arguments, seed=4), port
            except RuntimeError as error:
                if "cannot be had" not in str(error):
                    raise
        raise AssertionError("no free port held by the host in five tries")

    def check_one_game_on_both(self, host_build, join_build):
        folder = tempfile.mkdtemp(prefix="zerrit-online-")
        self.addCleanup(shutil.rmtree, folder, True)
        replays = {build: os.path.join(folder, build + ".zrp") for build in ("Linux", "Windows")}
        shown = {build: windows_path(path) if build == "Windows" else path
                 for build, path in replays.items()}
        host, port = self.host(host_build, ("--record", shown[host_build]))
        # Its own seed unlike the host's: the game together starts from the host's.
        joiner = self.start(join_build, ("--join", "127.0.0.1:%d" % port, "--record",
                                         shown[join_build]), seed=9)
        windows = [(host, "the host's window (%s)" % host_build),
                   (joiner, "the joining window (%s)" % join_build)]

        for x, name in windows:
            playing_together(x, name)
        wine, linux = (host, joiner) if host_build == "Windows" else (joiner, host)
        # Minimised, the Windows side neither pauses nor stops stepping and talking: the Linux
        # side plays on far past the 16 frames (some 37 px of the ball's way) it may run ahead
        # of the other, whenever the game under Wine hears that it is minimised. Untouched,
        # the game of seed 4 sees three returns before a loss.
        wine.run("xdotool", "windowminimize", "--sync", wine.window, timeout=30)
        way = [0, whole_ball_at(linux.wait_for(whole_ball_at, "a whole ball on the Linux side"))]

        def travelled_far(screen):
            at = whole_ball_at(screen)
            if at:
                way[:] = [way[0] + abs(at[0] - way[1][0]), at]
            return way[0] >= 500

        # Held waiting for the other, it says so after a second.
        linux.wait_for(travelled_far,
                       "the ball going on on the Linux side while the Windows side is minimised",
                       give_up=line_across_the_field("Waiting for the other player\u2026"))
        # Shown again (openbox maps an iconified window asked for), showing play, then given
        # the keyboard.
        wine.run("xdotool", "windowmap", "--sync", wine.window, timeout=30)
        playing_together(wine, "the Windows side shown again")
        wine.run("xdotool", "windowfocus", "--sync", wine.window, timeout=30)
        # P on one side pauses both at the same frame: both windows show the same field.
        joiner.key("key", "p")
        for x, name in windows:
            x.wait_for(paused, "the pause on " + name)

        def same_field():
            pictures = [x.capture() for x, _ in windows]
            return not field_differs(*pictures, FIELD) and pictures

        wait_until(same_field, "both windows showing the same paused field", bound=10,
                   detail=lambda: "captures saved at " + ", ".join(
                       x.capture().save("online-paused-%d" % at)
                       for at, (x, _) in enumerate(windows)))
        # Each player's keys steer their own paddle, with either pair of keys: Up on the host's
        # side is blue's, S on the joining side red's. Pressed during the pause, they move the
        # paddles from the resume on, which P on the other side brings to both.
        host.key("keydown", "Up")
        joiner.key("keydown", "s")
        host.key("key", "p")
        for x, name in windows:
            x.wait_for(lambda s: (top_of(s, BLUE, BLUE_COLUMNS) or 720) < 170 and
                       (top_of(s, RED, RED_COLUMNS) or 0) > 230,
                       "blue moving up and red moving down on " + name)
        host.key("keyup", "Up")
        joiner.key("keyup", "s")

        # The Windows side's window closed: it leaves, and tells the Linux side so, which
        # says it at once (not after the 10 s of silence that would tell it otherwise) and
        # plays on alone.
        wine.close_request()
        linux.wait_for(line_across_the_field("The other player has left"),
                       "the Linux side telling that the other has left", bound=8)
        self.assertEqual(wine.game.wait(timeout=30), 0, wine.stderr())
        linux.close_request()
        self.assertEqual(linux.game.wait(timeout=30), 0, linux.stderr())
        for x in (wine, linux):
            self.assertEqual(x.stderr(), "")
        with open(replays["Linux"], "rb") as on_linux, open(replays["Windows"], "rb") as on_windows:
            self.assertEqual(on_linux.read(), on_windows.read(), "the same replay on both sides")
        on_linux = verify(replays["Linux"])
        self.assertEqual(on_linux.returncode, 0, on_linux.stderr)
        self.assertRegex(on_linux.stdout, r": \d+ frames, 1 game, best score \d+, checksum ")
        under_wine = verify_under_wine(self, replays["Windows"])
        self.assertEqual(under_wine.returncode, 0, under_wine.stderr)
        self.assertEqual(under_wine.stdout.replace("\r\n", "\n").split(": ", 1)[1],
                         on_linux.stdout.split(": ", 1)[1], "the same game, to its checksum")

    def test_under_wine_a_game_that_cannot_be_had_ends_with_status_1_and_one_line(self):
        def held_port():
            """A port held by a socket that reads nothing: no game of another test takes it."""
            held = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.addCleanup(held.close)
            held.bind(("", 0))
            return held.getsockname()[1]

        def nobody_there():
            port = held_port()
            return (("--join", "127.0.0.1:%d" % port),
                    "no game answered at 127.0.0.1:%d within 10 s" % port)

        def a_port_taken():
            port = held_port()
            return (("--host", str(port)), "port %d cannot be had on this machine: is another "
                    "game hosting there? --host PORT takes another" % port)

        def two_playing_already():
            host, port = self.host("Linux")
            joiner = self.start("Linux", ("--join", "127.0.0.1:%d" % port), seed=9)
            playing_together(joiner, "the Linux player who joined")
            return (("--join", "127.0.0.1:%d" % port),
                    "the game at 127.0.0.1:%d already has two players" % port)

        for name, case in [
                ("no game answers", nobody_there),
                ("a name that does not resolve",
                 lambda: (("--join", "no-such-host.invalid"), "no-such-host.invalid is no "
                          "address this machine can reach: no such host name")),
                ("a port that is taken", a_port_taken),
                ("a game that has two players", two_playing_already)]:
            with self.subTest(name):
                arguments, line = case()
                x = WineGame(self, arguments=arguments, wait_for_window=False).x
                self.assertEqual(x.game.wait(timeout=60), 1, x.stderr())
                self.assertEqual(x.stderr().splitlines(), ["zerrit: " + line])

    def test_a_linux_host_and_the_windows_build_joining_play_one_game(self):
        self.check_one_game_on_both("Linux", "Windows")

    def test_a_windows_host_and_the_linux_build_joining_play_one_game(self):
        self.check_one_game_on_both("Windows", "Linux")


@unittest.skipUnless(ZIP, "no Windows build to test (ZERRIT_WINDOWS_ZIP)")
class TheZip(unittest.TestCase):
    def test_it_holds_the_game_its_font_how_to_play_and_the_licences(self):
        with zipfile.ZipFile(ZIP) as archive:
            names = sorted(name.split("/", 1)[1] for name in archive.namelist()
                           if not name.endswith("/"))
        self.assertEqual(names, ["LICENSE.txt", "README.txt", "SigmaFive.otf",
                                 "licenses/DejaVu.txt", "licenses/ENet.txt",
                                 "licenses/FreeType.txt", "licenses/HarfBuzz.txt",
                                 "licenses/MinGW-w64.txt", "licenses/SDL2.txt",
                                 "licenses/SDL2_ttf.txt", "zerrit.exe"])
        folder = unzipped(self)
        # Each licence, for what of the zip, and words it has.
        for licence, what, words in [
                ("LICENSE.txt", "the game", "the Zerrit developers"),
                ("licenses/DejaVu.txt", "the font, SigmaFive.otf", "Bitstream Vera"),
                ("licenses/ENet.txt", "the network library of online play", "Lee Salzman"),
                ("licenses/FreeType.txt", "the font renderer in zerrit.exe",
                 "The FreeType Project LICENSE"),
                ("licenses/HarfBuzz.txt", "the text shaper in zerrit.exe", "HarfBuzz is licensed"),
                ("licenses/MinGW-w64.txt", "the C runtime and threads in zerrit.exe",
                 "winpthreads"),
                ("licenses/SDL2.txt", "the media library in zerrit.exe", "Sam Lantinga"),
                ("licenses/SDL2_ttf.txt", "its text library in zerrit.exe", "Sam Lantinga")]:
            with open(os.path.join(folder, licence), encoding="utf-8") as f:
                self.assertTrue(words in f.read(),
                                '%s, for %s, does not read "%s"' % (licence, what, words))
        with open(os.path.join(folder, "SigmaFive.otf"), "rb") as shipped, \
                open(os.environ["ZERRIT_FONT"], "rb") as dejavu:
            self.assertEqual(shipped.read(), dejavu.read(), "DejaVu Sans as the game's font")
        for name in ("README.txt", "LICENSE.txt"):
            with open(os.path.join(folder, name), "rb") as shipped:
                lines = shipped.read()
            self.assertNotIn(b"\n", lines.replace(b"\r\n", b""),
                             name + " has Windows line ends, which old Notepad needs")
        with open(os.path.join(folder, "README.txt")) as readme:
            text = readme.read()
        for control in ("W / S", "Up / Down", "Space", "F11", "zerrit.exe", "zerrit.exe --host",
                        "zerrit.exe --join", "Firewall"):
            self.assertIn(control, text)

    def test_the_game_is_a_windowed_program_needing_only_windows_own_libraries(self):
        headers = subprocess.run([OBJDUMP, "-p", os.path.join(unzipped(self), "zerrit.exe")],
                                 capture_output=True, text=True, check=True).stdout
        self.assertIn("(Windows GUI)", headers, "no console window opens beside the game")
        dlls = {line.split(":")[1].strip().lower() for line in headers.splitlines()
                if "DLL Name:" in line}
        self.assertLessEqual(dlls, SYSTEM_DLLS)
        self.assertIn("user32.dll", dlls)
        resources = subprocess.run(["wrestool", "-l", os.path.join(unzipped(self), "zerrit.exe")],
                                   capture_output=True, text=True, check=True).stdout
        self.assertIn("--type=14", resources, "the icon Explorer shows")  # group icon
        self.assertIn("--type=16", resources, "the version")


if __name__ == "__main__":
    unittest.main()
