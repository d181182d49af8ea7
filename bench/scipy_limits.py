"""The peer the command line is measured against: SciPy's closed form over
numpy arrays, as a numpy user would answer a file of requests.

    python3 bench/scipy_limits.py REQUESTS.csv LIMITS.csv

REQUESTS.csv has the header "Nm,b"; LIMITS.csv gets one line per request,
"Nm,b,limit_68.27%,limit_90%,limit_95.45%", written by numpy.  The limit at
level cl is gammainccinv(Nm + 1, (1 - cl) * gammaincc(Nm + 1, b)) - b,
vectorised; where gammaincc(Nm + 1, b) underflows (b >> Nm) it is inf or NaN.
"""
import sys

import numpy as np
from scipy.special import gammaincc, gammainccinv

LEVELS = (0.6827, 0.90, 0.9545)


def main(source, target):
    data = np.loadtxt(source, delimiter=",", skiprows=1, ndmin=2)
    Nm, b = data[:, 0], data[:, 1]
    with np.errstate(all="ignore"):
        tail = gammaincc(Nm + 1, b)
        limits = [gammainccinv(Nm + 1, (1 - cl) * tail) - b for cl in LEVELS]
    header = "Nm,b," + ",".join(f"limit_{100 * cl:g}%" for cl in LEVELS)
    np.savetxt(target, np.column_stack([Nm, b] + limits), fmt=["%d"] + ["%.17g"] * 4,
               delimiter=",", header=header, comments="")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
