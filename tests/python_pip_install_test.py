"""`pip install --no-build-isolation --no-index .` into a fresh virtual
environment with the system's site packages, offline: the package is
installed with its metadata, imports and answers, and `python -m
effect_limit` and the `effect-limit` script are the program, byte for byte.

pip builds the compiled parts a second time (setup.py).  Its CMake build
lies beside this build directory, BUILD-pip, and is kept: the same compiler,
flags and launcher as this build, and the same paths relative to the build
directory, so that a compiler cache (ccache) serves it from this build's
objects, and a later run only relinks."""
import os
import re
import subprocess
import sys
import tempfile

import pytest

SOURCE_DIR = os.environ["EFFECT_LIMIT_SOURCE_DIR"]
BUILD_DIR = os.environ["EFFECT_LIMIT_BUILD_DIR"]
PYTHON = os.environ["EFFECT_LIMIT_PYTHON"]
BINARY = os.environ["EFFECT_LIMIT_BINARY"]

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from python_install_test import clean_environment, same_as_the_program  # noqa: E402


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"^project\(effect-limit\s+VERSION\s+([0-9.]+)\b", f.read(),
                         re.MULTILINE).group(1)


def build_settings():
    """This build's CMake cache: its compiler, launcher and warning setting."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        return dict(re.findall(r"^([A-Za-z_0-9]+):[A-Z]+=(.*)$", f.read(), re.MULTILINE))


def pip_environment(scratch):
    environment = clean_environment()
    environment.update(PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
                       PIP_NO_INPUT="1")
    # setuptools' own files (its build tree and the package's metadata) in
    # the scratch directory, not in the source tree.
    config = os.path.join(scratch, "setuptools.cfg")
    with open(config, "w", encoding="utf-8") as f:
        f.write("[build]\nbuild_base = %s\n[egg_info]\negg_base = %s\n"
                % (os.path.join(scratch, "setuptools"), scratch))
    environment["DIST_EXTRA_CONFIG"] = config
    environment["EFFECT_LIMIT_CMAKE_BUILD_DIR"] = os.path.normpath(BUILD_DIR) + "-pip"
    cache = build_settings()
    launcher = cache.get("CMAKE_CXX_COMPILER_LAUNCHER")
    if launcher and "CMAKE_CXX_COMPILER_LAUNCHER" not in environment:
        environment["CMAKE_CXX_COMPILER_LAUNCHER"] = launcher
    environment["EFFECT_LIMIT_CMAKE_ARGS"] = " ".join(
        "-D%s=%s" % (name, cache[name]) for name in ("CMAKE_CXX_COMPILER", "EFFECT_LIMIT_WERROR")
        if cache.get(name))
    return environment


@pytest.fixture(scope="module")
def venv():
    """A fresh virtual environment into which pip installed the package."""
    with tempfile.TemporaryDirectory(prefix="effect-limit-pip-") as scratch:
        venv = os.path.join(scratch, "venv")
        # pip itself comes from the system's site packages.
        made = subprocess.run(
            [PYTHON, "-m", "venv", "--system-site-packages", "--without-pip", venv],
            capture_output=True, text=True, env=clean_environment())
        assert made.returncode == 0, made.stderr
        python = os.path.join(venv, "bin", "python")
        installed = subprocess.run(
            [python, "-m", "pip", "install", "--no-build-isolation", "--no-index", SOURCE_DIR],
            capture_output=True, text=True, env=pip_environment(scratch), cwd=scratch)
        assert installed.returncode == 0, installed.stdout + installed.stderr
        yield venv


def site_packages(venv):
    return os.path.join(venv, "lib", "python%d.%d" % sys.version_info[:2], "site-packages")


def test_pip_knows_the_installed_package_and_its_version(venv):
    shown = subprocess.run(
        [os.path.join(venv, "bin", "python"), "-m", "pip", "show", "-f", "effect-limit"],
        capture_output=True, text=True, env=clean_environment())
    assert shown.returncode == 0, shown.stderr
    fields = dict(re.findall(r"^([A-Za-z-]+): ?(.*)$", shown.stdout, re.MULTILINE))
    assert fields["Name"] == "effect-limit"
    assert fields["Version"] == project_version()
    assert fields["License"] == "MIT"
    assert fields["Location"] == site_packages(venv)
    files = shown.stdout.split("Files:", 1)[1].split()
    assert "effect_limit/bin/effect-limit" in files
    assert "effect_limit/__main__.py" in files
    assert "effect_limit-%s.dist-info/LICENSE" % project_version() in files


def test_the_installed_module_answers_outside_the_source_tree(venv):
    program = ("import effect_limit; print(effect_limit.__file__); "
               "print(effect_limit.__version__); "
               "print(repr(effect_limit.upper_limit(5, 1.0, 0.9)))")
    with tempfile.TemporaryDirectory() as elsewhere:
        answer = subprocess.run([os.path.join(venv, "bin", "python"), "-c", program],
                                capture_output=True, text=True, env=clean_environment(),
                                cwd=elsewhere)
    assert answer.returncode == 0, answer.stderr
    module_file, version, limit = answer.stdout.splitlines()
    assert module_file == os.path.join(site_packages(venv), "effect_limit", "__init__.py")
    assert version == project_version()
    # 5 events over a background of 1 at 90 %, as `effect-limit -f csv -c 90% 5 1` writes it.
    assert limit == "8.275782200593753"


def test_python_m_effect_limit_and_the_script_are_the_program(venv):
    with tempfile.TemporaryDirectory() as elsewhere:
        same_as_the_program([os.path.join(venv, "bin", "python"), "-m", "effect_limit"],
                            clean_environment(), elsewhere)
        same_as_the_program([os.path.join(venv, "bin", "effect-limit")], clean_environment(),
                            elsewhere)
