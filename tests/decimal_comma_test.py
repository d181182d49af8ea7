"""--decimal-comma writes csv that spreadsheets in decimal-comma locales open
as numbers: ';' between fields, ',' as the decimal mark.  pandas reads it
(sep=';', decimal=',') as the numbers of the plain csv, and effect-limit
reads it back as the requests it answered, to the same limits.
"""
import io
import os
import subprocess

import pandas as pd

BINARY = os.environ["EFFECT_LIMIT_BINARY"]

# An ID to carry, a field with the separator in it, a decimal b, a b in
# exponent form, and a request refused (its message has a comma).
REQUESTS = ('ID,note,Nm,b\n'
            'A-1,"x;y",5,1.25\n'
            'A-2,plain,0,2e-05\n'
            'A-3,,3,"-0,5"\n'
            'A-4,,12,3.5\n')


def run(*arguments, input_path):
    done = subprocess.run([BINARY, *arguments, "-i", input_path], capture_output=True, text=True)
    assert done.returncode == 1, done.stderr  # A-3 is refused
    return done.stdout


def test_decimal_comma_csv_holds_the_plain_csv_numbers(tmp_path):
    requests = tmp_path / "runs.csv"
    requests.write_text(REQUESTS)
    plain = run("-f", "csv", "--wide", "-c", "90%,95%", input_path=str(requests))
    comma = run("--decimal-comma", "--wide", "-c", "90%,95%", input_path=str(requests))
    assert comma.splitlines()[0] == "ID;note;Nm;b;limit_90%;limit_95%;error"
    assert comma.splitlines()[1].startswith('A-1;"x;y";5;1,25;')
    assert "." not in "".join(line.split(";error")[0] for line in comma.splitlines()[1:]
                              if not line.startswith("A-3"))
    expected = pd.read_csv(io.StringIO(plain))
    got = pd.read_csv(io.StringIO(comma), sep=";", decimal=",")
    for column in ["Nm", "b", "limit_90%", "limit_95%"]:
        assert got[column].dtype.kind in "if", column
    pd.testing.assert_frame_equal(got, expected)


def test_decimal_comma_csv_is_read_back_to_the_same_limits(tmp_path):
    requests = tmp_path / "runs.csv"
    requests.write_text(REQUESTS)
    plain = pd.read_csv(io.StringIO(run("-f", "csv", "--wide", "-c", "90%,95%",
                                        input_path=str(requests))))
    comma = tmp_path / "limits.csv"
    comma.write_text(run("--decimal-comma", "--wide", "-c", "90%,95%", input_path=str(requests)))
    # The table's own columns (Nm, b and the levels) do not clash with the
    # csv's result columns, which it carries; 17 digits give every double back.
    table = run("--digits", "17", "-c", "90%,95%", input_path=str(comma)).splitlines()
    assert table[0].split()[-4:] == ["Nm", "b", "90%", "95%"]
    rows = table[1:]
    assert len(rows) == len(plain)
    for row, (_, want) in zip(rows, plain.iterrows()):
        if want["ID"] == "A-3":
            assert row.startswith("A-3 ") and row.endswith("  3            b is empty"), row
            continue
        Nm, b, limit_90, limit_95 = row.split()[-4:]
        assert (int(Nm), float(b)) == (want["Nm"], want["b"])
        assert (float(limit_90), float(limit_95)) == (want["limit_90%"], want["limit_95%"])
