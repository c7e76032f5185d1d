#!/usr/bin/env python3
"""Keeps test, benchmark and fuzz target files safe to compile several to a
translation unit.

The test executables, the benchmark program and the replay program of the
fuzz targets are unity builds: CMake concatenates a handful of files into one
translation unit, which cuts their compile time by more than half (the gtest,
benchmark and library templates they share are instantiated once per batch,
not once per file). Two files of a batch must then not see each other's
helpers, fixtures, `using` directives or statics. CMake defines
ORVIA_UNITY_ID to a name unique to each file; every such file (tests/**/
*Test.cpp, bench/*Bench.cpp, fuzz/*_fuzzer.cpp) puts everything after its
includes inside that namespace:

    #include ...

    namespace ORVIA_UNITY_ID {
    ...
    }  // namespace ORVIA_UNITY_ID

  test-units.py --check [ROOT]   list test files that do not (exit 1 if any)
  test-units.py --fix [ROOT]     wrap the files that do not
"""
import os
import pathlib
import re
import sys

OPEN = "namespace ORVIA_UNITY_ID {"
CLOSE = "}  // namespace ORVIA_UNITY_ID"


def header_end(lines):
    """Index of the first line after the leading block of comments, blank
    lines and preprocessor directives, or None when that block leaves an
    #if open (the wrapper must not start inside a conditional)."""
    depth = 0
    in_comment = False
    continued = False
    for i, line in enumerate(lines):
        s = line.strip()
        if in_comment:
            if "*/" in s:
                in_comment = False
            continue
        if continued:
            continued = s.endswith("\\")
            continue
        if not s or s.startswith("//"):
            continue
        if s.startswith("/*"):
            in_comment = "*/" not in s
            continue
        if s.startswith("#"):
            word = re.match(r"#\s*(\w+)", s)
            word = word.group(1) if word else ""
            if word in ("if", "ifdef", "ifndef"):
                depth += 1
            elif word == "endif":
                depth -= 1
            continued = s.endswith("\\")
            continue
        return i if depth == 0 else None
    return None


def problems(text):
    lines = text.split("\n")
    if OPEN not in lines:
        return "no namespace ORVIA_UNITY_ID"
    start = lines.index(OPEN)
    for line in lines[start:]:
        if line.lstrip().startswith("#include"):
            return "an #include inside the namespace"
    body = [l for l in lines if l.strip()]
    # clang-format writes the closing comment one space after the brace;
    # the wrapper writes two: both close the unit.
    if not re.fullmatch(r"\}\s+// namespace ORVIA_UNITY_ID", body[-1]):
        return "does not end with '%s'" % CLOSE
    return None


def wrap(text):
    lines = text.rstrip("\n").split("\n")
    at = header_end(lines)
    if at is None:
        return None
    # Keep a comment block that introduces the first code line with that code.
    while at > 0 and lines[at - 1].strip().startswith("//"):
        at -= 1
    tail = lines[at:]
    for line in tail:
        if line.lstrip().startswith("#include"):
            return None
    head = lines[:at]
    while head and not head[-1].strip():
        head.pop()
    return "\n".join(head + ["", OPEN, ""] + tail + ["", CLOSE]) + "\n"


# The folders of unity-built files: the file names they hold, and whether
# their subfolders count (the fuzz seed makers and corpus do not).
UNITS = [("tests", "Test.cpp", True), ("bench", "Bench.cpp", False), ("fuzz", "_fuzzer.cpp", False)]


def unit_files(folder, suffix, deep):
    # os.walk, not rglob: other tests of a parallel run make and remove
    # scratch folders meanwhile, and a folder gone mid-walk must not fail this.
    found = []
    for at, subfolders, names in os.walk(folder):
        found += [pathlib.Path(at) / n for n in names if n.endswith(suffix)]
        if not deep:
            break
    return found


def main(argv):
    if len(argv) < 2 or argv[1] not in ("--check", "--fix"):
        print(__doc__.strip())
        return 2
    root = pathlib.Path(argv[2] if len(argv) > 2 else ".")
    bad = []
    found = []
    for folder, suffix, deep in UNITS:
        found += unit_files(root / folder, suffix, deep)
    for path in sorted(found):
        try:
            text = path.read_text(encoding="utf-8")
        except FileNotFoundError:
            continue
        why = problems(text)
        if not why:
            continue
        if argv[1] == "--fix" and why == "no namespace ORVIA_UNITY_ID":
            new = wrap(text)
            if new is not None:
                path.write_text(new, encoding="utf-8")
                continue
            why = "cannot wrap by itself (an #include after code, or code inside #if)"
        bad.append("%s: %s" % (path, why))
    for line in bad:
        print(line)
    if bad:
        print("%d file(s) not safe for the unity build; see scripts/test-units.py" % len(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
