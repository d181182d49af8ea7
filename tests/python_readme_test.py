"""The README's Python session runs as written and prints what it shows."""
import doctest
import os
import re

import matplotlib

matplotlib.use("Agg")

README = os.path.join(os.environ["EFFECT_LIMIT_SOURCE_DIR"], "README.md")


def test_the_readme_session_prints_what_it_shows(tmp_path, monkeypatch):
    with open(README, encoding="utf-8") as readme:
        blocks = re.findall(r"```pycon\n(.*?)```\n", readme.read(), re.S)
    assert len(blocks) == 1
    monkeypatch.chdir(tmp_path)  # the session saves figures
    session = doctest.DocTestParser().get_doctest(blocks[0], {}, "README", README, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.REPORT_NDIFF)
    runner.run(session)
    assert runner.summarize(verbose=False).failed == 0
    assert (tmp_path / "posterior.png").stat().st_size > 0
    assert (tmp_path / "expected.png").stat().st_size > 0
