"""CITATION.cff is read as it lies, so it cannot take the version from the
build: it must say the version of project() in CMakeLists.txt, the one the
program, the library, pkg-config, CMake and Python report."""
import os
import re

SOURCE_DIR = os.environ["EFFECT_LIMIT_SOURCE_DIR"]


def read(name):
    with open(os.path.join(SOURCE_DIR, name), encoding="utf-8") as f:
        return f.read()


def test_the_citation_gives_the_version_of_the_project():
    project = re.findall(r"^project\(effect-limit\s+VERSION\s+([0-9.]+)\b", read("CMakeLists.txt"),
                         re.MULTILINE)
    cited = re.findall(r"^version:\s*\"?([^\"\s]+)\"?\s*$", read("CITATION.cff"), re.MULTILINE)
    assert len(project) == 1 and len(cited) == 1, (project, cited)
    assert cited == project
