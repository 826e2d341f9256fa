"""Windows programs under Debian's Wine, each in a Wine prefix of its own.

Wine's first-run set-up is made once into a cache outside the clone, keyed by Wine's version;
each prefix is a copy of it whose files are hard links (Wine replaces what it changes rather
than writing into it), and ends with its wineserver and every Windows process in it.

As a program: `wine.py program.exe [arguments]` runs one program in a fresh prefix and exits
with its status."""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile

QUIET = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}


def _cache():
    return os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                        "zerrit", "wine")


def template():
    """The prefix Wine's first run makes, made once per Wine version."""
    version = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                             check=True).stdout.strip()
    cache = _cache()
    os.makedirs(cache, exist_ok=True)
    made = os.path.join(cache, version)
    with open(made + ".lock", "w") as lock:
        # One first run at a time; the others wait for it and take what it made.
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isfile(os.path.join(made, "system.reg")):
            return made
        shutil.rmtree(made, ignore_errors=True)
        building = tempfile.mkdtemp(prefix=version + ".", dir=cache)
        env = dict(os.environ, WINEPREFIX=building, **QUIET)
        env.pop("DISPLAY", None)  # no dialog to show
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=300)
        subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=300)
        os.rename(building, made)
        return made


class Prefix:
    """A Wine prefix of its own, from the cached first run."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="zerrit-wine-")
        self.path = os.path.join(self.folder, "prefix")
        first_run = template()
        # Hard links, but for the registry, which Wine writes where it stands.
        shutil.copytree(first_run, self.path, symlinks=True, copy_function=os.link)
        for name in ("system.reg", "user.reg", "userdef.reg"):
            target = os.path.join(self.path, name)
            os.unlink(target)
            shutil.copy(os.path.join(first_run, name), target)
        self.env = dict(WINEPREFIX=self.path, **QUIET)

    def stop(self):
        """Ends every Windows process of the prefix and its wineserver, then removes it."""
        env = dict(os.environ, **self.env)
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, timeout=30)
        subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL, timeout=30)
        shutil.rmtree(self.folder, ignore_errors=True)


def main(command):
    prefix = Prefix()
    try:
        return subprocess.run(["wine"] + command, env=dict(os.environ, **prefix.env)).returncode
    finally:
        prefix.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
