"""The network the online window tests play over: it delays, loses and cuts as it is told,
carries a game's window to a display outside it, and leaves nothing behind."""

import math
import os
import re
import select
import socket
import struct
import subprocess
import sys
import time
import unittest

import network_bed
from network_bed import NetworkBed, start_bed
from waiting import TimedOut, wait_until
from xgame import ZERRIT, XGame, separator_drawn

NUMBER = struct.Struct("!I")


def pair(bed, sender, receiver):
    """A socket in receiver bound on its address, and one in sender that sends to it."""
    inbox = bed.socket(receiver)
    inbox.bind((bed.address(receiver), 0))
    inbox.setblocking(False)
    outbox = bed.socket(sender)
    outbox.connect(inbox.getsockname())
    outbox.setblocking(False)
    return outbox, inbox


def round_trips(bed, count, every):
    """Milliseconds each of count numbered packets took from a to b and back, echoed in b,
    sent every `every` seconds: further apart than the jitter, so none waits behind another."""
    probe, echo = pair(bed, "a", "b")
    sent, taken = {}, []
    next_send = start = time.monotonic()
    bound = count * every + 10
    while len(taken) < count:
        now = time.monotonic()
        if now - start > bound:
            raise TimedOut("%d of %d echoes within %g s" % (len(taken), count, bound))
        if len(sent) < count and now >= next_send:
            probe.send(NUMBER.pack(len(sent)))
            sent[len(sent)] = now
            next_send += every
        wait = next_send - now if len(sent) < count else 1
        for ready in select.select([echo, probe], [], [], max(wait, 0))[0]:
            if ready is echo:
                data, sender = echo.recvfrom(64)
                echo.sendto(data, sender)
            else:
                data = probe.recv(64)
                taken.append((time.monotonic() - sent[NUMBER.unpack(data)[0]]) * 1000)
    probe.close()
    echo.close()
    return sorted(taken)


def arrivals(bed, sender, receiver, count, percent):
    """Sends count numbered packets from sender to receiver at loss percent, at most a window of
    them unaccounted for at a time; returns the numbers that arrived."""
    outbox, inbox = pair(bed, sender, receiver)
    window = 64
    arrived = set()

    def take(wait):
        if not select.select([inbox], [], [], wait)[0]:
            return
        while True:
            try:
                arrived.add(NUMBER.unpack(inbox.recv(64))[0])
            except BlockingIOError:
                return

    bed.lose(percent)
    highest = -1
    for number in range(count):
        while number - highest > window:
            # Once a packet arrives, every one before it has arrived or is lost: in order.
            take(5)
            latest = max(arrived, default=-1)
            if latest == highest:
                raise TimedOut("no packet of %s's arrived at %s for 5 s" % (sender, receiver))
            highest = latest
        outbox.send(NUMBER.pack(number))
        take(0)
    # The last is never lost: once it is in, every other has come or gone.
    bed.lose(0)
    outbox.send(NUMBER.pack(count))
    wait_until(lambda: take(0.05) or count in arrived, "the last packet arriving", bound=10)
    outbox.close()
    inbox.close()
    return arrived - {count}


def nothing_waiting(inbox):
    try:
        inbox.recv(64)
    except BlockingIOError:
        return True
    return False


def namespace_holders(inodes):
    """Everything in the process table that holds one of these namespaces: a process or thread
    in it, a descriptor open on it, a mount of it."""
    names = {"net:[%d]" % inode for inode in inodes}
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        links = []
        try:
            links += [os.path.join("/proc", entry, "task", task, "ns", "net")
                      for task in os.listdir("/proc/%s/task" % entry)]
            links += [os.path.join("/proc", entry, "fd", fd)
                      for fd in os.listdir("/proc/%s/fd" % entry)]
        except OSError:
            continue  # ended meanwhile
        for link in links:
            try:
                if os.readlink(link) in names:
                    found.append(link)
            except OSError:
                pass
    with open("/proc/self/mountinfo") as mounts:
        found += [line.strip() for line in mounts if any(name in line for name in names)]
    return found


def traces(bed):
    """What a running bed has made, to look for once it has ended."""
    return {"names": list(bed.namespaces.values()),
            "inodes": [network_bed.namespace_inode(name) for name in bed.namespaces.values()],
            "processes": bed.consoles + bed.processes,
            "sockets": list(bed.sockets),
            "folder": bed.folder}


def left_of(seen):
    """What of a bed that has ended still remains, in words; empty when nothing does."""
    left = []
    named = set(os.listdir(network_bed.NETNS_FOLDER))
    left += ["namespace " + name for name in seen["names"] if name in named]
    left += ["held: " + holder for holder in namespace_holders(seen["inodes"])]
    left += ["%s running" % process.args for process in seen["processes"]
             if process.poll() is None]
    left += ["a socket open" for made in seen["sockets"] if made.fileno() != -1]
    left += ["its folder"] if os.path.exists(seen["folder"]) else []
    links = subprocess.run(["ip", "-o", "link"], capture_output=True, text=True,
                           check=True).stdout
    left += ["link %s here" % name for name in re.findall(r"^\d+: ([^:@]+)", links, re.M)
             if name == network_bed.WIRE or name.startswith(("veth-", "br-", "tap-"))]
    return left


class Settings(unittest.TestCase):
    def test_a_round_trip_and_its_jitter_are_those_set_each_changed_while_running(self):
        bed = start_bed(self, round_trip=60, jitter=10)
        # Each takes the place of the one before it on the same wire.
        for round_trip, jitter in ((60, 10), (200, 0), (30, 20), (0, 0)):
            with self.subTest(round_trip=round_trip, jitter=jitter):
                if (round_trip, jitter) != (60, 10):
                    bed.set_round_trip(round_trip, jitter)
                taken = round_trips(bed, count=100, every=max(jitter, 5) * 2 / 1000)
                median, tenth, ninetieth = taken[50], taken[10], taken[90]
                report = "round trips of %s ms: %s" % (
                    round_trip, " ".join("%.1f" % t for t in taken))
                # None is quicker than the wire lets it (its timer is the millisecond's). A
                # loaded machine may only add to a round trip, and to some more than others:
                # the quicker part is the wire's alone.
                self.assertGreaterEqual(taken[0], round_trip - jitter - 1, report)
                self.assertTrue(round_trip - 3 <= median <= round_trip + 8, report)
                self.assertLessEqual(ninetieth, round_trip + jitter + 20, report)
                if jitter:
                    # Spread as two uniform halves, one each way, spread it.
                    self.assertLess(tenth, round_trip - jitter / 4, report)
                    self.assertGreater(ninetieth, round_trip + jitter / 4, report)
                else:
                    self.assertTrue(round_trip - 1 <= tenth <= round_trip + 2, report)

    def test_a_share_of_loss_loses_that_share_each_way_and_the_rest_arrives(self):
        bed = start_bed(self)
        for percent, count in ((0, 5000), (2, 50000), (5, 50000)):
            for sender, receiver in (("a", "b"), ("b", "a")):
                with self.subTest(percent=percent, sender=sender):
                    dropped_before = bed.dropped(receiver, "lost")
                    arrived = arrivals(bed, sender, receiver, count, percent)
                    lost = count - len(arrived)
                    # Every packet missing was one the rule dropped, and none else.
                    self.assertEqual(bed.dropped(receiver, "lost") - dropped_before, lost)
                    # Seven standard deviations: a chance of failing below one in 10^11.
                    expected = count * percent / 100
                    spread = 7 * math.sqrt(count * percent / 100 * (1 - percent / 100))
                    self.assertLessEqual(abs(lost - expected), spread,
                                         "%d of %d lost at %d %%" % (lost, count, percent))

    def test_a_cut_link_passes_nothing_either_way_and_all_again_once_mended(self):
        bed = start_bed(self, round_trip=20)
        ways = [pair(bed, "a", "b"), pair(bed, "b", "a")]
        bed.cut()
        for outbox, _ in ways:
            for number in range(20):
                outbox.send(NUMBER.pack(number))
        # Each was dropped as it came in, so nothing that was sent is still on its way.
        for receiver in ("a", "b"):
            wait_until(lambda: bed.dropped(receiver, "cut") >= 20,
                       "the cut dropping what reached %s" % receiver, bound=10)
            self.assertEqual(bed.dropped(receiver, "cut"), 20)
        for _, inbox in ways:
            self.assertTrue(nothing_waiting(inbox), "a packet came over the cut link")
        bed.mend()
        for outbox, inbox in ways:
            for number in range(20):
                outbox.send(NUMBER.pack(number))
            got = []

            def all_in():
                while select.select([inbox], [], [], 0.05)[0]:
                    got.append(NUMBER.unpack(inbox.recv(64))[0])
                return len(got) == 20

            wait_until(all_in, "what was sent over the mended link arriving", bound=10)
            self.assertEqual(got, list(range(20)))
        self.assertEqual([bed.dropped(receiver, "cut") for receiver in ("a", "b")], [20, 20])

    def test_a_cut_one_way_passes_the_other(self):
        bed = start_bed(self)
        (to_b, at_b), (to_a, at_a) = pair(bed, "a", "b"), pair(bed, "b", "a")
        bed.cut(hosts=("b",))
        to_b.send(b"lost")
        to_a.send(b"through")
        wait_until(lambda: select.select([at_a], [], [], 0.05)[0], "b's packet reaching a",
                   bound=10)
        self.assertEqual(at_a.recv(64), b"through")
        wait_until(lambda: bed.dropped("b", "cut") == 1, "the cut dropping a's packet", bound=10)
        self.assertTrue(nothing_waiting(at_b))


class Displays(unittest.TestCase):
    def test_a_game_inside_each_host_plays_on_a_display_outside_through_its_path(self):
        bed = start_bed(self, round_trip=60, jitter=10, loss=2)
        for host in ("a", "b"):
            with self.subTest(host=host):
                x = XGame(command=bed.command(host, [ZERRIT]))
                self.addCleanup(x.stop)
                x.wait_for(separator_drawn, "the first frame of the game in " + host)
                self.assertEqual(os.stat("/proc/%d/ns/net" % x.game.pid).st_ino,
                                 network_bed.namespace_inode(bed.namespace(host)))
                # An X client inside finds the game's window there.
                found = bed.run(host, ["xdotool", "search", "--name", "^Zerrit$"], env=x.env)
                self.assertEqual(found.stdout.split(), [str(int(x.window, 16))])
                # The server's abstract socket is not to be had inside: the path is what served.
                number = x.display.lstrip(":").split(".")[0]
                abstract = "\0/tmp/.X11-unix/X" + number
                outside = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                outside.connect(abstract)
                outside.close()
                inside = bed.socket(host, socket.AF_UNIX, socket.SOCK_STREAM)
                with self.assertRaises(ConnectionRefusedError):
                    inside.connect(abstract)


def start_and_fail(seen):
    """A test that fails midway with a bed running: its clean-up must end it."""
    class Failing(unittest.TestCase):
        def test_fails(self):
            bed = start_bed(self)
            seen.update(traces(bed))
            self.fail("on purpose")

    result = unittest.TestResult()
    Failing("test_fails").run(result)
    assert len(result.failures) == 1, result.errors


def leave_by_an_exception(seen):
    try:
        with NetworkBed(loss=2) as bed:
            seen.update(traces(bed))
            raise ValueError("on purpose")
    except ValueError:
        pass


def fail_to_start(seen):
    """A setting the wire refuses, once everything is up."""
    class Seen(NetworkBed):
        def lose(self, percent, hosts=network_bed.HOSTS):
            seen.update(traces(self))
            super().lose(percent, hosts)

    try:
        Seen(loss="some")
    except RuntimeError as refused:
        assert "nft" in str(refused), refused
    else:
        raise AssertionError("a loss of 'some' was taken")


def with_what_a_test_started_inside(seen):
    """Besides its own, a process a test started inside and did not end: the bed ends it."""
    bed = NetworkBed()
    started = subprocess.Popen(bed.command("b", ["sleep", "600"]))
    bed.popen("a", ["sleep", "600"])
    bed.socket("a")
    seen.update(traces(bed))
    seen["processes"].append(started)
    bed.stop()
    started.wait(timeout=10)


KILLED_BED = """
import sys
sys.path.insert(0, sys.argv[1])
from network_bed import NetworkBed
bed = NetworkBed(round_trip=10)
print(bed.folder, *bed.namespaces.values(), *(p.pid for p in bed.consoles), flush=True)
sys.stdin.read()
"""


def with_its_process_killed(seen):
    """A test killed on a timeout: what ran in the bed dies with it, and the next bed deletes
    its namespaces."""
    test = subprocess.Popen([sys.executable, "-c", KILLED_BED, os.path.dirname(__file__)],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    words = test.stdout.readline().split()
    folder, names, pids = words[0], words[1:4], [int(pid) for pid in words[4:]]
    seen.update(names=names, inodes=[network_bed.namespace_inode(name) for name in names],
                processes=[], sockets=[], folder=folder)
    test.kill()
    test.wait()
    test.stdin.close()
    test.stdout.close()

    def ended(pid):
        try:
            with open("/proc/%d/stat" % pid) as stat:
                return stat.read().split(")")[-1].split()[0] in ("Z", "X")
        except FileNotFoundError:
            return True

    wait_until(lambda: all(ended(pid) for pid in pids), "the killed bed's switches and filter "
               "ending", bound=10)
    NetworkBed().stop()


class Ending(unittest.TestCase):
    def test_after_the_bed_ends_nothing_of_it_remains(self):
        for ending in (start_and_fail, leave_by_an_exception, fail_to_start,
                       with_what_a_test_started_inside, with_its_process_killed):
            with self.subTest(ending.__name__):
                own = os.stat("/proc/thread-self/ns/net").st_ino
                seen = {}
                ending(seen)
                self.assertTrue(seen["names"], "the bed was seen running")
                wait_until(lambda: not left_of(seen), "nothing of the bed remaining", bound=10,
                           detail=lambda: "left: %s" % left_of(seen))
                self.assertEqual(os.stat("/proc/thread-self/ns/net").st_ino, own)


if __name__ == "__main__":
    unittest.main()
