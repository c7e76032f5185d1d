#!/usr/bin/python3
"""Writes the code-conversion tables of the PDF engine into the resource
folder's CodeConvert/ (run by cmake/ResourceFolder.cmake):

  GB1-CIDToUnicode.dat   poppler-data (/usr/share/poppler/cidToUnicode/Adobe-GB1)
  CNS1-CIDToUnicode.dat  poppler-data (/usr/share/poppler/cidToUnicode/Adobe-CNS1)
  DocEncoding.dat        the PDFDocEncoding table, kept as data below
  EUtoGBK.dat            empty: the codes of the EU font encodings are not
                         public, so those encodings convert nothing

CID tables: one 16-bit little-endian Unicode value per CID from CID 0, no
header. poppler-data's file has one line per CID (line n is CID n) holding
hexadecimal Unicode values; a CID without a value, or whose value lies above
U+FFFF, is written as 0.

Code tables: 12-byte records sorted by source code, "SSSS TTTT" in upper-case
hexadecimal followed by three bytes of line end ("  \\n").

Usage: gen-pdf-code-tables.py OUTPUT_FOLDER [CIDTOUNICODE_FOLDER]
Files whose content would not change are left untouched. A collection missing
from poppler-data is reported and skipped; the exit status is then 2."""
import os
import sys

POPPLER_DIR = "/usr/share/poppler/cidToUnicode"
COLLECTIONS = [("Adobe-GB1", "GB1-CIDToUnicode.dat"), ("Adobe-CNS1", "CNS1-CIDToUnicode.dat")]

# PDFDocEncoding: byte -> Unicode. Latin-1 for every byte not listed in the
# exceptions; the control codes 0x01-0x17 stand for themselves; 0x00 ends a
# string and is not in the table.
DOC_ENCODING_EXCEPTIONS = {
    # accents
    0x18: 0x02D8, 0x19: 0x02C7, 0x1A: 0x02C6, 0x1B: 0x02D9,
    0x1C: 0x02DD, 0x1D: 0x02DB, 0x1E: 0x02DA, 0x1F: 0x02DC,
    # typographic characters, ligatures and letters
    0x80: 0x2022, 0x81: 0x2020, 0x82: 0x2021, 0x83: 0x2026,
    0x84: 0x2014, 0x85: 0x2013, 0x86: 0x0192, 0x87: 0x2044,
    0x88: 0x2039, 0x89: 0x203A, 0x8A: 0x2212, 0x8B: 0x2030,
    0x8C: 0x201E, 0x8D: 0x201C, 0x8E: 0x201D, 0x8F: 0x2018,
    0x90: 0x2019, 0x91: 0x201A, 0x92: 0x2122, 0x93: 0xFB01,
    0x94: 0xFB02, 0x95: 0x0141, 0x96: 0x0152, 0x97: 0x0160,
    0x98: 0x0178, 0x99: 0x017D, 0x9A: 0x0131, 0x9B: 0x0142,
    0x9C: 0x0153, 0x9D: 0x0161, 0x9E: 0x017E,
    # euro sign
    0xA0: 0x20AC,
}
# Bytes without a character: left out of the table, so they convert to 0.
DOC_ENCODING_UNDEFINED = {0x7F, 0x9F, 0xAD}


def doc_encoding_records():
    records = []
    for byte in range(1, 256):
        if byte in DOC_ENCODING_UNDEFINED:
            continue
        records.append((byte, DOC_ENCODING_EXCEPTIONS.get(byte, byte)))
    return records


def code_table(records):
    return b"".join(b"%04X %04X  \n" % (source, target) for source, target in records)


def cid_table(path):
    out = bytearray()
    with open(path, "r", encoding="ascii") as f:
        for line in f:
            fields = line.split()
            value = int(fields[0], 16) if fields else 0
            if value > 0xFFFF:
                value = 0
            out += value.to_bytes(2, "little")
    return bytes(out)


def write_if_changed(path, content):
    try:
        with open(path, "rb") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(content)
    os.replace(tmp, path)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 1
    out_dir = sys.argv[1]
    poppler_dir = sys.argv[2] if len(sys.argv) > 2 else POPPLER_DIR
    os.makedirs(out_dir, exist_ok=True)
    status = 0
    for collection, name in COLLECTIONS:
        source = os.path.join(poppler_dir, collection)
        if not os.path.exists(source):
            print("gen-pdf-code-tables: %s missing (install poppler-data)" % source, file=sys.stderr)
            status = 2
            continue
        write_if_changed(os.path.join(out_dir, name), cid_table(source))
    write_if_changed(os.path.join(out_dir, "DocEncoding.dat"), code_table(doc_encoding_records()))
    write_if_changed(os.path.join(out_dir, "EUtoGBK.dat"), b"")
    return status


if __name__ == "__main__":
    sys.exit(main())
