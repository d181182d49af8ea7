"""The README's command-line sessions run as written and print what they show.

Each ```console block is a session in a scratch directory: a line "$ COMMAND"
runs COMMAND with /bin/sh, the built effect-limit first on PATH, its standard
output and error together; the lines up to the next "$ " are what it prints.
"""
import os
import re
import subprocess

README = os.path.join(os.environ["EFFECT_LIMIT_SOURCE_DIR"], "README.md")
BINARY = os.environ["EFFECT_LIMIT_BINARY"]


def sessions():
    with open(README, encoding="utf-8") as readme:
        return re.findall(r"```console\n(.*?)```\n", readme.read(), re.S)


def steps(session):
    """(command, what it prints) for each "$ " line of a session."""
    found = []
    for line in session.splitlines(keepends=True):
        if line.startswith("$ "):
            found.append([line[2:].rstrip("\n"), ""])
        else:
            found[-1][1] += line
    return found


def test_the_readme_sessions_print_what_they_show(tmp_path):
    assert len(sessions()) >= 2
    environment = dict(os.environ, PATH=os.path.dirname(BINARY) + os.pathsep + os.environ["PATH"])
    for session in sessions():
        status = 0
        for command, shown in steps(session):
            # Messages go where the output goes, unless the command sends the
            # output elsewhere; "echo $?" reads the status of the command before.
            script = f"exec 2>&1; (exit {status}); {command}"
            run = subprocess.run(["/bin/sh", "-c", script], cwd=tmp_path,
                                 env=environment, capture_output=True, text=True)
            status = run.returncode
            assert run.stdout == shown, command
