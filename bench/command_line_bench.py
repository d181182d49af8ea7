"""The command line against SciPy's closed form, side by side in one run.

    python3 bench/command_line_bench.py build/effect-limit [REQUESTS]

For REQUESTS (default 10**6) requests in each of three regions,

    small counts   Nm uniform in 0..20, b uniform in [0, 10]
    Nm ~ b         b log-uniform in [1e3, 1e5], Nm a Poisson count of mean b
    b >> Nm        Nm uniform in 0..20, b log-uniform in [1e3, 1e5]

written as one csv file per region (numpy), the CPU time (user + system, of
the process and its children) and the real time of

    scipy          bench/scipy_limits.py FILE OUT (numpy in, SciPy, numpy out)
    effect-limit   -f csv --wide -j 1 -i FILE > OUT, and the same with -j 2

at the three levels 68.27 %, 90 % and 95.45 %, each the best of REPEATS runs
(environment variable, default 2), the commands taking turns.  Printed:
the times, the ratio of SciPy's CPU time to -j 1's, the ratio of -j 1's real time to -j 2's (the
throughput two threads give), and where SciPy's limit is finite the largest
relative difference between the two on the first 10**4 requests.

With two usable cores, each round also runs two -j 1 processes at once, one
pinned to each core, which share nothing: the requests both answer per
second over those -j 1 answers alone is the most two cores give on this
machine ("2 x -j1"), whatever the program.  On a virtual machine it can be
well under 2, when the host runs one of the two cores slower than the other,
or both slower while both are busy; -j 2 is then measured against it too.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
REGIONS = ("small counts", "Nm ~ b", "b >> Nm")


def make_requests(region, n, rng):
    if region == "small counts":
        return rng.integers(0, 21, n), rng.uniform(0.0, 10.0, n)
    b = np.exp(rng.uniform(np.log(1e3), np.log(1e5), n))
    if region == "Nm ~ b":
        return rng.poisson(b), b
    return rng.integers(0, 21, n), b


def timed(command, output):
    """CPU seconds (user + system) and real seconds of one run."""
    start = time.perf_counter()
    with open(output, "wb") as out:
        process = subprocess.Popen(command, stdout=out)
        _, status, usage = os.wait4(process.pid, 0)
    real = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)}: status {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime, real


def pair_rate(command, outputs, cores):
    """Runs per second of two copies of `command` at once, one pinned to each
    of `cores`: the sum of each copy's 1 / real time."""
    start = time.perf_counter()
    processes = {}
    for output, core in zip(outputs, cores):
        with open(output, "wb") as out:
            process = subprocess.Popen(command, stdout=out,
                                       preexec_fn=lambda core=core: os.sched_setaffinity(0, {core}))
        processes[process.pid] = command
    rate = 0.0
    while processes:
        pid, status = os.wait()
        real = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{' '.join(processes[pid])}: status {os.waitstatus_to_exitcode(status)}")
        del processes[pid]
        rate += 1.0 / real
    return rate


def best(runs, repeats, pair=None):
    """Each (command, output) run REPEATS times, the rounds interleaved so that
    a slow spell of a shared machine falls on every command alike; for each,
    its least CPU and real times.  With `pair` (command, outputs, cores), also
    the highest pair_rate of it over the rounds, else None."""
    times = [[] for _ in runs]
    rates = []
    for _ in range(repeats):
        for i, (command, output) in enumerate(runs):
            times[i].append(timed(command, output))
        if pair:
            rates.append(pair_rate(*pair))
    return [(min(cpu for cpu, _ in t), min(real for _, real in t)) for t in times], (
        max(rates) if rates else None)


def largest_difference(ours, theirs, rows=10**4):
    a = np.loadtxt(ours, delimiter=",", skiprows=1, max_rows=rows, usecols=(2, 3, 4))
    b = np.loadtxt(theirs, delimiter=",", skiprows=1, max_rows=rows, usecols=(2, 3, 4))
    finite = np.isfinite(b) & (b > 0)
    if not finite.any():
        return None, 0
    return float(np.max(np.abs(a[finite] / b[finite] - 1))), int(finite.sum())


def main():
    binary = sys.argv[1]
    n = int(float(sys.argv[2])) if len(sys.argv) > 2 else 10**6
    repeats = int(os.environ.get("REPEATS", "2"))
    rng = np.random.default_rng(16)
    print(f"{n} requests per region, 3 levels, best of {repeats} runs; "
          f"{os.cpu_count()} cores, {len(os.sched_getaffinity(0))} usable")
    usable = sorted(os.sched_getaffinity(0))
    cores = usable[:2] if len(usable) >= 2 else None
    print(f"{'region':14} {'scipy cpu':>9} {'-j1 cpu':>8} {'-j2 cpu':>8} {'scipy/-j1':>9} "
          f"{'scipy real':>10} {'-j1 real':>8} {'-j2 real':>8} {'-j1/-j2':>7} {'2 x -j1':>7}"
          "  largest difference")
    with tempfile.TemporaryDirectory() as scratch:
        for region in REGIONS:
            Nm, b = make_requests(region, n, rng)
            requests = os.path.join(scratch, "requests.csv")
            np.savetxt(requests, np.column_stack([Nm, b]), fmt=["%d", "%.17g"], delimiter=",",
                       header="Nm,b", comments="")
            theirs = os.path.join(scratch, "scipy.csv")
            ours = os.path.join(scratch, "ours.csv")
            command = [binary, "-f", "csv", "--wide", "-i", requests]
            pair = (command + ["-j", "1"], [ours + ".a", ours + ".b"], cores) if cores else None
            times, pair_best = best(
                [([sys.executable, os.path.join(HERE, "scipy_limits.py"), requests, theirs], theirs),
                 (command + ["-j", "1"], ours), (command + ["-j", "2"], ours)], repeats, pair)
            (scipy_cpu, scipy_real), (one_cpu, one_real), (two_cpu, two_real) = times
            ceiling = f"{pair_best * one_real:7.2f}" if pair_best else f"{'-':>7}"
            difference, compared = largest_difference(ours, theirs)
            shown = f"{difference:.1e} over {compared} limits" if compared else "scipy: none finite"
            print(f"{region:14} {scipy_cpu:9.2f} {one_cpu:8.2f} {two_cpu:8.2f} "
                  f"{scipy_cpu / one_cpu:9.2f} {scipy_real:10.2f} {one_real:8.2f} "
                  f"{two_real:8.2f} {one_real / two_real:7.2f} {ceiling}  {shown}")


if __name__ == "__main__":
    main()
