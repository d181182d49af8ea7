"""The README's command-line sessions run as written and print what they show.

Each ```console block is a session in a scratch directory that stands for the
source tree after a build: `build` there is the build tree, `python3` the
interpreter the module is built for.  A line "$ COMMAND" runs COMMAND with
/bin/sh, the built effect-limit first on PATH (the README's examples assume it
installed or on PATH), its standard output and error together; the lines up
to the next "$ " are what it prints.  Every relative link of the documents
names a file that exists, and a heading of it.
"""
import os
import re
import subprocess
import sys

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
    (tmp_path / "build").symlink_to(os.environ["EFFECT_LIMIT_BUILD_DIR"])
    interpreter = tmp_path / "interpreter"
    interpreter.mkdir()
    (interpreter / "python3").symlink_to(sys.executable)
    path = os.pathsep.join([os.path.dirname(BINARY), str(interpreter), os.environ["PATH"]])
    environment = dict(os.environ, PATH=path)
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


def anchors(path):
    """The anchors of a Markdown file's headings, as GitHub makes them: lower
    case, punctuation dropped, blanks made '-', a repeated one numbered."""
    found, seen, fenced = set(), {}, False
    with open(path, encoding="utf-8") as text:
        for line in text:
            if line.startswith("```"):
                fenced = not fenced
            elif not fenced and re.match(r"#+ ", line):
                slug = re.sub(r"[^\w\- ]", "", line.lstrip("#").strip().lower()).replace(" ", "-")
                found.add(slug if slug not in seen else f"{slug}-{seen[slug]}")
                seen[slug] = seen.get(slug, 0) + 1
    return found


def test_every_relative_link_of_the_documents_resolves():
    source = os.environ["EFFECT_LIMIT_SOURCE_DIR"]
    checked = 0
    for document in ("README.md", "CONTRIBUTING.md", "doc/method.md"):
        path = os.path.join(source, document)
        with open(path, encoding="utf-8") as text:
            links = re.findall(r"\]\(([^)\s]+)\)", text.read())
        for link in links:
            if re.match(r"[a-z]+:", link):
                continue
            target, _, anchor = link.partition("#")
            target = os.path.normpath(os.path.join(os.path.dirname(path), target)) if target else path
            assert os.path.exists(target), f"{document}: {link}"
            if anchor:
                assert anchor in anchors(target), f"{document}: {link}"
            checked += 1
    assert checked >= 20
