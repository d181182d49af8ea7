"""The README's Python sessions run as written and print what they show."""
import doctest
import os
import re

import matplotlib

matplotlib.use("Agg")

README = os.path.join(os.environ["EFFECT_LIMIT_SOURCE_DIR"], "README.md")


def test_the_readme_sessions_print_what_they_show(tmp_path, monkeypatch):
    with open(README, encoding="utf-8") as readme:
        blocks = re.findall(r"```pycon\n(.*?)```\n", readme.read(), re.S)
    # The pandas round trip through the command line, and the module's session.
    assert len(blocks) == 2
    monkeypatch.chdir(tmp_path)  # the sessions write files
    binary = os.path.dirname(os.environ["EFFECT_LIMIT_BINARY"])
    monkeypatch.setenv("PATH", binary + os.pathsep + os.environ["PATH"])
    for number, block in enumerate(blocks):
        session = doctest.DocTestParser().get_doctest(block, {}, f"README {number}", README, 0)
        runner = doctest.DocTestRunner(optionflags=doctest.REPORT_NDIFF)
        runner.run(session)
        assert runner.summarize(verbose=False).failed == 0
    assert (tmp_path / "posterior.png").stat().st_size > 0
    assert (tmp_path / "expected.png").stat().st_size > 0
