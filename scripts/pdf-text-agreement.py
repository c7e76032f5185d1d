#!/usr/bin/env python3
"""How far `orvia text BOOK.pdf` agrees with `pdftotext BOOK.pdf`, page by page.

Each page's text is cut into words: runs of letters and digits, each CJK
character a word of its own (also where it touches a Latin letter or digit),
after both texts are brought to their compatibility forms (a ligature such
as U+FB00 reads as "ff" on either side). The two sequences are aligned; a
page's figure is the share of the reference's words found in the same order
in ours. Pages without reference words are skipped.

Usage: pdf-text-agreement.py ORVIA BOOK.pdf [MINIMUM]
Exits 1 when a page falls below MINIMUM percent (default 98).
"""
import difflib
import re
import subprocess
import sys
import unicodedata

CJK = "\u2e80-\u9fff\uf900-\ufaff\u3040-\u30ff\uac00-\ud7af"
WORD = re.compile(f"[{CJK}]|(?:(?![{CJK}])[^\\W_])+", re.UNICODE)


def words(text):
    return WORD.findall(unicodedata.normalize("NFKC", text))


def pages(text):
    parts = text.split("\f")
    # pdftotext ends every page with a form feed; orvia puts one between pages.
    if parts and not parts[-1].strip():
        parts.pop()
    return parts


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    orvia, book = sys.argv[1], sys.argv[2]
    minimum = float(sys.argv[3]) if len(sys.argv) > 3 else 98.0
    ours = subprocess.run([orvia, "text", book], capture_output=True).stdout.decode("utf-8", "replace")
    ref = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", book, "-"], capture_output=True)
    ref = ref.stdout.decode("utf-8", "replace")
    ours_pages, ref_pages = pages(ours), pages(ref)
    if len(ours_pages) != len(ref_pages):
        print(f"{book}: {len(ref_pages)} reference pages, {len(ours_pages)} of ours")
    figures = []
    low = []
    total_ref = total_same = 0
    for number, (r, o) in enumerate(zip(ref_pages, ours_pages), start=1):
        a, b = words(r), words(o)
        if not a:
            continue
        matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
        same = sum(block.size for block in matcher.get_matching_blocks())
        figure = 100.0 * same / len(a)
        figures.append(figure)
        total_ref += len(a)
        total_same += same
        if figure < minimum:
            low.append((number, figure))
    if not figures:
        sys.exit("pdftotext gave no text for " + book)
    print(f"{book}: {len(figures)} pages with text; per page in order: lowest {min(figures):.2f}%, "
          f"mean {sum(figures) / len(figures):.2f}%; all words {100.0 * total_same / total_ref:.2f}%; "
          f"{len(low)} pages below {minimum:g}%")
    for number, figure in low[:20]:
        print(f"  page {number}: {figure:.2f}%")
    sys.exit(1 if low else 0)


if __name__ == "__main__":
    main()
