#!/usr/bin/python3
"""Writes Engine/Layout/Text/CharClassTables.inc, every character table of the
layout engine, from Debian's unicode-data (/usr/share/unicode/):

  kWideScriptRanges     Scripts.txt: Bopomofo, Han, Hangul, Hiragana, Katakana, Yi
  kFullWidthRanges      EastAsianWidth.txt: W and F
  kAmbiguousRanges      EastAsianWidth.txt: A from U+00A1 to U+FFFD
  kIdeographRanges      PropList.txt Ideographic, inside the CJK Unified and CJK
                        Compatibility Ideographs blocks of Blocks.txt
  kLatinAlnumRanges     the Latin letters and digits of the CJK-Latin gap
  kWhiteRanges          tab, line feed, carriage return, space, ideographic space
  kOpeningMarkRanges    opening marks of punctuation squeezing
  kSqueezeRanges        full-width punctuation whose advance may be compressed
  kLineStartRanges      closing marks that must not begin a line
  kLineEndRanges        opening marks and currency signs that must not end a line
  kSidewaysMarkRanges   marks turned on their side in vertical writing
  kCornerMarkRanges     marks set in the corner of their cell in vertical writing
  kStopCommaRanges      of those, the ones that stay in the corner in punctuation mode 2
  kVerticalQuotes       curly quotes and the corner brackets that replace them

Every table is sorted by code point and holds inclusive ranges, one a line,
each commented with the names of its first and last character. The character
sets are listed below as the layout rules give them; the script only sorts
them and names their members from UnicodeData.txt.

Usage: gen-layout-char-tables.py [output file]"""
import os
import re
import sys

UNICODE = "/usr/share/unicode"
WIDE_SCRIPTS = {"Bopomofo", "Han", "Hangul", "Hiragana", "Katakana", "Yi"}

# Ä ä Ö ö Ü ü ß beside the ASCII letters and digits.
LATIN_ALNUM = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\u00c4\u00e4\u00d6\u00f6\u00dc\u00fc\u00df"
WHITE = "\t\n\r \u3000"
OPENING = "\u201c\u2018\uff08\u300a\u3010"
SQUEEZE = "\ufeff。？！，、；“”‘’：（）【】《》"
LINE_START = "!%),.:;>?]}¢¨°·ˇ¯—‖’”…‰′″›℃∶、。〃〉》」』】〕〗〞︶︺︾﹀﹄﹚﹜﹞！＂％＇），．：；？］｀｜｝～￠"
LINE_END = "$([{£¥·‘“〈《「『【〔〖〝﹙﹛﹝﹩（．［｛￡￥"
SIDEWAYS = "—…（）《》【】"
CORNER = "。，、；？：！"
STOPS_AND_COMMAS = "。，、"
VERTICAL_QUOTES = {"\u2018": "\u300c", "\u2019": "\u300d", "\u201c": "\u300e", "\u201d": "\u300f"}

LINE_RE = re.compile(r"^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*([^#\s]+)\s*(?:#\s*(.*))?$")
# The trailing names of a data line's comment: "Lo [6592] A..B" or "Zs SPACE".
NAMES_RE = re.compile(r"^\S+\s+(?:\[\d+\]\s+)?(.*)$")


def read_names():
    names = {}
    with open(os.path.join(UNICODE, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            name = fields[1]
            if name == "<control>" and fields[10]:
                name = fields[10]
            names[int(fields[0], 16)] = name
    return names


def read_property(filename, accept):
    """(first, last, value, first name, last name) of the lines whose value
    passes accept, contiguous lines of one value merged, sorted."""
    rows = []
    with open(os.path.join(UNICODE, filename), encoding="utf-8") as f:
        for line in f:
            m = LINE_RE.match(line.strip())
            if not m or not accept(m.group(3)):
                continue
            first = int(m.group(1), 16)
            last = int(m.group(2) or m.group(1), 16)
            names = NAMES_RE.match(m.group(4) or "")
            names = names.group(1) if names else ""
            first_name, _, last_name = names.partition("..")
            rows.append([first, last, m.group(3), first_name, last_name or first_name])
    rows.sort()
    merged = []
    for row in rows:
        if merged and row[0] == merged[-1][1] + 1 and row[2] == merged[-1][2]:
            merged[-1][1] = row[1]
            merged[-1][4] = row[4]
        else:
            merged.append(row)
    return merged


def read_blocks(pattern):
    blocks = []
    with open(os.path.join(UNICODE, "Blocks.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^([0-9A-F]+)\.\.([0-9A-F]+);\s*(.+)$", line.strip())
            if m and re.match(pattern, m.group(3)):
                blocks.append((int(m.group(1), 16), int(m.group(2), 16), m.group(3)))
    return blocks


def ideographs():
    """Ideographic code points of the CJK ideograph blocks, one range per
    block at most, commented with the block's name."""
    rows = read_property("PropList.txt", lambda v: v == "Ideographic")
    out = []
    for lo, hi, block in read_blocks(r"CJK (Unified|Compatibility) Ideographs"):
        inside = [r for r in rows if r[0] <= hi and r[1] >= lo]
        pieces = []
        for r in inside:
            first, last = max(r[0], lo), min(r[1], hi)
            if pieces and first == pieces[-1][1] + 1:
                pieces[-1][1] = last
            else:
                pieces.append([first, last])
        for first, last in pieces:
            out.append((first, last, "%s, U+%04X..U+%04X" % (block, lo, hi)))
    return sorted(out)


def char_set(chars, names):
    points = sorted(set(ord(c) for c in chars))
    out = []
    for p in points:
        if out and p == out[-1][1] + 1:
            out[-1][1] = p
        else:
            out.append([p, p])
    rows = []
    for first, last in out:
        label = names[first] if first == last else "%s..%s" % (names[first], names[last])
        rows.append((first, last, label))
    return rows


def property_rows(rows, label_value):
    out = []
    for first, last, value, first_name, last_name in rows:
        names = first_name if first == last or not last_name else "%s..%s" % (first_name, last_name)
        out.append((first, last, ("%s: %s" % (value, names)) if label_value else names))
    return out


def emit_ranges(name, why, rows):
    lines = ["// " + line for line in why]
    lines.append("static const CharRange %s[] = {" % name)
    for first, last, label in rows:
        lines.append("    {0x%04X, 0x%04X}, // %s" % (first, last, label))
    lines.append("};")
    return "\n".join(lines)


def check_sorted(name, rows):
    for a, b in zip(rows, rows[1:]):
        if not a[1] < b[0]:
            sys.exit("%s: ranges U+%04X and U+%04X overlap or are out of order" % (name, a[0], b[0]))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "Engine", "Layout", "Text", "CharClassTables.inc")
    names = read_names()
    tables = [
        ("kWideScriptRanges", ["Scripts set in the CJK font: Bopomofo, Han, Hangul, Hiragana, Katakana, Yi."],
         property_rows(read_property("Scripts.txt", lambda v: v in WIDE_SCRIPTS), True)),
        ("kFullWidthRanges", ["East Asian Width W and F (unassigned code points of the CJK blocks are W too)."],
         property_rows(read_property("EastAsianWidth.txt", lambda v: v in ("W", "F")), True)),
        ("kAmbiguousRanges", ["East Asian Width A from U+00A1 to U+FFFD; the private-use planes and the",
                              "variation selectors beyond the BMP are left out."],
         [r for r in property_rows(read_property("EastAsianWidth.txt", lambda v: v == "A"), False)
          if r[0] >= 0xA1 and r[1] <= 0xFFFD]),
        ("kIdeographRanges", ["CJK ideographs: the Ideographic code points of the CJK Unified Ideographs and",
                              "CJK Compatibility Ideographs blocks (not Tangut, Nushu or Khitan, and not the",
                              "ideographic marks and Hangzhou numerals of CJK Symbols and Punctuation)."],
         ideographs()),
        ("kLatinAlnumRanges", ["Latin letters and digits that take the CJK-Latin gap."], char_set(LATIN_ALNUM, names)),
        ("kWhiteRanges", ["White space of the line layouts."], char_set(WHITE, names)),
        ("kOpeningMarkRanges", ["Opening marks of punctuation squeezing."], char_set(OPENING, names)),
        ("kSqueezeRanges", ["Full-width punctuation whose advance the layout may compress."], char_set(SQUEEZE, names)),
        ("kLineStartRanges", ["Closing marks that must not begin a line."], char_set(LINE_START, names)),
        ("kLineEndRanges", ["Opening marks and currency signs that must not end a line."], char_set(LINE_END, names)),
        ("kSidewaysMarkRanges", ["Marks turned on their side in vertical writing when the font has no vertical form."],
         char_set(SIDEWAYS, names)),
        ("kCornerMarkRanges", ["Full-width marks set in the corner of their cell in vertical writing."],
         char_set(CORNER, names)),
        ("kStopCommaRanges", ["Of the corner marks, the full stop and commas, which stay in the corner when the",
                              "others are centred."], char_set(STOPS_AND_COMMAS, names)),
    ]
    parts = ["// Generated by scripts/gen-layout-char-tables.py from unicode-data; do not edit."]
    for name, why, rows in tables:
        check_sorted(name, rows)
        parts.append(emit_ranges(name, why, rows))
    quotes = ["// Curly quotes that vertical writing sets as corner brackets when the font has no",
              "// vertical form, sorted by the quote.",
              "static const CharPair kVerticalQuotes[] = {"]
    for src in sorted(VERTICAL_QUOTES):
        dst = VERTICAL_QUOTES[src]
        quotes.append("    {0x%04X, 0x%04X}, // %s -> %s" % (ord(src), ord(dst), names[ord(src)], names[ord(dst)]))
    quotes.append("};")
    parts.append("\n".join(quotes))
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n\n".join(parts) + "\n")
    print("%s: %s" % (out, ", ".join("%s %d" % (name, len(rows)) for name, _, rows in tables)))


if __name__ == "__main__":
    main()
