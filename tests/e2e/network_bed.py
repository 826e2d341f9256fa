"""A real network between two hosts on this machine, slow, jittery, lossy or cut at will, for
the window tests of online play.

    bed = start_bed(self, round_trip=60, jitter=10, loss=2)  # ends with the test
    host = XGame(command=bed.command("a", [ZERRIT, "--host"]))
    joiner = XGame(command=bed.command("b", [ZERRIT, "--join", bed.address("a")]))
    bed.cut(); ...; bed.mend(); bed.set_round_trip(200); bed.lose(5)

Hosts "a" (10.77.0.1) and "b" (10.77.0.2) are network namespaces of their own. Each is joined
by a veth pair to a bridge of its own in a third namespace, the wire's; there each bridge holds a
tap of a vde_switch hub, and wirefilter between the two hubs delays every packet by half the
round trip each way, give or take half the jitter, uniformly (in order: a packet is never
passed by a later one). Loss and a cut are nftables rules on each host's input, so that a
sender is never told its packet was refused. Every setting changes while the bed runs.

NetworkBed(...) is also a context manager. command(host, argv) runs argv inside a host, to hand
to XGame or subprocess; there the X display is reached through its socket's path (the abstract
socket belongs to the namespace it was made in), so a game inside plays on an Xvfb outside.
popen() and run() run a command there, socket() makes a socket there, dropped() counts what the
rules dropped. stop() ends every process inside the bed's namespaces, then the namespaces."""

import ctypes
import fcntl
import itertools
import json
import os
import re
import select
import shutil
import signal
import socket as sockets
import subprocess
import tempfile

from waiting import wait_until

HOSTS = ("a", "b")
ADDRESSES = {"a": "10.77.0.1", "b": "10.77.0.2"}
# What a host's namespace calls its end of the wire.
WIRE = "wire"
# Each bed's namespaces, and its folder, are named by its process (its number and its start,
# since numbers come round again) and its count there, so that beds side by side never meet,
# and a bed whose process died is known as such.
PREFIX = "zerrit-bed-"
NAMED = re.compile(re.escape(PREFIX) + r"(\d+)-(\d+)-\d+(-[abw])?$")
NETNS_FOLDER = "/run/netns"

_LIBC = ctypes.CDLL(None, use_errno=True)
_CLONE_NEWNET = 0x40000000
_PR_SET_PDEATHSIG = 1

_beds = itertools.count()

# The rules each host's namespace starts with: a cut, then loss, both empty, each counting
# what it drops. The table is IPv4's alone: the wire carries the game's packets and ARP.
RULES = """
table ip bed {
  counter lost {}
  counter cut {}
  chain cutting {}
  chain losing {}
  chain arriving {
    type filter hook input priority filter; policy accept;
    iifname "%s" jump cutting
    iifname "%s" jump losing
  }
}
""" % (WIRE, WIRE)


def _end_with_parent():
    """In a child before it runs its program: the kernel kills it when we die, even by a
    timeout's SIGKILL, so that no process of a bed outlives it."""
    _LIBC.prctl(_PR_SET_PDEATHSIG, int(signal.SIGKILL), 0, 0, 0)


def _set_network_namespace(handle):
    # This thread only: the rest of the process stays where it is.
    if _LIBC.setns(handle, _CLONE_NEWNET) != 0:
        error = ctypes.get_errno()
        raise OSError(error, "setns: " + os.strerror(error))


def namespace_inode(name):
    """The inode that names a namespace wherever it is held: a process's ns/net link, an open
    descriptor's, a mount's."""
    return os.stat(os.path.join(NETNS_FOLDER, name)).st_ino


def _started(pid):
    """When a process started, in clock ticks since boot; None once it has ended."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except FileNotFoundError:
        return None
    return int(stat[stat.rindex(b")") + 1:].split()[19])


def _owner_alive(name):
    found = NAMED.match(name)
    return _started(int(found.group(1))) == int(found.group(2))


def _mounted(inode):
    with open("/proc/self/mountinfo") as mounts:
        return "net:[%d]" % inode in mounts.read()


def _delete_namespace(name, inode):
    """Deletes a namespace's name and its mount, and waits until neither is to be seen."""
    subprocess.run(["ip", "netns", "delete", name], capture_output=True, timeout=10)
    wait_until(lambda: not _mounted(inode) and not os.path.exists(
        os.path.join(NETNS_FOLDER, name)), "the namespace %s going" % name, bound=10)


def _remove_orphans():
    """Deletes the empty namespaces and the folders that beds of processes now dead left (one
    killed on a timeout runs no clean-up); a namespace something still runs in is left
    alone. One bed at a time looks."""
    with open(os.path.join(tempfile.gettempdir(), "zerrit-bed-orphans.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for name in os.listdir(NETNS_FOLDER) if os.path.isdir(NETNS_FOLDER) else []:
            if NAMED.match(name) and not _owner_alive(name):
                pids = subprocess.run(["ip", "netns", "pids", name], capture_output=True,
                                      text=True, timeout=10).stdout.split()
                try:
                    inode = namespace_inode(name)
                except FileNotFoundError:
                    continue
                if not pids:
                    _delete_namespace(name, inode)
        for name in os.listdir(tempfile.gettempdir()):
            if NAMED.match(name) and not _owner_alive(name):
                shutil.rmtree(os.path.join(tempfile.gettempdir(), name), ignore_errors=True)


class NetworkBed:
    """Two hosts on a wire with round_trip (ms) give or take jitter (ms), and loss (whole
    percent) of the packets each host receives; see the module's text."""

    def __init__(self, round_trip=0, jitter=0, loss=0):
        self.name = "%s%d-%d-%d" % (PREFIX, os.getpid(), _started(os.getpid()), next(_beds))
        self.namespaces = {host: self.name + "-" + host for host in HOSTS + ("w",)}
        self.processes = []  # those popen() started: ended with the bed
        self.consoles = []  # the switches and the filter: they end at their console's end
        self.sockets = []  # each holds its namespace alive: closed with it
        self.made = {}  # the namespaces made so far, by name: their inodes
        self.folder = os.path.join(tempfile.gettempdir(), self.name)
        os.mkdir(self.folder, 0o700)
        self._replies = b""
        try:
            _remove_orphans()
            self._build()
            self.set_round_trip(round_trip, jitter)
            self.lose(loss)
        except BaseException:
            self.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self.stop()

    # Running things inside.

    def address(self, host):
        return ADDRESSES[host]

    def namespace(self, host):
        return self.namespaces[host]

    def command(self, host, argv):
        """argv as run inside host ("a", "b" or "w", the wire), with the caller's environment."""
        return ["ip", "netns", "exec", self.namespaces[host]] + list(argv)

    def popen(self, host, argv, **options):
        """Starts argv inside host; it ends with the bed (or with this process) if not before."""
        options.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(self.command(host, argv), preexec_fn=_end_with_parent,
                                   **options)
        self.processes.append(process)
        return process

    def run(self, host, argv, check=True, timeout=20, **options):
        """Runs argv inside host to its end; by default fails, with what it said, unless it
        succeeds."""
        done = subprocess.run(self.command(host, argv), capture_output=True, text=True,
                              timeout=timeout, **options)
        if check and done.returncode != 0:
            raise RuntimeError("%s in %s ended with %d: %s" % (
                " ".join(argv), self.namespaces[host], done.returncode,
                (done.stderr + done.stdout).strip()))
        return done

    def socket(self, host, family=sockets.AF_INET, kind=sockets.SOCK_DGRAM):
        """A socket made inside host (it stays there, whichever thread uses it); the bed closes
        it when it ends."""
        own = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
        try:
            there = os.open(os.path.join(NETNS_FOLDER, self.namespaces[host]), os.O_RDONLY)
            try:
                _set_network_namespace(there)
                try:
                    made = sockets.socket(family, kind)
                finally:
                    _set_network_namespace(own)
            finally:
                os.close(there)
        finally:
            os.close(own)
        self.sockets.append(made)
        return made

    # The wire's settings, each in force for the packets that come after it.

    def set_round_trip(self, round_trip, jitter=0):
        """Delays each packet by round_trip/2 ms give or take jitter/2, uniformly, in each
        direction: a round trip then takes round_trip give or take jitter."""
        each_way = "%g+%gU" % (round_trip / 2, jitter / 2) if jitter else "%g" % (round_trip / 2)
        self._tell_filter("delay " + each_way)

    def lose(self, percent, hosts=HOSTS):
        """Drops that whole percent of the packets each of hosts receives from the wire, each by
        chance; 0 for none."""
        rule = ("add rule ip bed losing numgen random mod 100 < %s counter name lost drop\n"
                % percent) if percent else ""
        for host in hosts:
            self._nft(host, "flush chain ip bed losing\n" + rule)

    def cut(self, hosts=HOSTS):
        """Nothing from the wire reaches hosts (by default either) until mend()."""
        for host in hosts:
            self._nft(host, "flush chain ip bed cutting\n"
                            "add rule ip bed cutting counter name cut drop\n")

    def mend(self, hosts=HOSTS):
        for host in hosts:
            self._nft(host, "flush chain ip bed cutting\n")

    def dropped(self, host, by):
        """How many packets host's rule by ("lost" or "cut") has dropped since the bed began."""
        listed = self.run(host, ["nft", "-j", "list", "counter", "ip", "bed", by]).stdout
        return next(item["counter"]["packets"] for item in json.loads(listed)["nftables"]
                    if "counter" in item)

    # Building and ending.

    def _build(self):
        for host, name in self.namespaces.items():
            subprocess.run(["ip", "netns", "add", name], check=True, capture_output=True,
                           timeout=10)
            self.made[name] = namespace_inode(name)
            # No IPv6 on the wire: nothing but what the test sends, and ARP, goes over it.
            self.run(host, ["sysctl", "-q", "-w", "net.ipv6.conf.all.disable_ipv6=1",
                            "net.ipv6.conf.default.disable_ipv6=1"])
        for host in HOSTS:
            veth, bridge = "veth-" + host, "br-" + host
            self._ip("w", "link", "add", "name", veth, "type", "veth", "peer", "name", WIRE,
                     "netns", self.namespaces[host])
            self._ip("w", "link", "add", "name", bridge, "type", "bridge", "forward_delay", "0")
            self._ip("w", "link", "set", veth, "master", bridge, "up")
            self._ip("w", "link", "set", bridge, "up")
            self._ip(host, "address", "add", ADDRESSES[host] + "/24", "dev", WIRE)
            self._ip(host, "link", "set", WIRE, "up")
            self._ip(host, "link", "set", "lo", "up")
            self._nft(host, RULES)
        for host in HOSTS:
            self._start_switch(host)
        self.filter = self._start_console(
            ["wirefilter", "-v", "%s:%s" % (self._switch_socket("a"), self._switch_socket("b"))],
            "wirefilter")
        self._tell_filter("delay 0")
        self._wait_for_a_packet_each_way()

    def _ip(self, host, *arguments):
        done = subprocess.run(["ip", "-n", self.namespaces[host]] + list(arguments),
                              capture_output=True, text=True, timeout=10)
        if done.returncode != 0:
            raise RuntimeError("ip %s in %s: %s" % (" ".join(arguments), self.namespaces[host],
                                                    done.stderr.strip()))

    def _nft(self, host, script):
        self.run(host, ["nft", "-f", "-"], input=script)

    def _switch_socket(self, host):
        return os.path.join(self.folder, "switch-" + host)

    def _start_console(self, argv, name):
        """Starts argv in the wire's namespace reading its console from a pipe we hold open:
        it ends when we close it, or when we die."""
        log = open(os.path.join(self.folder, name + ".log"), "w")
        with log:
            process = subprocess.Popen(self.command("w", argv), stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=log,
                                       preexec_fn=_end_with_parent)
        self.consoles.append(process)
        return process

    def _start_switch(self, host):
        tap, bridge = "tap-" + host, "br-" + host
        switch = self._start_console(
            ["vde_switch", "--hub", "--tap", tap, "--sock", self._switch_socket(host),
             "--rcfile", "/dev/null"], "switch-" + host)
        # Its console's answers are never read; the pipe is small and they are few.
        os.set_blocking(switch.stdout.fileno(), False)

        def up():
            if switch.poll() is not None:
                raise RuntimeError("vde_switch ended with %d: %s"
                                   % (switch.returncode, self._log("switch-" + host)))
            listed = subprocess.run(["ip", "-n", self.namespaces["w"], "link", "show", tap],
                                    capture_output=True, timeout=10).returncode == 0
            return listed and os.path.exists(os.path.join(self._switch_socket(host), "ctl"))

        wait_until(up, "vde_switch making its tap " + tap, bound=20)
        self._ip("w", "link", "set", tap, "master", bridge, "up")

    def _log(self, name):
        with open(os.path.join(self.folder, name + ".log")) as f:
            return f.read().strip()

    def _tell_filter(self, line):
        """Gives wirefilter's console a command and waits for its answer ("1000 Success")."""
        self.filter.stdin.write(line.encode() + b"\n")
        self.filter.stdin.flush()
        answer = re.compile(rb"^([1-9]\d{3}) (.*)$", re.M)  # 0000 begins a listing
        output = self.filter.stdout.fileno()

        def answered():
            if self.filter.poll() is not None:
                raise RuntimeError("wirefilter ended with %d: %s"
                                   % (self.filter.returncode, self._log("wirefilter")))
            if select.select([output], [], [], 0.05)[0]:
                # Its prompt goes before each answer, on the same line.
                self._replies += os.read(output, 4096).replace(b"VDEwf$ ", b"")
            found = answer.search(self._replies)
            if found:
                self._replies = self._replies[found.end():]
            return found

        found = wait_until(answered, "wirefilter answering " + line, bound=10, every=0)
        if found.group(1) != b"1000":
            raise RuntimeError("wirefilter refused %r: %s" % (line, found.group(0).decode()))

    def _wait_for_a_packet_each_way(self):
        """Once a packet has gone each way, the hubs, the filter and the bridges pass packets and
        each host knows the other's hardware address."""
        for sender, receiver in (("a", "b"), ("b", "a")):
            inbox = self.socket(receiver)
            inbox.bind((ADDRESSES[receiver], 0))
            inbox.setblocking(False)
            outbox = self.socket(sender)

            def arrived():
                outbox.sendto(b"hello", inbox.getsockname())
                try:
                    return inbox.recv(64) == b"hello" or None
                except BlockingIOError:
                    return None

            wait_until(arrived, "a packet from %s reaching %s" % (sender, receiver), bound=20,
                       every=0.1)
            inbox.close()
            outbox.close()

    def stop(self):
        """Ends the bed's processes and any other left in its namespaces, then the namespaces
        and its folder; safe to call again."""
        for made in self.sockets:
            made.close()
        for process in self.processes:
            if process.poll() is None:
                process.kill()
        for console in self.consoles:
            console.stdin.close()
        for process in self.processes + self.consoles:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for console in self.consoles:
            console.stdout.close()
        self.processes, self.consoles = [], []
        for name, inode in reversed(self.made.items()):
            self._end_the_rest(name)
            _delete_namespace(name, inode)
        self.made = {}
        shutil.rmtree(self.folder, ignore_errors=True)

    @staticmethod
    def _end_the_rest(name):
        """Kills what a test started inside with command() and did not end itself, and waits
        until nothing runs in the namespace."""
        def pids():
            return subprocess.run(["ip", "netns", "pids", name], capture_output=True,
                                  text=True, timeout=10).stdout.split()

        for pid in pids():
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_until(lambda: not pids(), "every process in %s ending" % name, bound=10)


def start_bed(test, **settings):
    """A NetworkBed that ends with the test, passed or failed."""
    bed = NetworkBed(**settings)
    test.addCleanup(bed.stop)
    return bed
