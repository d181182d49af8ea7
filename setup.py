"""The build behind `pip install .` and `pip wheel .` (pyproject.toml holds
the rest of the package's description).

CMake builds, for the interpreter that runs this build, the two things the
package needs and nothing else (no test, no benchmark): the module's core
effect_limit/_core*.so and the effect-limit program, which the package
carries as effect_limit/bin/effect-limit for `python -m effect_limit`.  The
Python files come from src/python/effect_limit.  The version is the one in
project() of CMakeLists.txt, as for the program, the library and pkg-config.

The environment may set CMAKE_CXX_COMPILER_LAUNCHER (ccache, say) for the
compiler, CMAKE_BUILD_PARALLEL_LEVEL for the number of jobs (default: the
number of processors), EFFECT_LIMIT_CMAKE_ARGS for further arguments of
CMake's configure step, and EFFECT_LIMIT_CMAKE_BUILD_DIR for CMake's build
directory (default: build_temp/cmake of setuptools, under build/).
"""
import os
import re
import shlex
import shutil
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE_DIR = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.findall(r"^project\(effect-limit\s+VERSION\s+([0-9.]+)\b", f.read(),
                           re.MULTILINE)
    if len(found) != 1:
        raise RuntimeError("effect-limit: CMakeLists.txt must give the version once, in project()")
    return found[0]


class cmake_build(build_ext):
    """Builds the package's compiled parts with CMake in build_temp/cmake and
    puts them where the wheel (or an in-place build) takes them."""

    def run(self):
        cmake = shutil.which("cmake")
        if cmake is None:
            raise RuntimeError("effect-limit: building the package needs CMake 3.20 or later")
        build_dir = os.path.abspath(os.environ.get("EFFECT_LIMIT_CMAKE_BUILD_DIR")
                                    or os.path.join(self.build_temp, "cmake"))
        configure = [cmake, "-S", SOURCE_DIR, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                     "-DBUILD_TESTING=OFF", "-DEFFECT_LIMIT_BENCH=OFF",
                     "-DEFFECT_LIMIT_PYTHON_REQUIRED=ON", "-DPython3_EXECUTABLE=" + sys.executable]
        # A build directory keeps the generator it was made with.
        fresh = not os.path.exists(os.path.join(build_dir, "CMakeCache.txt"))
        if fresh and "CMAKE_GENERATOR" not in os.environ and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        launcher = os.environ.get("CMAKE_CXX_COMPILER_LAUNCHER")
        if launcher:
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=" + launcher)
        configure += shlex.split(os.environ.get("EFFECT_LIMIT_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        self.spawn(configure)
        self.spawn([cmake, "--build", build_dir, "--target", "effect-limit-python", "effect-limit",
                    "-j", jobs])

        built = os.path.join(build_dir, "python", "effect_limit")
        core = "_core" + sysconfig.get_config_var("EXT_SUFFIX")
        if not os.path.exists(os.path.join(built, core)):
            raise RuntimeError("effect-limit: CMake built no %s for %s" % (core, sys.executable))
        package = os.path.dirname(self.get_ext_fullpath("effect_limit._core"))
        self.mkpath(os.path.join(package, "bin"))
        self.copy_file(os.path.join(built, core), self.get_ext_fullpath("effect_limit._core"))
        self.copy_file(os.path.join(built, "bin", "effect-limit"),
                       os.path.join(package, "bin", "effect-limit"))

    def get_outputs(self):
        package = os.path.dirname(self.get_ext_fullpath("effect_limit._core"))
        return super().get_outputs() + [os.path.join(package, "bin", "effect-limit")]


setup(
    version=project_version(),
    # No sources: cmake_build makes it.  Its presence makes the wheel one for
    # this interpreter and platform.
    ext_modules=[Extension("effect_limit._core", sources=[])],
    cmdclass={"build_ext": cmake_build},
)
