#!/usr/bin/env python3
"""How far `orvia text BOOK.epub` agrees with `mutool draw -F txt BOOK.epub`.

Both texts are cut into words (runs of letters and digits; each CJK
character is a word of its own) and the two sequences are aligned; the
figure is the share of the reference's words found in the same order in
ours, and the share of ours found in the reference.

Usage: epub-text-agreement.py ORVIA BOOK.epub [REFERENCE.epub]
REFERENCE is the book mutool reads, when mutool cannot read BOOK itself.
"""
import difflib
import re
import subprocess
import sys

WORD = re.compile(r"[\u2e80-\u9fff\uf900-\ufaff\u3040-\u30ff\uac00-\ud7af]|[^\W_]+", re.UNICODE)


def words(text):
    return WORD.findall(text)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    orvia, book = sys.argv[1], sys.argv[2]
    reference = sys.argv[3] if len(sys.argv) > 3 else book
    ours = subprocess.run([orvia, "text", book], capture_output=True).stdout.decode("utf-8", "replace")
    ref = subprocess.run(["mutool", "draw", "-F", "txt", "-o", "-", reference], capture_output=True)
    ref = ref.stdout.decode("utf-8", "replace")
    a, b = words(ref), words(ours)
    if not a:
        sys.exit("mutool gave no text for " + reference)
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    same = sum(block.size for block in matcher.get_matching_blocks())
    print(f"{book}: reference {len(a)} words, ours {len(b)}; in order: "
          f"{100.0 * same / len(a):.2f}% of the reference, {100.0 * same / max(len(b), 1):.2f}% of ours")


if __name__ == "__main__":
    main()
