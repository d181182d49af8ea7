"""Every long call stops at Ctrl-C: KeyboardInterrupt within a fraction of a second.

One interpreter runs each call below, seconds of work on one thread or on all,
and sends itself SIGINT a moment after the work starts.  The call must end
with KeyboardInterrupt raised where the work runs (the compiled core, or the
posterior's numpy loop), soon after the signal: the compiled core asks for
pending signals every 20 ms.  Were it deaf to them, the call would run to its
end and the test would fail then.
"""
import json
import os
import subprocess
import sys

import pytest

CHILD = r"""
import json, os, signal, sys, threading, time, traceback
import numpy as np
import effect_limit

n = 4 * 10**6
counts, backgrounds = np.full(n, 10**6), np.linspace(0.99e6, 1.01e6, n)
signals = np.linspace(0.0, 20.0, 2 * 10**7)
calls = {
    "upper_limit, 1 thread": lambda: effect_limit.upper_limit(counts, backgrounds, threads=1),
    "upper_limit, every core": lambda: effect_limit.upper_limit(counts, backgrounds),
    "upper_limits, 1 thread": lambda: effect_limit.upper_limits(counts[: n // 2],
                                                                backgrounds[: n // 2], threads=1),
    "upper_limits, every core": lambda: effect_limit.upper_limits(counts[: n // 2],
                                                                  backgrounds[: n // 2]),
    "upper_limit, legacy": lambda: effect_limit.upper_limit(
        np.full(2000, 10**5), 5e4 + np.arange(2000.0), arithmetic="legacy", threads=1),
    "upper_limit, uncertain background": lambda: effect_limit.upper_limit(
        np.full(20000, 10), 3.0, b_sd=10.0, b_prior="lognormal", threads=1),
    "credible_interval": lambda: effect_limit.credible_interval(
        np.full(4000, 200), 150.0, interval="shortest", eff_sd=0.1, eff_prior="lognormal",
        threads=1),
    "expected_limits": lambda: effect_limit.expected_limits(
        np.linspace(1.0, 100.0, 20000), b_sd=1.0, threads=1),
    "posterior_density": lambda: effect_limit.posterior_density(signals, 5, 1.0),
    "posterior_density, uncertain background": lambda: effect_limit.posterior_density(
        np.linspace(0.0, 10.0, 10**6), 5, 3.0, b_sd=1.0, b_prior="lognormal", threads=1),
    "upper_limit, errors nan": lambda: effect_limit.upper_limit(
        np.full(20000, 10), 3.0, b_sd=[10.0, -1.0] * 10000, b_prior="lognormal", threads=1,
        errors="nan"),
}
# The signal is sent a moment after the work starts: the functions that do
# the work (the compiled core's, the posterior's numpy loop) start the timer.
delay = 0.2
timer = None


def starting_the_timer(function):
    def working(*args, **kwargs):
        if not timer.is_alive() and not timer.finished.is_set():
            timer.start()
        return function(*args, **kwargs)
    return working


for name in ("upper_limit_each", "upper_limits_each", "analysis_upper_limit_each",
             "credible_interval_each", "expected_limits_each"):
    setattr(effect_limit._core, name, starting_the_timer(getattr(effect_limit._core, name)))
effect_limit.posterior._density = starting_the_timer(effect_limit.posterior._density)

for name, call in calls.items():
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(delay, interrupt)
    start = time.monotonic()
    try:
        call()
        outcome = {"name": name, "interrupted": False, "seconds": time.monotonic() - start}
    except KeyboardInterrupt:
        frames = traceback.extract_tb(sys.exc_info()[2])
        outcome = {"name": name, "interrupted": True, "after_signal": time.monotonic() - sent[0],
                   "in_work": any(f.name == "working" or f.filename.endswith("posterior.py")
                                  or f.filename.endswith("_uncertain_density.py")
                                  for f in frames),
                   "innermost": "%s: %s" % (os.path.basename(frames[-1].filename), frames[-1].line)}
    timer.cancel()
    if timer.is_alive():
        timer.join()
    print(json.dumps(outcome), flush=True)
"""

NAMES = ["upper_limit, 1 thread", "upper_limit, every core", "upper_limits, 1 thread",
         "upper_limits, every core", "upper_limit, legacy", "upper_limit, uncertain background",
         "credible_interval", "expected_limits", "posterior_density",
         "posterior_density, uncertain background", "upper_limit, errors nan"]


@pytest.fixture(scope="module")
def outcomes():
    # Uninterrupted, the calls would take a minute or more; interrupted,
    # a few seconds in all.
    run = subprocess.run([sys.executable, "-c", CHILD], capture_output=True, text=True,
                         timeout=600, env=dict(os.environ))
    assert run.returncode == 0, run.stderr
    return {o["name"]: o for o in map(json.loads, run.stdout.splitlines())}


@pytest.mark.parametrize("name", NAMES)
def test_a_long_call_raises_keyboard_interrupt_soon_after_sigint(outcomes, name):
    outcome = outcomes[name]
    assert outcome["interrupted"], "%s ran to its end (%.1f s)" % (name, outcome["seconds"])
    # Raised by the work itself, not by the interpreter once the call returned.
    assert outcome["in_work"], outcome
    # Half a second is the goal; the margin is for a loaded machine.
    assert outcome["after_signal"] < 2.0, outcome
