"""Installing the Python package: `cmake --install` into a prefix puts it
where the interpreter finds it for that prefix, and a fresh virtual
environment with the system's site packages imports it and answers.
`python -m effect_limit` runs the program the package carries: the same
bytes, on both streams, and the same status as the built program."""
import os
import subprocess
import sys
import tempfile

import pytest

BUILD_DIR = os.environ["EFFECT_LIMIT_BUILD_DIR"]
CMAKE = os.environ["EFFECT_LIMIT_CMAKE"]
PYTHON = os.environ["EFFECT_LIMIT_PYTHON"]
BINARY = os.environ["EFFECT_LIMIT_BINARY"]

# Command lines with their standard input: the dialogue (no argument),
# answers, a format, requests read from the input, a refused option, the
# version, and a request refused in a row.
COMMAND_LINES = [
    ([], b"5 1\n"),
    (["5", "1"], b""),
    (["-f", "json", "-c", "90%", "5", "1", "0", "0"], b""),
    (["-f", "csv", "-i", "-"], b"5 1\n3 0.5\n"),
    (["--bogus"], b""),
    (["--version"], b""),
    (["-1", "1"], b""),
]

# 5 events over a background of 1 at 90 %, as `effect-limit -f csv -c 90% 5 1` writes it.
PROGRAM = ("import effect_limit, numpy; "
           "print(effect_limit.__file__); "
           "print(repr(effect_limit.upper_limit(5, 1.0, 0.9))); "
           "print(effect_limit.upper_limit(numpy.array([[5], [5]]), [1.0, 1.0], 0.9).shape)")


def clean_environment():
    """The environment without any path that would find the build tree."""
    environment = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    environment["PYTHONNOUSERSITE"] = "1"
    return environment


def same_as_the_program(command, environment, cwd):
    """Asserts that command + each of COMMAND_LINES gives the built program's
    status and bytes."""
    for arguments, given in COMMAND_LINES:
        expected = subprocess.run([BINARY] + arguments, input=given, capture_output=True)
        got = subprocess.run(command + arguments, input=given, capture_output=True,
                             env=environment, cwd=cwd)
        assert (got.returncode, got.stdout, got.stderr) == \
            (expected.returncode, expected.stdout, expected.stderr), arguments


def status_on_a_closed_pipe(command, environment):
    """The status of command -i - when its reader goes away early: many
    requests, a few bytes read, the pipe closed."""
    with tempfile.TemporaryFile() as requests:
        requests.write(b"5 1\n" * 100000)
        requests.seek(0)
        process = subprocess.Popen(command + ["-i", "-"], stdin=requests, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, env=environment)
        process.stdout.read(10)
        process.stdout.close()
        return process.wait()


def install(prefix):
    done = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr


def run(python, cwd, environment):
    return subprocess.run([python, "-c", PROGRAM], capture_output=True, text=True, cwd=cwd,
                          env=environment)


@pytest.fixture
def scratch():
    with tempfile.TemporaryDirectory(prefix="effect-limit-python-") as path:
        yield path


def test_a_fresh_virtual_environment_imports_the_installed_module(scratch):
    venv = os.path.join(scratch, "venv")
    made = subprocess.run([PYTHON, "-m", "venv", "--system-site-packages", "--without-pip", venv],
                          capture_output=True, text=True, env=clean_environment())
    assert made.returncode == 0, made.stderr
    install(venv)
    python = os.path.join(venv, "bin", "python")
    answer = run(python, scratch, clean_environment())
    assert answer.returncode == 0, answer.stderr
    module_file, limit, shape = answer.stdout.splitlines()
    assert module_file.startswith(os.path.join(venv, "lib")), module_file
    assert module_file.endswith(os.path.join("site-packages", "effect_limit", "__init__.py"))
    assert limit == "8.275782200593753"
    assert shape == "(2, 2)"
    same_as_the_program([python, "-m", "effect_limit"], clean_environment(), scratch)


def test_a_prefix_is_found_through_its_site_directory(scratch):
    prefix = os.path.join(scratch, "prefix")
    install(prefix)
    version = "python%d.%d" % sys.version_info[:2]
    candidates = [os.path.join(prefix, "lib", version, d) for d in ("dist-packages", "site-packages")]
    site = [c for c in candidates if os.path.isdir(os.path.join(c, "effect_limit"))]
    assert len(site) == 1, candidates
    installed = sorted(os.listdir(os.path.join(site[0], "effect_limit")))
    assert "__pycache__" not in installed
    assert [f for f in installed if not f.startswith("_core.cpython")] == \
        ["__init__.py", "__init__.pyi", "__main__.py", "_arguments.py", "_core.pyi",
         "_uncertain_density.py", "analysis.py",
         "analysis.pyi", "bin", "plot.py", "posterior.py", "py.typed"]
    program = os.path.join(site[0], "effect_limit", "bin", "effect-limit")
    assert os.listdir(os.path.dirname(program)) == ["effect-limit"]
    assert os.access(program, os.X_OK)
    environment = clean_environment()
    environment["PYTHONPATH"] = site[0]
    answer = run(PYTHON, scratch, environment)
    assert answer.returncode == 0, answer.stderr
    assert answer.stdout.splitlines()[1:] == ["8.275782200593753", "(2, 2)"]


def test_python_m_effect_limit_in_the_build_tree_is_the_program(scratch):
    environment = clean_environment()
    environment["PYTHONPATH"] = os.path.join(BUILD_DIR, "python")
    same_as_the_program([PYTHON, "-m", "effect_limit"], environment, scratch)


def test_python_m_effect_limit_ends_on_a_closed_pipe_as_the_program_does():
    # The interpreter ignores SIGPIPE; the program it becomes must not.
    environment = clean_environment()
    environment["PYTHONPATH"] = os.path.join(BUILD_DIR, "python")
    expected = status_on_a_closed_pipe([BINARY], environment)
    assert status_on_a_closed_pipe([PYTHON, "-m", "effect_limit"], environment) == expected
