"""`python -m effect_limit ARGS...`: the effect-limit command line.

The package carries the program itself, bin/effect-limit beside this file,
and this process becomes that program (exec), so that its output, its input,
its terminal and its exit status are the program's own, byte for byte.
"""
import os
import signal
import sys


def program():
    """The effect-limit program that came with this package."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "bin", "effect-limit")


def main(argv=None):
    """Runs the program with argv (default: this process's arguments); returns
    only when it cannot be started."""
    arguments = sys.argv[1:] if argv is None else list(argv)
    path = program()
    # The interpreter ignores these signals, and an ignored signal stays
    # ignored across exec: the program gets the defaults, as from a shell
    # (a closed pipe ends it as it ends any command).
    for name in ("SIGPIPE", "SIGXFSZ"):
        if hasattr(signal, name):
            signal.signal(getattr(signal, name), signal.SIG_DFL)
    sys.stdout.flush()
    sys.stderr.flush()
    try:
        os.execv(path, [path] + arguments)
    except OSError as error:
        sys.stderr.write("effect_limit: cannot run the package's effect-limit program %s: %s\n"
                         % (path, error.strerror))
    # The shells' statuses for a command that is missing or cannot be run.
    return 127 if not os.path.exists(path) else 126


if __name__ == "__main__":
    sys.exit(main())
