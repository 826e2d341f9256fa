"""What online play costs and how it feels over a real network: two real games, host and
joiner, each in a network namespace of the test bed (tests/e2e/network_bed.py) and each on an
Xvfb display of its own, played by two players who press their real keys at a fixed, seeded
rhythm (online_players), at each round trip and loss asked for. Beside them, on a third Xvfb,
the same players play a local game for the same time: its CPU is what online play is
measured against, on the same machine under the same load.

Real windows, not SDL's dummy driver: the players press real keys and the time from a key to
the other player's window is read from that window's pixels, and each game's CPU then holds
its drawing and presenting as a player's game does.

Prints, for each round trip and loss: rollbacks a second, the mean and deepest rollback and
what the frame with the deepest cost, frames held waiting for the other in play (and apart,
once the players have closed their windows: the host waits for the leaving joiner's last
commands), the longest time between two frames (a process the machine held up), visible
corrections (frames in which a rollback made the other's paddle jump by more than its step),
bytes a second each way as ENet counts them and with the IP and UDP headers, each process's
CPU beside local play, frames from a key to the own paddle, ms from a key to the other's
window, and the two sides' frame counters' difference 10 s into play. With
--long SECONDS, one more run at 100 +- 20 ms and 5 % loss checks every exchanged checksum equal
and each process's memory flat (RSS 10 s in and at the end). The targets are printed beside.
Asserts nothing: it fails only where the games cannot be played.

    python3 bench/online_bench.py --seconds 20 [--long 600]  # as root (the bed's namespaces),
                                                              # ZERRIT_* as ctest sets them
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from network_bed import NetworkBed  # noqa: E402
from waiting import wait_until  # noqa: E402
from xgame import XGame, ZERRIT  # noqa: E402

PLAYERS = os.environ.get("ZERRIT_ONLINE_PLAYERS") or os.path.join(
    os.environ.get("ZERRIT_BUILD_DIR", "build"), "bench", "online_players")
STATISTICS = "ZERRIT_ONLINE_STATS"
TICKS = os.sysconf("SC_CLK_TCK")
UDP_IP_HEADERS = 28  # bytes a packet, IPv4's 20 and UDP's 8
FRAME_MS = 1000 / 120
# The wire's jitter at every round trip but none (a delay cannot be less than none).
JITTER = 10
# Beyond the round trips asked for, the edges the targets for frames held name: up to 120 ms
# none, at 250 ms at most 1 %.
TARGET_EDGES = ((120, 2), (250, 2))


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime, every thread's


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


class Cleanups(unittest.TestCase):
    """Only for the clean-ups the test helpers register."""

    def runTest(self):
        pass


class Statistics:
    """What a game wrote to its ZERRIT_ONLINE_STATS file."""

    def __init__(self, path):
        self.standing = []  # (frame, steady ns, bytes sent, bytes received), once a second
        self.own_sums, self.their_sums, self.totals = {}, {}, {}
        self.held_at = []  # the frame each frame held waited to step, in play
        self.held_leaving = []  # and once the players had left
        self.frames_in_play = 0
        with open(path) as f:
            for line in f:
                word, *values = line.split()
                if word == "at":
                    self.standing.append(tuple(int(v) for v in values))
                elif word == "own_checksum":
                    self.own_sums[int(values[0])] = int(values[1])
                elif word == "their_checksum":
                    self.their_sums[int(values[0])] = int(values[1])
                elif word == "held_at":
                    self.held_at.append(int(values[0]))
                else:
                    self.totals[word] = float(values[0])
        if "ended" not in self.totals:
            raise RuntimeError("%s holds no totals: the game did not end as it should" % path)

    def in_play(self, closed_ns):
        """Parts the frames held before the players left from those after."""
        frame, ns = self.standing[-1][:2]
        closed_at = self.frame_at(closed_ns) or frame + (closed_ns - ns) * 120e-9
        self.held_leaving = [f for f in self.held_at if f >= closed_at]
        self.held_at = [f for f in self.held_at if f < closed_at]
        self.frames_in_play = closed_at

    def __getitem__(self, name):
        return self.totals[name]

    def seconds(self):
        return self["frames"] / 120

    def frame_at(self, ns):
        """The frame counter at a time of the steady clock, between two lines of standing."""
        for (f0, t0, *_), (f1, t1, *_) in zip(self.standing, self.standing[1:]):
            if t0 <= ns <= t1:
                return f0 + (f1 - f0) * (ns - t0) / (t1 - t0)
        return None

    def bytes_a_second(self):
        """Sent and received a second, over the whole play from its first second on."""
        (_, t0, s0, r0), (_, t1, s1, r1) = self.standing[0], self.standing[-1]
        return (s1 - s0) * 1e9 / (t1 - t0), (r1 - r0) * 1e9 / (t1 - t0)


def statistics_file_has_play(path):
    try:
        with open(path) as f:
            return any(line.startswith("at ") for line in f)
    except FileNotFoundError:
        return False


def end_players(*players):
    for process in players:
        if process.poll() is None:
            process.kill()
        process.wait()


def close(game):
    """Closes the window as a player does, and waits for the game to end by itself."""
    game.close_request()
    game.game.wait(timeout=20)


def presses(output):
    """Each side's times from a key to its own window and to the other's, in ms."""
    own, other = {"blue": [], "red": []}, {"blue": [], "red": []}
    for line in output.splitlines():
        word, side, own_ms, other_ms = line.split()
        own[side].append(float(own_ms))
        if float(other_ms) >= 0:
            other[side].append(float(other_ms))
    return own, other


def median(values):
    return statistics.median(values) if values else float("nan")


def high(values, share=0.95):
    return sorted(values)[min(len(values) - 1, int(share * len(values)))] if values else float(
        "nan")


def play(holder, bed, folder, seed, seconds, label, memory=False):
    """One run: host, joiner and a local game, all played for `seconds`; returns the figures."""
    paths = {side: os.path.join(folder, "%s-%s.txt" % (label, side)) for side in ("a", "b")}
    games = {}
    games["a"] = XGame(command=bed.command("a", [ZERRIT, "--host"]), seed=seed,
                       env={STATISTICS: paths["a"]})
    holder.addCleanup(games["a"].stop)
    games["b"] = XGame(command=bed.command("b", [ZERRIT, "--join", bed.address("a")]),
                       seed=seed, env={STATISTICS: paths["b"]})
    holder.addCleanup(games["b"].stop)
    games["local"] = XGame(seed=seed)
    holder.addCleanup(games["local"].stop)
    for side in ("a", "b"):
        wait_until(lambda: statistics_file_has_play(paths[side]),
                   "the game in %s playing together" % side, bound=30)
    # Their lines go to files: a long run's would fill a pipe.
    said = {name: os.path.join(folder, "%s-%s-presses.txt" % (label, name))
            for name in ("online", "local")}
    with open(said["online"], "w") as online_out, open(said["local"], "w") as local_out:
        online = subprocess.Popen([PLAYERS, str(seed), str(seconds + 2), games["a"].display,
                                   games["a"].window, games["b"].display, games["b"].window],
                                  stdout=online_out)
        local = subprocess.Popen([PLAYERS, str(seed), str(seconds + 2), games["local"].display,
                                  games["local"].window], stdout=local_out)
    holder.addCleanup(end_players, online, local)
    pids = {name: game.game.pid for name, game in games.items()}
    time.sleep(1)  # past the players' start
    began = time.monotonic(), {name: cpu_seconds(pid) for name, pid in pids.items()}
    # Each process's RSS every 10 s from 10 s in, where memory is watched.
    rss = {name: [] for name in pids}
    if memory:
        for _ in range(int(seconds // 10)):
            time.sleep(began[0] + 10 * (len(rss["a"]) + 1) - time.monotonic())
            for name, pid in pids.items():
                rss[name].append(rss_kb(pid))
        time.sleep(max(0, began[0] + seconds - time.monotonic()))
    else:
        time.sleep(seconds)
    wall = time.monotonic() - began[0]
    cpu = {name: 100 * (cpu_seconds(pid) - began[1][name]) / wall for name, pid in pids.items()}
    for name, pid in pids.items():
        rss[name].append(rss_kb(pid))
    for players in (online, local):
        players.wait(timeout=30)
    with open(said["online"]) as online_said, open(said["local"]) as local_said:
        online_presses, local_presses = presses(online_said.read()), presses(local_said.read())
    # Frames held once the joiner leaves are its leaving, not play: they are counted apart.
    closed_ns = time.monotonic_ns()
    # The joiner leaves first; the host, alone then, closes after it.
    for name in ("b", "a", "local"):
        close(games[name])
    a, b = Statistics(paths["a"]), Statistics(paths["b"])
    for side in (a, b):
        side.in_play(closed_ns)
    return {"a": a, "b": b, "cpu": cpu,
            "online_presses": online_presses, "local_presses": local_presses,
            "rss": rss}


def frames_apart_after(figures, seconds):
    a, b = figures["a"], figures["b"]
    start = a.standing[0][1] - 1e9  # frame 120 is a second in
    at = start + seconds * 1e9
    fa, fb = a.frame_at(at), b.frame_at(at)
    return None if fa is None or fb is None else fa - fb


def row(round_trip, jitter, loss, figures):
    a, b = figures["a"], figures["b"]
    own, other = figures["online_presses"]
    local_own, _ = figures["local_presses"]
    sent_a, received_a = a.bytes_a_second()
    sent_b, received_b = b.bytes_a_second()
    apart = frames_apart_after(figures, 10)
    rollbacks = a["rollbacks"] + b["rollbacks"]
    held_at = a.held_at + b.held_at
    own_all = own["blue"] + own["red"]
    other_all = other["blue"] + other["red"]
    local_all = local_own["blue"] + local_own["red"]
    return {
        "net": "%d±%d %d%%" % (round_trip, jitter, loss),
        "rb/s a b": "%.1f %.1f" % (a["rollbacks"] / a.seconds(), b["rollbacks"] / b.seconds()),
        "mean": "%.1f" % ((a["replayed"] + b["replayed"]) / rollbacks if rollbacks else 0),
        "deepest (us)": "%d %d (%.0f)" % (a["deepest"], b["deepest"],
                                          max(a["deepest_longest_us"], b["deepest_longest_us"])),
        # The share of the side that held more, of its own frames.
        "held a b (%)": "%d %d (%.2f)" % (len(a.held_at), len(b.held_at), 100 * max(
            len(a.held_at) / a.frames_in_play, len(b.held_at) / b.frames_in_play)),
        "held at": "%d-%d" % (min(held_at), max(held_at)) if held_at else "-",
        "leaving": "%d %d" % (len(a.held_leaving), len(b.held_leaving)),
        # How much later the joiner stepped its first frame than the host.
        "start b-a ms": "%.0f" % ((b["first_frame"] - a["first_frame"]) / 1e6
                                  if "first_frame" in b.totals and "first_frame" in a.totals
                                  else float("nan")),
        "gap ms": "%.0f %.0f" % (a.totals.get("longest_frame_ms", float("nan")),
                                 b.totals.get("longest_frame_ms", float("nan"))),
        "corr a b": "%d %d" % (a["corrections"], b["corrections"]),
        "B/s a>b b>a": "%.0f %.0f" % (sent_a, sent_b),
        "rcvd a b": "%.0f %.0f" % (received_a, received_b),
        # With each packet's IP and UDP headers, which ENet does not count.
        "wire a>b b>a": "%.0f %.0f" % (sent_a + UDP_IP_HEADERS * a["packets_sent"] / a.seconds(),
                                       sent_b + UDP_IP_HEADERS * b["packets_sent"] / b.seconds()),
        "CPU a b local %": "%.2f %.2f %.2f" % (figures["cpu"]["a"], figures["cpu"]["b"],
                                               figures["cpu"]["local"]),
        "key>own fr (local)": "%.1f %.1f (%.1f)" % (median(own_all) / FRAME_MS,
                                                    high(own_all) / FRAME_MS,
                                                    median(local_all) / FRAME_MS),
        "key>other ms": "%.0f %.0f" % (median(other_all), high(other_all)),
        "delay": "%d-%d" % (min(a["least_input_delay"], b["least_input_delay"]),
                            max(a["most_input_delay"], b["most_input_delay"])),
        "d10s": "n/a" if apart is None else "%+.2f" % apart,
    }


def print_table(rows):
    columns = list(rows[0])
    widths = [max(len(c), *(len(r[c]) for r in rows)) for c in columns]
    print("  ".join(c.ljust(w) for c, w in zip(columns, widths)))
    for r in rows:
        print("  ".join(r[c].ljust(w) for c, w in zip(columns, widths)))
    sys.stdout.flush()


def check_long(figures, seconds):
    a, b = figures["a"], figures["b"]
    frames = sorted(set(a.own_sums) | set(b.own_sums))
    compared = [f for f in frames if f in a.own_sums and f in b.own_sums]
    unequal = [f for f in compared if a.own_sums[f] != b.own_sums[f]]
    # What each heard is what the other sent.
    heard_wrong = [f for f in a.their_sums if a.their_sums[f] != b.own_sums.get(f)] + [
        f for f in b.their_sums if b.their_sums[f] != a.own_sums.get(f)]
    print("long run, %d s at 100±20 ms, 5 %% loss:" % seconds)
    print("  checksums: %d frames compared on both sides, %d unequal; %d heard, %d unlike what"
          " was sent (target: every one equal)" % (len(compared), len(unequal),
                                                   len(a.their_sums) + len(b.their_sums),
                                                   len(heard_wrong)))
    for name in ("a", "b", "local"):
        series = figures["rss"][name]
        half = series[len(series) // 2]
        print("  RSS %-5s %d kB 10 s in, %d kB half way, %d kB at the end (%+d kB in all, %+d kB"
              " in the second half), most %d kB (target: flat)"
              % (name, series[0], half, series[-1], series[-1] - series[0], series[-1] - half,
                 max(series)))
        print("    every 10 s: " + " ".join(str(kb) for kb in series))
    apart = frames_apart_after(figures, seconds - 2)
    print("  frame counters %s apart at the end; held %d + %d of %d frames in play; deepest "
          "rollback %d" % ("n/a" if apart is None else "%+.2f" % apart, len(a.held_at),
                           len(b.held_at), a.frames_in_play + b.frames_in_play,
                           max(a["deepest"], b["deepest"])))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=20, help="of each run's play")
    parser.add_argument("--round-trips", default="0,50,100,200")
    parser.add_argument("--losses", default="0,2,5")
    parser.add_argument("--no-edges", action="store_true",
                        help="without the runs at 120 and 250 ms the targets name")
    parser.add_argument("--long", type=float, default=0, metavar="SECONDS",
                        help="then one run this long at 100 +- 20 ms and 5 %% loss")
    parser.add_argument("--seed", type=int, default=7)
    arguments = parser.parse_args()
    if arguments.long and arguments.long < 20:
        parser.error("--long needs 20 s at least: its memory is read 10 s in")
    runs = [(int(rt), int(loss)) for rt in arguments.round_trips.split(",")
            for loss in arguments.losses.split(",")]
    if not arguments.no_edges:
        runs += [edge for edge in TARGET_EDGES if edge not in runs]
    holder = Cleanups()
    folder = tempfile.mkdtemp(prefix="zerrit-online-bench-")
    holder.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    rows = []
    try:
        bed = NetworkBed()
        holder.addCleanup(bed.stop)
        for round_trip, loss in runs:
            jitter = JITTER if round_trip else 0
            bed.set_round_trip(round_trip, jitter)
            bed.lose(loss)
            # Each run's games and players end with it; the bed stays for the next.
            run = Cleanups()
            try:
                figures = play(run, bed, folder, arguments.seed, arguments.seconds,
                               "%d-%d" % (round_trip, loss))
            finally:
                run.doCleanups()
            rows.append(row(round_trip, jitter, loss, figures))
            print(" ".join(rows[-1].values()), file=sys.stderr, flush=True)  # as it goes
        print("Online play, %g s each, over the bed's wire (round trip ± jitter, loss on each"
              " host's input); a is the host (blue), b the joiner (red):" % arguments.seconds)
        print_table(rows)
        print("Targets: CPU online at most local + 0.5 % of a core each (100 ms, 2 %); the "
              "deepest rollback (16 frames) at most 200 us; at most 6000 B/s each way; no frame "
              "held up to 120 ms ± 10 ms and 2 %, at most 1 % at 250 ms; counters within 2 "
              "frames after 10 s (d10s).")
        if arguments.long:
            bed.set_round_trip(100, 20)
            bed.lose(5)
            figures = play(holder, bed, folder, arguments.seed, arguments.long, "long",
                           memory=True)
            rows = [row(100, 20, 5, figures)]
            print_table(rows)
            check_long(figures, arguments.long)
    finally:
        holder.doCleanups()


if __name__ == "__main__":
    main()
