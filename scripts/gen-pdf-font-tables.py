#!/usr/bin/python3
"""Writes Engine/PDF/Font/FontTablesData.inc, the PDF engine's glyph-name and
standard-font width data, from Debian packages:

  aglfn             /usr/share/aglfn/glyphlist.txt (glyph names to Unicode:
                    single values and sequences), zapfdingbats.txt (the
                    ZapfDingbats names), aglfn.txt (one name per character,
                    used to name the characters of the Latin encodings)
  fonts-urw-base35  /usr/share/fonts/type1/urw-base35/*.afm, the metrics of
                    the faces that share the standard fonts' widths
  python3-fonttools the StandardEncoding glyph-name vector
  libgs10-common    Ghostscript's MacExpertEncoding vector (gs_mex_e.ps)

The six built-in encodings (256 glyph names each, none below 0x20): Standard
from fonttools; MacRoman and WinAnsi from Python's mac_roman and cp1252 codecs
named through the glyph lists, with PDF's differences; MacExpert from
Ghostscript; Symbol and ZapfDingbats from the codes in the URW AFMs.

The width lists of the Courier, Helvetica and Times fonts hold the glyphs of
the four Latin encodings (StandardEncoding, MacRomanEncoding,
WinAnsiEncoding, PDFDocEncoding) that the face has; Symbol and ZapfDingbats
keep every glyph of their faces.

Usage: gen-pdf-font-tables.py [OUTPUT]   (default: the .inc beside the code)
Run with /usr/bin/python3 (Debian's fonttools lives there)."""
import glob
import importlib.util
import os
import sys

from fontTools.encodings.StandardEncoding import StandardEncoding

AGL_DIR = "/usr/share/aglfn"
AFM_DIR = "/usr/share/fonts/type1/urw-base35"
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, "..", "Engine", "PDF", "Font", "FontTablesData.inc")

# The standard fonts in the order of the engine's standard-font list, each
# with the face whose metrics it takes and whether the Latin glyph set limits
# the list.
STANDARD_FONTS = [
    ("Courier", "NimbusMonoPS-Regular", True),
    ("Courier-Bold", "NimbusMonoPS-Bold", True),
    ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic", True),
    ("Courier-Oblique", "NimbusMonoPS-Italic", True),
    ("Helvetica", "NimbusSans-Regular", True),
    ("Helvetica-Bold", "NimbusSans-Bold", True),
    ("Helvetica-BoldOblique", "NimbusSans-BoldItalic", True),
    ("Helvetica-Oblique", "NimbusSans-Italic", True),
    ("Symbol", "StandardSymbolsPS", False),
    ("Times-Bold", "NimbusRoman-Bold", True),
    ("Times-BoldItalic", "NimbusRoman-BoldItalic", True),
    ("Times-Italic", "NimbusRoman-Italic", True),
    ("Times-Roman", "NimbusRoman-Regular", True),
    ("ZapfDingbats", "D050000L", False),
]

# PDF's MacRomanEncoding is Mac OS Roman without its mathematical symbols and
# the Apple logo (those belong to the Symbol font), keeps the currency sign
# at 0xDB where Mac OS now has the euro, and shows the no-break space at 0xCA
# with the plain space glyph.
MAC_ROMAN_LEFT_OUT = {0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5, 0xC6, 0xD7, 0xF0}
MAC_ROMAN_OVERRIDES = {0xCA: "space", 0xDB: "currency"}


def read_semicolon_list(path):
    rows = []
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            rows.append(line.split(";"))
    return rows


def afm_characters(path):
    # The fields of each "C" line of an AFM file, as a dict per character.
    with open(path, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = {}
            for part in line.split(";"):
                words = part.split()
                if len(words) >= 2:
                    fields[words[0]] = words[1]
            yield fields


def read_afm(path):
    widths = []
    for fields in afm_characters(path):
        if "N" in fields and "WX" in fields and fields["N"] != ".notdef":
            widths.append((fields["N"], int(round(float(fields["WX"])))))
    return widths


def doc_encoding_unicode():
    spec = importlib.util.spec_from_file_location("code_tables", os.path.join(HERE, "gen-pdf-code-tables.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return [unicode for _, unicode in module.doc_encoding_records()]


def name_table(glyphlist):
    # One name per character: the new-fonts list first, else the first name
    # the glyph list gives the character.
    name_of = {}
    for unicode, name, _ in read_semicolon_list(os.path.join(AGL_DIR, "aglfn.txt")):
        name_of[int(unicode, 16)] = name
    for name, values in glyphlist:
        units = values.split()
        if len(units) == 1:
            name_of.setdefault(int(units[0], 16), name)
    return name_of


def latin_glyph_names(glyphlist):
    name_of = name_table(glyphlist)

    names = {n for n in StandardEncoding if n != ".notdef"}
    mac = bytes(range(0x20, 0x7F)) + bytes(b for b in range(0x80, 0x100) if b not in MAC_ROMAN_LEFT_OUT)
    for byte in mac:
        if byte in MAC_ROMAN_OVERRIDES:
            names.add(MAC_ROMAN_OVERRIDES[byte])
        else:
            names.add(name_of[ord(bytes([byte]).decode("mac_roman"))])
    # 0xA0 and 0xAD are the space and the hyphen again in WinAnsiEncoding;
    # 0x7F has no glyph.
    for byte in list(range(0x20, 0x7F)) + list(range(0x80, 0x100)):
        if byte in (0xA0, 0xAD):
            continue
        try:
            character = bytes([byte]).decode("cp1252")
        except UnicodeDecodeError:
            continue
        if ord(character) in name_of:
            names.add(name_of[ord(character)])
    for unicode in doc_encoding_unicode():
        if unicode >= 0x20 and unicode in name_of:
            names.add(name_of[unicode])
    return names


def afm_encoding(face):
    names = [None] * 256
    for fields in afm_characters(os.path.join(AFM_DIR, face + ".afm")):
        code = int(fields["C"])
        if 0x20 <= code < 256 and "N" in fields:
            names[code] = fields["N"]
    return names


def mac_expert_encoding():
    path = sorted(glob.glob("/usr/share/ghostscript/*/Resource/Init/gs_mex_e.ps"))[-1]
    names = []
    with open(path, encoding="latin-1") as f:
        body = f.read().split("\n/MacExpertEncoding", 1)[1]
    words = []
    for line in body.splitlines():
        words += line.split("%", 1)[0].split()
    for word in words:
        if not word.startswith("/"):
            break
        names.append(word[1:])
    assert len(names) == 256, len(names)
    return [None if n == ".notdef" else n for n in names]


def encodings(glyphlist):
    name_of = name_table(glyphlist)
    standard = [None if n == ".notdef" else n for n in StandardEncoding]
    mac = [None] * 256
    win = [None] * 256
    for byte in range(0x20, 0x100):
        if byte != 0x7F and byte not in MAC_ROMAN_LEFT_OUT:
            mac[byte] = MAC_ROMAN_OVERRIDES.get(byte) or name_of.get(ord(bytes([byte]).decode("mac_roman")))
        try:
            win[byte] = name_of.get(ord(bytes([byte]).decode("cp1252")))
        except UnicodeDecodeError:
            pass
    # WinAnsiEncoding names its gaps and the DEL code "bullet", and shows the
    # no-break space and the soft hyphen with the plain glyphs.
    for byte in (0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D):
        win[byte] = "bullet"
    win[0x80] = "Euro"
    win[0xA0] = "space"
    win[0xAD] = "hyphen"
    return [
        ("Standard", standard),
        ("MacRoman", mac),
        ("WinAnsi", win),
        ("MacExpert", mac_expert_encoding()),
        ("Symbol", afm_encoding("StandardSymbolsPS")),
        ("ZapfDingbats", afm_encoding("D050000L")),
    ]


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUTPUT
    glyphlist = [(name, values) for name, values in read_semicolon_list(os.path.join(AGL_DIR, "glyphlist.txt"))]
    singles = [(n, int(v, 16)) for n, v in glyphlist if len(v.split()) == 1]
    sequences = [(n, [int(u, 16) for u in v.split()]) for n, v in glyphlist if len(v.split()) > 1]
    dingbats = [(n, int(v, 16)) for n, v in read_semicolon_list(os.path.join(AGL_DIR, "zapfdingbats.txt"))]
    dingbats.append(("space", 0x20))
    latin = latin_glyph_names(glyphlist)

    out = []
    out.append("// Generated by scripts/gen-pdf-font-tables.py from Debian's aglfn and")
    out.append("// fonts-urw-base35; do not edit.")
    out.append("// %d single-value glyph names, %d sequences, %d ZapfDingbats names." %
               (len(singles), len(sequences), len(dingbats)))
    out.append("")
    out.append("const DPKGlyphNameValue kDPKGlyphNames[] = {")
    out += ["    {%s, 0x%04X}," % (c_string(n), v) for n, v in singles]
    out.append("};")
    out.append("")
    out.append("const DPKGlyphNameSequence kDPKGlyphSequences[] = {")
    for name, values in sequences:
        padded = values + [0] * (4 - len(values))
        out.append("    {%s, %d, {%s}}," % (c_string(name), len(values), ", ".join("0x%04X" % v for v in padded)))
    out.append("};")
    out.append("")
    out.append("const DPKGlyphNameValue kDPKDingbatNames[] = {")
    out += ["    {%s, 0x%04X}," % (c_string(n), v) for n, v in dingbats]
    out.append("};")
    counts = []
    for index, (font, face, latin_only) in enumerate(STANDARD_FONTS):
        widths = read_afm(os.path.join(AFM_DIR, face + ".afm"))
        seen = set()
        kept = []
        for name, width in widths:
            if name in seen or (latin_only and name not in latin):
                continue
            seen.add(name)
            kept.append((name, width))
        counts.append(len(kept))
        out.append("")
        out.append("// %s: %d glyphs of %s." % (font, len(kept), face))
        out.append("const DPKStdFontWidth kDPKStdWidths%d[] = {" % index)
        out += ["    {%s, %d}," % (c_string(n), w) for n, w in kept]
        out.append("};")
    out.append("")
    out.append("const DPKStdFontWidthList kDPKStdFontWidthLists[] = {")
    for index, (font, _, _) in enumerate(STANDARD_FONTS):
        out.append("    {%s, kDPKStdWidths%d, %d}," % (c_string(font), index, counts[index]))
    out.append("};")
    for name, names in encodings(glyphlist):
        assert len(names) == 256 and all(n is None for n in names[:0x20]), name
        out.append("")
        out.append("const char* const kDPK%sEncoding[256] = {" % name)
        for row in range(0, 256, 8):
            out.append("    " + " ".join((c_string(n) if n else "nullptr") + "," for n in names[row:row + 8]))
        out.append("};")
    text = "\n".join(out) + "\n"
    try:
        with open(output, encoding="ascii") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(output, "w", encoding="ascii") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
