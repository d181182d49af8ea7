"""Random request files through the built program, against a small reader of
the README's input grammar written here from the README alone.

Each file is of one dialect (blanks, comma, semicolon with decimal commas,
tab), with or without a header naming Nm and b in any order and case (and
then maybe an ID column), with byte-order marks, CR LF line ends, blank
lines, comments, quoted fields and values of every spelling, good and bad,
rows of empty fields, empty fields at a line's ends, and text after a
closing quote, which must cost its own request and no other.
For every request line the reference says whether it is answered or refused
and which Nm and b it holds; the program's csv (--wide, a row per request,
which keeps its place) and its messages must say the same.
"""
import csv
import io
import os
import random
import re
import subprocess
from decimal import Decimal

import pytest

BINARY = os.environ["EFFECT_LIMIT_BINARY"]
MAX_NM = 2147483647
NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\Z")
SEPARATORS = {"comma": ",", "semicolon": ";", "tab": "\t"}


# ---- the reference reader, from the README's grammar ----------------------

def read_value(text, name, decimal_comma):
    """The value of an Nm or b field, or None when it is refused."""
    text = text.strip(" \t")
    if decimal_comma and "," in text and "." not in text:
        text = text.replace(",", ".")
    if not NUMBER.match(text):
        return None
    exact = Decimal(text)
    if exact < 0:
        return None
    if name == "Nm":
        if exact != exact.to_integral_value() or exact > MAX_NM:
            return None
        return int(exact)
    value = float(text)
    if value == float("inf") or (value == 0.0 and exact != 0):
        return None
    return value


def cut_delimited(line, separator):
    """A record without line breaks inside quotes, by RFC 4180; None when a
    closing quote is followed by anything but blanks and the delimiter."""
    blanks = " \t" if separator != "\t" else " "
    fields, field, quoted, was_quoted = [], "", False, False
    i = 0
    while i < len(line):
        c = line[i]
        if quoted:
            if c == '"' and line[i + 1:i + 2] == '"':
                field += '"'
                i += 1
            elif c == '"':
                quoted = False
                rest = line[i + 1:].lstrip(blanks)
                if rest and not rest.startswith(separator):
                    return None
            else:
                field += c
        elif c == '"' and field.strip(" \t" if separator != "\t" else " ") == "":
            quoted, was_quoted, field = True, True, ""
        elif c == separator:
            fields.append(field if was_quoted else field.strip(" \t" if separator != "\t" else " "))
            field, was_quoted = "", False
        elif not (was_quoted and c in " \t"):
            field += c
        i += 1
    fields.append(field if was_quoted else field.strip(" \t" if separator != "\t" else " "))
    return fields


def cut_blanks(line):
    """Fields separated by blanks or tabs, or by one comma with blanks around it."""
    parts = re.split(r"[ \t]*,[ \t]*|[ \t]+", line.strip(" \t"))
    if any(part == "" for part in parts) or line.strip(" \t").startswith(","):
        return None
    return parts


def reference(lines, dialect, carried):
    """(line number, Nm, b) per request line, Nm and b None where refused;
    or "usage" for a header without Nm or b.  `carried`: whether the file
    has columns of its own, where '#' is text."""
    separator = SEPARATORS.get(dialect)
    header = None
    positions, count = (0, 1), 2
    found = []
    # In a tab-separated file only spaces are blanks: a tab is a delimiter.
    blanks = " " if dialect == "tab" else " \t"
    for number, line in enumerate(lines, 1):
        content = line.split(" #")[0] if not carried else line
        if content.strip(blanks) == "" or content.lstrip(" \t").startswith("#"):
            continue
        if not found and (header is None or not header.get("read")):
            # The first line is a header when a field begins with a letter
            # and is no spelling of a number; it must name Nm and b.
            fields = (cut_delimited(content, separator) if separator else cut_blanks(content)) or []
            names = [field.lower() for field in fields]
            if any(re.match(r"[a-z_]", name) and name not in ("inf", "infinity", "nan")
                   for name in names):
                if "nm" not in names or "b" not in names:
                    return "usage"
                header = {"read": True}
                positions, count = (names.index("nm"), names.index("b")), len(fields)
                continue
            header = {"read": True}
        holds = separator is not None and separator in content
        fields = cut_delimited(content, separator) if holds else cut_blanks(content)
        if fields is None or len(fields) != count:
            found.append((number, None, None))
            continue
        decimal_comma = dialect == "semicolon"
        Nm = read_value(fields[positions[0]], "Nm", decimal_comma)
        b = read_value(fields[positions[1]], "b", decimal_comma)
        found.append((number, Nm, b))
    return found


# ---- random files ----------------------------------------------------------

GOOD_NM = ["0", "5", "12", "1e3", "5.0", "+7", "-0", "2147483647", "3E1", "000042"]
BAD_NM = ["-1", "5.5", "2147483648", "abc", "inf", "nan", "0x10", "1e10", "5.0000000000000001",
          "-.5", "1..2"]
GOOD_B = ["0", "1", "1.5", ".5", "5.", "2e-3", "1E2", "+3.25", "-0", "123456.789", "0.001"]
BAD_B = ["-1", "-1e3", "x", "inf", "-inf", "nan", "1e400", "1e-400", "0x1p3", "1.2.3", "e5"]


def value(rng, good, bad):
    return rng.choice(good) if rng.random() < 0.8 else rng.choice(bad)


def make_file(rng):
    dialect = rng.choice(["blanks", "comma", "semicolon", "tab"])
    separator = SEPARATORS.get(dialect)
    header = None
    lines = []
    if dialect != "blanks" or rng.random() < 0.3:
        order = rng.choice([("Nm", "b"), ("b", "Nm")])
        names = [rng.choice([name, name.upper(), name.lower()]) for name in order]
        carried = []
        if separator and rng.random() < 0.4:
            names.insert(rng.randrange(3), "ID")
            carried = ["ID"]
        header = {"names": names, "carried": carried}
        lines.append((separator or " ").join(names))
    for i in range(rng.randrange(1, 25)):
        if rng.random() < 0.1:
            lines.append(rng.choice(["", "  ", "# a comment"]) if not header or
                         not header["carried"] else "")
            continue
        Nm, b = value(rng, GOOD_NM, BAD_NM), value(rng, GOOD_B, BAD_B)
        if dialect == "semicolon" and "." in b and rng.random() < 0.7:
            b = b.replace(".", ",")
        if header:
            by_name = {"nm": Nm, "b": b, "id": f"r{i}"}
            fields = [by_name[name.lower()] for name in header["names"]]
        else:
            fields = [Nm, b]
        if separator:
            if rng.random() < 0.2:
                fields = ['"' + field + '"' for field in fields]
            if rng.random() < 0.05:
                fields = [""] * len(fields)
            elif rng.random() < 0.05:
                fields[rng.choice([0, -1])] = ""
            elif rng.random() < 0.05:
                # A CR ends the last field's line as a CR LF line end would.
                at = rng.randrange(len(fields))
                junk = ["x", ' "', " 1"] + (["\r"] if at < len(fields) - 1 else [])
                fields[at] = '"' + fields[at] + '"' + rng.choice(junk)
            glue = rng.choice([separator, separator, " " + separator + " "]) \
                if separator != "\t" else "\t"
            line = glue.join(fields)
        else:
            line = rng.choice([" ", "\t", "  ", " , ", ","]).join(fields)
        if rng.random() < 0.1 and (not header or not header["carried"]):
            line += " # note"
        lines.append(line)
    ending = "\r\n" if rng.random() < 0.3 else "\n"
    text = ending.join(lines) + ending
    if rng.random() < 0.2:
        text = "\ufeff" + text
    return dialect, header, lines, text


# ---- the program -----------------------------------------------------------

def program(text, path):
    with open(path, "w", encoding="utf-8", newline="") as file:
        file.write(text)
    run = subprocess.run([BINARY, "-f", "csv", "--wide", "-c", "90%", "-i", path],
                         capture_output=True, text=True)
    rows = list(csv.DictReader(io.StringIO(run.stdout)))
    refused = [int(m.group(1)) for m in re.finditer(r"^effect-limit: [^\n]*?:(\d+): ",
                                                     run.stderr, re.M)]
    return run.returncode, rows, refused


@pytest.mark.parametrize("seed", range(8))
def test_random_files_read_as_the_readme_says(seed, tmp_path):
    rng = random.Random(seed)
    for case in range(40):
        dialect, header, lines, text = make_file(rng)
        expected = reference(lines, dialect, bool(header and header["carried"]))
        status, rows, refused = program(text, str(tmp_path / "requests.txt"))
        where = f"seed {seed} case {case} ({dialect}):\n{text}"
        if expected == "usage":
            assert (status, rows) == (2, []), where
            continue
        assert len(rows) == len(expected), where
        assert refused == [n for n, Nm, b in expected if Nm is None or b is None], where
        assert status == (1 if refused else 0), where
        for (number, Nm, b), row in zip(expected, rows):
            answered = Nm is not None and b is not None
            assert (row["limit_90%"] != "") == answered, f"line {number}: {where}"
            assert (row["error"] == "") == answered, f"line {number}: {where}"
            if answered:
                assert int(row["Nm"]) == Nm and float(row["b"]) == b, f"line {number}: {where}"
