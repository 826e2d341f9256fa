"""Sessions that the Linux window tests and the Windows build's tests under Wine both play."""

import os
import subprocess

from pictures import FIELD, field_differs, paused
from xgame import centred, shows_text


def check_another_window_taking_the_keyboard_pauses(x):
    """A clock in the corner takes the keyboard: the game pauses, and P resumes it."""
    x._start(["xclock", "-geometry", "100x100+0+0"], env=x.env, stdout=subprocess.DEVNULL,
             stderr=subprocess.DEVNULL)
    clock = x.search("--classname", "xclock")[0]
    x.run("xdotool", "windowfocus", "--sync", clock, timeout=30)
    x.wait_for(paused, "the pause when the clock took the keyboard")
    x.run("xdotool", "windowactivate", "--sync", x.window)
    x.key("key", "p")
    first = x.wait_for(lambda s: not paused(s), "the resume")
    x.wait_for(lambda s: field_differs(first, s, FIELD), "play going on", bound=5)


def pipe_whose_reader_has_gone():
    """The write end of a pipe whose reader has gone, as in zerrit | true."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


def full_pipe_nobody_reads(test):
    """The write end of a pipe that is full, whose reader stays open and never reads."""
    read_end, write_end = os.pipe()
    test.addCleanup(os.close, read_end)
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, b"\0" * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return write_end


def check_plays_past_the_level_up(test, x, stdout):
    """Two players who never miss take the game to level 2, whose line goes to stdout, the
    game's standard output; the game goes on playing and ends as asked with nothing to say."""
    os.close(stdout)
    follower = x._start([os.environ["ZERRIT_BALL_FOLLOWER"], x.window], env=x.env)
    level_two = centred("Level: 2", (200, 50))
    x.wait_for(lambda s: shows_text(s, "Level: 2", level_two), "level 2", bound=170)
    follower.terminate()
    follower.wait(timeout=10)
    first = x.capture()
    x.wait_for(lambda s: field_differs(first, s, FIELD), "play going on after level 2", bound=5)
    x.close_request()
    test.assertEqual(x.game.wait(timeout=20), 0, x.stderr())
    test.assertEqual(x.stderr(), "")
