"""Installing the Python package: `cmake --install` into a prefix puts it
where the interpreter finds it for that prefix, and a fresh virtual
environment with the system's site packages imports it and answers."""
import os
import subprocess
import sys
import tempfile

import pytest

BUILD_DIR = os.environ["EFFECT_LIMIT_BUILD_DIR"]
CMAKE = os.environ["EFFECT_LIMIT_CMAKE"]
PYTHON = os.environ["EFFECT_LIMIT_PYTHON"]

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
        ["__init__.py", "__init__.pyi", "_arguments.py", "_core.pyi", "analysis.py", "analysis.pyi",
         "plot.py", "posterior.py", "py.typed"]
    environment = clean_environment()
    environment["PYTHONPATH"] = site[0]
    answer = run(PYTHON, scratch, environment)
    assert answer.returncode == 0, answer.stderr
    assert answer.stdout.splitlines()[1:] == ["8.275782200593753", "(2, 2)"]
