"""Online play between real games on loopback, each without a window of its own (the dummy
driver): versions refused on both sides, garbage and floods dropped while the frames keep
pace, a third player told the game has two, joins that cannot be made, and the checksums
catching a game that differs. The other side is a real game or online_peer, a player of our
own that speaks the game's packets as a game would and as none should."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from replay_reading import Recorded
from waiting import wait_until
from xgame import FONT, ZERRIT, end, end_with_parent

PEER = os.environ["ZERRIT_ONLINE_PEER"]
LOCAL = "127.0.0.1"
VERSION = subprocess.run([ZERRIT, "--version"], capture_output=True, text=True,
                         timeout=10).stdout.split()[1]
RULES = 1
PROTOCOL = 1
SEED = 5
SECOND = 120  # frames: a replay's checksum comes every second


def free_port():
    """A UDP port no one holds now, as the system picks one."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as held:
        held.bind((LOCAL, 0))
        return held.getsockname()[1]


def udp_ports_held():
    """The local ports of every IPv4 UDP socket on the machine."""
    with open("/proc/net/udp") as f:
        return {int(line.split()[1].split(":")[1], 16) for line in f.readlines()[1:]}


class Game:
    """The real game, recording, in a folder of its own with the font."""

    def __init__(self, test, arguments, env=None, record=True):
        self.folder = tempfile.mkdtemp(prefix="zerrit-online-")
        test.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        shutil.copy(FONT, os.path.join(self.folder, "SigmaFive.otf"))
        self.replay = os.path.join(self.folder, "game.zrp")
        self.arguments = list(arguments) + (["--record", self.replay] if record else [])
        game_env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                        ZERRIT_SEED=str(SEED))
        game_env.update(env or {})
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        with open(self.stderr_path, "w") as err:
            self.process = subprocess.Popen(
                [ZERRIT] + self.arguments, cwd=self.folder, env=game_env, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=err,
                preexec_fn=lambda: end_with_parent(signal.SIGKILL))
        test.addCleanup(end, self.process, signal.SIGKILL)
        self.started = time.monotonic()

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def running(self):
        if self.process.poll() is not None:
            raise AssertionError("zerrit %s ended with %s: %s" % (
                " ".join(self.arguments), self.process.returncode, self.stderr()))
        return True

    def recorded(self):
        return Recorded(self.replay)

    def wait_for_frames(self, frames, bound=30):
        return wait_until(lambda: self.running() and self.recorded().frames >= frames,
                          "zerrit %s recording %d frames" % (" ".join(self.arguments), frames),
                          bound=bound)

    def ended(self, bound=20):
        """SIGTERM, as a player's close would end it: its exit status."""
        self.process.send_signal(signal.SIGTERM)
        return self.process.wait(timeout=bound)


def end_together(*games):
    """SIGTERM to each at once, as both players closing: their exit statuses."""
    for game in games:
        game.process.send_signal(signal.SIGTERM)
    return [game.process.wait(timeout=20) for game in games]


def host_game(test, env=None):
    """A game hosting on a free port, once its socket is open: the game and the port."""
    for _ in range(5):
        port = free_port()
        game = Game(test, ["--host", str(port)], env=env)

        def listening():
            if game.process.poll() is not None:
                return "ended"
            return "listening" if port in udp_ports_held() else None

        if wait_until(listening, "the host opening UDP port %d" % port, bound=20) == "listening":
            return game, port
        if "cannot be had" not in game.stderr():  # taken meanwhile by another: another port
            raise AssertionError("the host ended: " + game.stderr())
    raise AssertionError("no free port for the host")


def two_games(test, host_env=None, joiner_env=None):
    host, port = host_game(test, host_env)
    joiner = Game(test, ["--join", "%s:%d" % (LOCAL, port)], env=joiner_env)
    return host, joiner, port


def peer(test, *arguments, stdin=subprocess.PIPE):
    process = subprocess.Popen([PEER] + list(arguments), stdin=stdin, stdout=subprocess.PIPE,
                               text=True,
                               preexec_fn=lambda: end_with_parent(signal.SIGKILL))
    test.addCleanup(end, process, signal.SIGKILL)
    return process


def peer_says(*arguments):
    """What online_peer says when it is done."""
    result = subprocess.run([PEER] + list(arguments), capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, timeout=30)
    if result.returncode != 0:
        raise AssertionError("online_peer %s: %s" % (" ".join(arguments), result.stderr))
    return result.stdout.strip()


def verify(path):
    return subprocess.run([ZERRIT, "--verify", path], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=30)


# Garbage and floods must not hold the frames up: a game they reach keeps pace with one they do
# not, played at the same time beside it. Beside each other, both share whatever else the
# machine is doing, where a bound of frames a second would fail on a busy machine. On a
# quiet one the two keep the same pace; on one with more to run than it has cores, the game
# that takes the flood has seen a share as low as 0.77 of the other's, as it does a little
# more work in each frame. A game the garbage holds, as its prediction window runs out, keeps
# far less.
PACE_SHARE = 0.6
PACE_SECONDS = 3


def paces(games, also_running=()):
    """Each game's frames a second over the same few seconds: timed in its replay from the
    first second's checksum written once this is called to the one PACE_SECONDS later, each
    seen as it is written (the writer hands each second over as it is stepped)."""
    first = [game.recorded().frames for game in games]
    starts, ends = {}, {}

    def measured():
        for other in also_running:
            other.running()
        now = time.monotonic()
        for at, game in enumerate(games):
            game.running()
            frames = game.recorded().frames
            if at not in starts:
                if frames > first[at]:
                    starts[at] = (now, frames)
            elif at not in ends and frames >= starts[at][1] + PACE_SECONDS * SECOND:
                ends[at] = (now, frames)
        return len(ends) == len(games)

    wait_until(measured, "%d seconds recorded by each game" % PACE_SECONDS,
               bound=PACE_SECONDS * 5 + 10, every=0.005)
    return [(ends[at][1] - starts[at][1]) / (ends[at][0] - starts[at][0])
            for at in range(len(games))]


def check_keeps_pace(test, game, beside, also_running=()):
    reached, untouched = paces([game, beside], also_running)
    test.assertGreaterEqual(reached, PACE_SHARE * untouched,
                            "frames a second of the game reached, and of the one beside it")


class Versions(unittest.TestCase):
    def test_an_online_joiner_of_another_version_is_refused_and_the_host_waits_on(self):
        host, port = host_game(self)
        address = "%s:%d" % (LOCAL, port)
        # Each: the versions the joiner says (game, rules, protocol), as the host tells them.
        cases = [(("0.9", RULES, PROTOCOL), "version 0.9 (rules 1, protocol 1)"),
                 ((VERSION, RULES + 1, PROTOCOL), "version %s (rules 2, protocol 1)" % VERSION),
                 ((VERSION, RULES, PROTOCOL + 1), "version %s (rules 1, protocol 2)" % VERSION)]
        lines = 0
        for (version, rules, protocol), told in cases:
            with self.subTest(version=version, rules=rules, protocol=protocol):
                self.assertEqual(peer_says("hello", address, version, str(rules), str(protocol)),
                                 "refusal versions_differ %s %d %d" % (VERSION, RULES, PROTOCOL))
                lines += 1
                said = wait_until(lambda: host.running() and
                                  len(host.stderr().splitlines()) >= lines and host.stderr(),
                                  "the host telling the refusal", bound=10).splitlines()
                self.assertEqual(len(said), lines, said)
                self.assertEqual(said[-1], "zerrit: a player with %s asked to join; this game is "
                                 "version %s (rules %d, protocol %d): both need the same; still "
                                 "waiting" % (told, VERSION, RULES, PROTOCOL))
        # Still waiting: a player of this version is welcomed.
        self.assertEqual(peer_says("hello", address, VERSION, str(RULES), str(PROTOCOL)),
                         "welcome %d" % SEED)
        self.assertTrue(host.running())

    def test_an_online_host_of_another_version_refuses_and_the_joiner_ends_with_one_line(self):
        hosting = peer(self, "host", "0.9", stdin=subprocess.DEVNULL)
        port = int(hosting.stdout.readline().split()[1])
        joiner = Game(self, ["--join", "%s:%d" % (LOCAL, port)])
        self.assertEqual(joiner.process.wait(timeout=20), 1)
        self.assertEqual(joiner.stderr().splitlines(), [
            "zerrit: the game at %s:%d is version 0.9 (rules %d, protocol %d) and this one "
            "version %s (rules %d, protocol %d): both need the same"
            % (LOCAL, port, RULES, PROTOCOL, VERSION, RULES, PROTOCOL)])
        self.assertEqual(hosting.stdout.readline().strip(),
                         "hello %s %d %d" % (VERSION, RULES, PROTOCOL), "the joiner's Hello")


# What the test peer sends from the connected player, each once a frame on both channels.
GARBAGE = ["random", "truncated", "trailing", "far_ahead", "sender_far_ahead",
           "acknowledges_unsent", "acknowledges_old", "other_side", "unknown_kind", "other_protocol"]


class Garbage(unittest.TestCase):
    def test_online_garbage_from_the_other_player_and_from_elsewhere_is_dropped_and_frames_keep_pace(self):
        host, port = host_game(self)
        address = "%s:%d" % (LOCAL, port)
        player = peer(self, "play", address, *GARBAGE)
        # Beside it, a game played alike without the garbage and the flood.
        beside, beside_port = host_game(self)
        plain = peer(self, "play", "%s:%d" % (LOCAL, beside_port))
        for each in (player, plain):
            self.assertEqual(each.stdout.readline().strip(), "playing %d" % SEED)
        flood = peer(self, "flood", address)
        check_keeps_pace(self, host, beside)
        flood.stdin.close()
        self.assertRegex(flood.stdout.read(), r"^sent \d{4,} datagrams, \d+ connections, "
                                              r"[1-9]\d* refused\n$")
        for each in (player, plain):
            each.stdin.close()
            self.assertRegex(each.stdout.read(), r"^frames \d+ held \d+\n$")
            self.assertEqual(each.wait(timeout=10), 0)
        # Each packet the garbage could be taken for holds a press; the player asks nothing.
        self.assertEqual(host.recorded().inputs, [], "inputs the host took from the garbage")
        self.assertEqual(host.ended(), 0, host.stderr())
        self.assertEqual(host.stderr(), "")
        self.assertEqual(verify(host.replay).returncode, 0)

    def test_an_online_flood_while_two_games_play_leaves_them_playing_one_game(self):
        host, joiner, port = two_games(self)
        beside, beside_joiner, _ = two_games(self)
        floods = [peer(self, "flood", "%s:%d" % (LOCAL, port)) for _ in range(2)]
        check_keeps_pace(self, host, beside, also_running=(joiner, beside_joiner))
        for flood in floods:
            flood.stdin.close()
            self.assertRegex(flood.stdout.read(), r"^sent \d{4,} datagrams")
        self.assertEqual(end_together(host, joiner), [0, 0], host.stderr() + joiner.stderr())
        for game in (host, joiner):
            self.assertEqual(game.stderr(), "")
            self.assertEqual(verify(game.replay).returncode, 0)
            # Nobody pressed anything: a press is one the flood's commands made.
            self.assertEqual(game.recorded().inputs, [])
        with open(host.replay, "rb") as a, open(joiner.replay, "rb") as b:
            self.assertEqual(a.read(), b.read(), "the two replays")


class ThirdPlayer(unittest.TestCase):
    def test_a_third_online_player_is_told_the_game_has_two_and_the_two_play_on(self):
        host, joiner, port = two_games(self)
        joiner.wait_for_frames(SECOND)
        address = "%s:%d" % (LOCAL, port)
        self.assertEqual(peer_says("hello", address, VERSION, str(RULES), str(PROTOCOL)),
                         "refusal two_players %s %d %d" % (VERSION, RULES, PROTOCOL))
        third = Game(self, ["--join", address], record=False)
        self.assertEqual(third.process.wait(timeout=20), 1)
        self.assertEqual(third.stderr().splitlines(),
                         ["zerrit: the game at %s already has two players" % address])
        # The two play on, one game.
        joiner.wait_for_frames(joiner.recorded().frames + SECOND)
        self.assertEqual(end_together(host, joiner), [0, 0], host.stderr() + joiner.stderr())
        with open(host.replay, "rb") as a, open(joiner.replay, "rb") as b:
            self.assertEqual(a.read(), b.read(), "the two replays")
        self.assertEqual(host.stderr() + joiner.stderr(), "")


class JoinFailures(unittest.TestCase):
    def test_an_online_game_that_cannot_be_joined_or_hosted_ends_with_status_1_and_one_line(self):
        nobody = free_port()
        holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(holder.close)
        holder.bind(("0.0.0.0", 0))
        taken = holder.getsockname()[1]
        # Each: the arguments, the line, and the seconds it may take at least and at most.
        cases = [(["--join", "%s:%d" % (LOCAL, nobody)],
                  "zerrit: no game answered at %s:%d within 10 s" % (LOCAL, nobody), 9.5, 25),
                 (["--host", str(taken)],
                  "zerrit: port %d cannot be had on this machine: is another game hosting there? "
                  "--host PORT takes another" % taken, 0, 10),
                 (["--join", "no-such-game.invalid"],
                  "zerrit: no-such-game.invalid is no address this machine can reach: no such "
                  "host name", 0, 20)]
        for arguments, line, least, most in cases:
            with self.subTest(arguments):
                game = Game(self, arguments, record=False)
                status = game.process.wait(timeout=most)
                took = time.monotonic() - game.started
                self.assertEqual(status, 1)
                self.assertEqual(game.stderr().splitlines(), [line])
                self.assertGreaterEqual(took, least)


class Checksums(unittest.TestCase):
    def test_online_games_made_to_differ_are_told_so_on_both_sides_and_each_goes_on_alone(self):
        # The joiner's game is made to differ after 300 steps: the checksums of 360 frames
        # are the first that differ.
        host, joiner, _ = two_games(self, joiner_env={"ZERRIT_TEST_DIFFER_AT": "300"})
        line = "zerrit: the two games differ from frame 360; online play has ended"
        for game in (host, joiner):
            wait_until(lambda: game.running() and line in game.stderr(), "the difference told",
                       bound=30)
        for game in (host, joiner):
            # Online play has ended, and the replay with it; the game goes on here.
            wait_until(lambda: game.running() and game.recorded().ended, "the replay ended",
                       bound=10)
            self.assertTrue(game.running())
            self.assertGreaterEqual(game.recorded().frames, 360)
        self.assertEqual(verify(host.replay).returncode, 0, "the host's game is as its commands")
        differs = verify(joiner.replay)
        self.assertEqual(differs.returncode, 1)
        self.assertIn("differs from the recorded one by frame 360", differs.stderr)
        for game in (host, joiner):
            self.assertEqual(game.ended(), 0, game.stderr())
            self.assertEqual(game.stderr().splitlines(), [line])

    def test_online_the_side_that_finds_a_difference_first_still_sends_its_own_checksum(self):
        # The peer says at once that its 120th frame differs: the host finds it as it takes
        # its own checksum, before it has sent that, and the other is to find it too.
        host, port = host_game(self)
        player = peer(self, "differ", "%s:%d" % (LOCAL, port))
        self.assertEqual(player.stdout.readline().strip(), "playing %d" % SEED)
        self.assertEqual(player.wait(timeout=30), 0)
        self.assertEqual(player.stdout.read().splitlines(), ["checksum 120", "let go"])
        wait_until(lambda: host.running() and host.stderr(), "the host's line", bound=10)
        self.assertEqual(host.stderr().splitlines(),
                         ["zerrit: the two games differ from frame 120; online play has ended"])


if __name__ == "__main__":
    unittest.main()
