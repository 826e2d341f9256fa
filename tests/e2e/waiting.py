"""Waiting for what the window tests cannot be told of (a window, a picture, a socket, a
line), by asking until it holds: one way for every wait, each failing alike, by name."""

import time


class TimedOut(AssertionError):
    """What was waited for did not happen within its bound."""


def wait_until(condition, what, *, bound, every=0.05, detail=None):
    """Asks condition() until it gives a truthy value, every `every` seconds, and returns that
    value. Once bound seconds have gone by without one, raises TimedOut naming what, followed
    by detail()'s text where given (where the last picture was saved, a log). condition may
    raise to fail at once, as where a program it waits on has ended."""
    deadline = time.monotonic() + bound
    while True:
        found = condition()
        if found:
            return found
        if time.monotonic() >= deadline:
            message = "%s did not happen within %g s" % (what, bound)
            raise TimedOut(message + "; " + detail() if detail else message)
        time.sleep(every)
