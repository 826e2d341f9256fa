"""What the sound costs, on the sound servers players have: PulseAudio, and PipeWire as a GNOME
desktop runs it (pipewire, wireplumber and pipewire-pulse, which the game's PulseAudio client
talks to), each with a null sink. The real game in Xvfb is played by two players who never
miss, first heard and then muted with M; then the same game, played alike, with no sound
device at all, and with a sound server that is not there, whose device it tries again now and
then; for the same time each. Prints the game's CPU and the sound server's (all its processes,
all their threads) as % of one core, the game's wake-ups a second, and the latency the server
reports for the game's stream. Beside them, the floor: PulseAudio's own player (pacat) playing
silence at about the latency the game asks for, and at the most that a blip may come after
its frame.

Then, for the game's own buffer size and for each one asked with --samples (SDL opened with
that many samples a buffer, through a library put in front of it: ZERRIT_SOUND_SAMPLES), the
cost heard, the server's wake-ups a second, and how long after its frame each blip of a return
or a bounce came out of the server: the frame is the one that found the return or the bounce
and started its blip before it was shown, seen to about a millisecond by ball_moments; the
blip is found in what the sink's monitor recorded, at the moment it came. With --rounds, each
size is measured that many times, in turn with the others, and the medians printed. Asserts
nothing.

    python3 bench/sound_bench.py --seconds 10 --rounds 3 --samples 384,480,512,720
    # with the window tests' ZERRIT_* settings, ZERRIT_SOUND_SAMPLES among them
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from idle_bench import Cleanups, measure, wake_ups  # noqa: E402
from sound_server import SERVERS  # noqa: E402
from xgame import ZERRIT, XGame  # noqa: E402

RATE = 48000
GAMES_OWN = None  # the buffer size the game asks for itself
SETTLING = 3  # s: past the start, and a null sink's first long block


def played(holder, server, env=None, samples=GAMES_OWN):
    """The game played by two players who never miss, through server; with SDL's buffer of
    so many samples if asked."""
    command = [ZERRIT]
    if samples is not GAMES_OWN:
        command = ["env", "LD_PRELOAD=" + os.environ["ZERRIT_SOUND_SAMPLES"],
                   "ZERRIT_BENCH_SAMPLES=%d" % samples, ZERRIT]
    x = XGame(command=command, seed=4, env=dict(server.game_env, **(env or {})))
    holder.addCleanup(x.stop)
    x.follower = x._start([os.environ["ZERRIT_BALL_FOLLOWER"], x.window], env=x.env)
    return x


def ended(x):
    x.follower.terminate()
    x.follower.wait(timeout=10)
    x.stop()


def costs(holder, server, seconds, env=None, then_muted=False, samples=GAMES_OWN):
    """(game %, server %, the game's wake-ups/s, the server's) while heard, the stream's
    latency, and muted if asked."""
    x = played(holder, server, env, samples)
    time.sleep(SETTLING)
    pids = [x.game.pid] + server.pids

    def measured():
        started, server_woken = time.monotonic(), sum(map(wake_ups, server.pids))
        shares, wakes = measure(pids, seconds)
        server_wakes = ((sum(map(wake_ups, server.pids)) - server_woken)
                        / (time.monotonic() - started))
        return shares[0], sum(shares[1:]), wakes, server_wakes

    figures = [measured(), server.stream_latency()]
    if then_muted:
        x.key("key", "m")
        time.sleep(0.5)
        figures.append(measured())
    ended(x)
    return figures


def silence(holder, server, seconds, latency_ms):
    """PulseAudio's own player playing silence at a latency, as the least any stream costs."""
    player = subprocess.Popen(
        ["pacat", "--latency-msec=%d" % latency_ms, "--format=s16le", "--rate=%d" % RATE,
         "--channels=2", "--raw", "/dev/zero"], env=server.env, stderr=subprocess.DEVNULL)
    holder.addCleanup(lambda: (player.kill(), player.wait()))
    time.sleep(SETTLING)
    shares, _ = measure([player.pid] + server.pids, seconds)
    player.kill()
    player.wait()
    return shares[0], sum(shares[1:])


FIELD_TOP, FIELD_BOTTOM = 100, 720


def sounding_frames(moments):
    """The moments of the frames that found a return or a bounce off the field's top or bottom,
    from ball_moments's lines, with what was found: "red", "blue" or "bounce". A frame draws
    the ball where the last one left it, then moves it and applies the rules, so the one that
    found it is the frame before the one whose picture shows the ball at its furthest. Only
    the first ball counts, alone in the field and never set anew."""
    seen = []
    for line in moments.splitlines():
        at, left, right, top, bottom = line.split()
        if 30 <= int(right) - int(left) <= 50 and 30 <= int(bottom) - int(top) <= 50:
            seen.append((float(at), int(left), int(top), int(bottom)))
    found = []
    for before, furthest, after in zip(seen, seen[1:], seen[2:]):
        (t0, x0, top0, _), (t1, x1, top1, bottom1), (t2, x2, top2, _) = before, furthest, after
        if t2 - t0 > 0.05 or max(abs(x1 - x0), abs(x2 - x1)) > 40:
            continue  # a frame missed, or the ball set anew after a loss
        if x1 > x0 and x1 > x2:
            found.append((t0, "red"))
        elif x1 < x0 and x1 < x2:
            found.append((t0, "blue"))
        elif (top1 < top0 and top1 < top2 and top1 < FIELD_TOP + 20) or (
                top1 > top0 and top1 > top2 and bottom1 > FIELD_BOTTOM - 20):
            found.append((t0, "bounce"))  # off an edge, not a paddle, and no return with it
    return found


def the_blip(found, burst):
    """Whether a burst is the blip of what a frame found: a return's is 60 ms at 880 Hz or
    more, louder on the paddle's side; a bounce's 35 ms at 440 Hz."""
    _, length, left, right, rate = burst
    if found == "bounce":
        return 0.02 <= length <= 0.05 and 700 <= rate <= 1100
    return 0.04 <= length <= 0.08 and rate > 1400 and (right > left) == (found == "red")


def blip_delays(holder, server, seconds, samples=GAMES_OWN):
    """How long after its frame each return's and bounce's blip came out of the server, in
    ms."""
    server.record(latency_ms=5)
    x = played(holder, server, samples=samples)
    time.sleep(SETTLING)
    moments_path = os.path.join(x.folder, "moments.txt")
    with open(moments_path, "w") as out:
        watcher = x._start([os.environ["ZERRIT_BALL_MOMENTS"], x.window], env=x.env, stdout=out)
    time.sleep(max(seconds, 5))  # a few blips at least
    watcher.terminate()
    watcher.wait(timeout=10)
    with open(moments_path) as f:
        moments = f.read()
    ended(x)
    bursts = server.bursts()
    delays = []
    for frame, found in sounding_frames(moments):
        # The first burst from about the frame on, if it is the blip alone.
        for burst in bursts:
            heard = server.heard_at(burst[0])
            if heard < frame - 0.01 or heard > frame + 0.2:
                continue
            if the_blip(found, burst):
                delays.append(1000 * (heard - frame))
            break
    return delays


def print_figures(server, heard, latency, muted, none, retrying, floors, latencies):
    name = server.name
    for state, (game, sound_server, wakes, _) in (("heard", heard), ("muted", muted),
                                               ("no device", none),
                                               ("no server", retrying)):
        print("sound %s %-10s game %.3f %% + sound server %.3f %% = %.3f %% of a core, %.1f"
              " wake-ups/s" % (name, state + ":", game, sound_server, game + sound_server,
                               wakes))
    total = lambda figures: figures[0] + figures[1]  # noqa: E731
    print("sound %s cost: %.3f %% of a core heard, %.3f %% muted, %.3f %% trying a server that"
          " is not there, beside no device"
          % (name, total(heard) - total(none), total(muted) - total(none),
             total(retrying) - total(none)))
    print("sound %s stream latency: %.1f ms as the server reports it while heard"
          % (name, latency))
    for ms, (client, sound_server) in floors:
        print("sound %s floor at %d ms: pacat %.3f %% + sound server %.3f %% = %.3f %% of a core"
              % (name, ms, client, sound_server, client + sound_server))
    for samples, measured, delays in latencies:
        size = ("the game's own" if samples is GAMES_OWN else
                "%d samples (%.1f ms)" % (samples, 1000 * samples / RATE))
        median = lambda at: statistics.median(m[0][at] for m in measured)  # noqa: E731
        game, sound_server, server_wakes = median(0), median(1), median(3)
        stream_latency = statistics.median(m[1] for m in measured)
        delays.sort()
        blip = ("blips %.1f ms after their frames (median of %d; 9 in 10 within %.1f; %.1f to"
                " %.1f)" % (statistics.median(delays), len(delays),
                            delays[int(0.9 * (len(delays) - 1))], delays[0], delays[-1])
                if delays else "no blip found")
        print("sound %s at %s: game %.3f %% + sound server %.3f %% = %.3f %% of a core (medians"
              " of %d), the server waking %.0f times a second; stream latency %.1f ms as the"
              " server reports it; %s"
              % (name, size, game, sound_server, game + sound_server, len(measured),
                 server_wakes, stream_latency, blip))


def on(server_class, holder, seconds, sizes, rounds):
    server = server_class(holder, recorded=False)
    (heard, latency, muted) = costs(holder, server, seconds, then_muted=True)
    # A driver that is not there: SDL finds no sound device, and the game plays silent.
    (none, _) = costs(holder, server, seconds, {"SDL_AUDIODRIVER": "none"})
    # A server that is not there: each try starts SDL's audio, PulseAudio's, PipeWire's (no
    # runtime folder with its socket either) and ALSA's.
    nowhere = os.path.join(server.folder, "nowhere")
    os.mkdir(nowhere, 0o700)
    gone = {"PULSE_SERVER": "unix:" + os.path.join(nowhere, "gone"), "XDG_RUNTIME_DIR": nowhere}
    (retrying, _) = costs(holder, server, seconds, gone)
    # About the game's latency (one buffer of 448 samples, 9.3 ms; 512 before), and the most
    # that a blip may come after its frame.
    floors = [(ms, silence(holder, server, seconds, ms)) for ms in (11, 30)]
    # Each buffer size in turn, round after round, so that a machine busier for a while
    # weighs on all of them alike.
    latencies = [(samples, [], []) for samples in sizes]
    for _ in range(rounds):
        for samples, measured, delays in latencies:
            measured.append(costs(holder, server, seconds, samples=samples))
            delays.extend(blip_delays(holder, server, seconds, samples))
    server.stop()
    print_figures(server, heard, latency, muted, none, retrying, floors, latencies)
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--samples", default="",
                        help="buffer sizes to measure beside the game's own, as 480,960")
    parser.add_argument("--servers", default=",".join(s.name for s in SERVERS))
    parser.add_argument("--rounds", type=int, default=1,
                        help="times each buffer size is measured, in turn with the others")
    arguments = parser.parse_args()
    sizes = [GAMES_OWN] + [int(size) for size in arguments.samples.split(",") if size]
    for server_class in SERVERS:
        if server_class.name not in arguments.servers.split(","):
            continue
        holder = Cleanups()
        try:
            on(server_class, holder, arguments.seconds, sizes, arguments.rounds)
        finally:
            holder.doCleanups()


if __name__ == "__main__":
    main()
