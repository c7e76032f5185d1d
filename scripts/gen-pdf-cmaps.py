#!/usr/bin/python3
"""Fills the resource folder's CMap/ and CIDToUnicode/ from Debian's
poppler-data (run by cmake/ResourceFolder.cmake):

  CMap/<name>                          /usr/share/poppler/cMap/<collection>/<name>
  CIDToUnicode/<collection>.cidToUnicode  /usr/share/poppler/cidToUnicode/<collection>

The CMaps are flattened into one folder, and every begincidchar section is
written as a begincidrange section of one-code ranges ("<code> <code> cid"),
since the engine's CMap reader passes begincidchar over. The Identity CMaps
at the top of poppler-data's folder are left out: the engine answers those
names itself. The CID-to-Unicode files are copied as they are.

Usage: gen-pdf-cmaps.py RESOURCE_FOLDER [POPPLER_FOLDER]
Files whose content would not change are left untouched. A missing source
folder is reported and the exit status is then 2."""
import importlib.util
import os
import re
import sys

POPPLER_DIR = "/usr/share/poppler"
HERE = os.path.dirname(os.path.abspath(__file__))

CIDCHAR_SECTION = re.compile(rb"(\d+)\s+begincidchar\b(.*?)\bendcidchar", re.S)


def load_code_tables():
    spec = importlib.util.spec_from_file_location("code_tables", os.path.join(HERE, "gen-pdf-code-tables.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def cidchar_as_cidrange(match):
    tokens = match.group(2).split()
    lines = [b"%d begincidrange" % (len(tokens) // 2)]
    for i in range(0, len(tokens) - 1, 2):
        lines.append(b"%s %s %s" % (tokens[i], tokens[i], tokens[i + 1]))
    lines.append(b"endcidrange")
    return b"\n".join(lines)


def rewrite_cmap(content):
    return CIDCHAR_SECTION.sub(cidchar_as_cidrange, content)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 1
    out_dir = sys.argv[1]
    poppler_dir = sys.argv[2] if len(sys.argv) > 2 else POPPLER_DIR
    write_if_changed = load_code_tables().write_if_changed
    status = 0

    cmap_files = []
    cmap_source = os.path.join(poppler_dir, "cMap")
    if os.path.isdir(cmap_source):
        for collection in sorted(os.listdir(cmap_source)):
            folder = os.path.join(cmap_source, collection)
            if os.path.isdir(folder):
                cmap_files += [(os.path.join(folder, name), name) for name in sorted(os.listdir(folder))]
    cid_files = []
    cid_source = os.path.join(poppler_dir, "cidToUnicode")
    if os.path.isdir(cid_source):
        cid_files = [(os.path.join(cid_source, c), c + ".cidToUnicode") for c in sorted(os.listdir(cid_source))]

    for source, files, folder, convert in ((cmap_source, cmap_files, "CMap", rewrite_cmap),
                                           (cid_source, cid_files, "CIDToUnicode", lambda content: content)):
        os.makedirs(os.path.join(out_dir, folder), exist_ok=True)
        if not files:
            print("gen-pdf-cmaps: %s missing (install poppler-data)" % source, file=sys.stderr)
            status = 2
        for path, name in files:
            with open(path, "rb") as f:
                write_if_changed(os.path.join(out_dir, folder, name), convert(f.read()))
    return status


if __name__ == "__main__":
    sys.exit(main())
