#!/usr/bin/python3
"""The page text of the generated VELM text book against its PDF twin.

Writes the book of the page text benchmarks (tools/orvia_velm_twins
--text-book), runs `orvia text` on it and `pdftotext -raw` (content order) on the PDF twin and
counts, page by page, how many of the PDF's words (characters for Chinese)
come out of orvia in the same order (longest common subsequence). Then runs
`orvia search` for the planted word and checks one hit a page, each
rectangle over the word's box as `pdftotext -bbox` gives it.

usage: velm-text-agreement.py BUILD_DIR   (exit 1 below 98% or a missed hit)
"""
import difflib
import re
import subprocess
import sys
import tempfile
import unicodedata

PLANTED = "Zanzibar"


def tokens(text):
    # Ligature characters (which pdftotext hands out as they are) become
    # their letters.
    text = unicodedata.normalize("NFKC", text)
    out = []
    for word in text.split():
        # Ideographs and CJK punctuation count one by one.
        for piece in re.findall(r"[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]|[^\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]+",
                                word):
            out.append(piece)
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([build + "/tools/orvia_velm_twins", folder, "--text-book"], check=True)
        velm, pdf = folder + "/textbook.velm", folder + "/textbook.pdf"
        ours = subprocess.run([build + "/tools/orvia", "text", velm], check=True, capture_output=True,
                              text=True).stdout.split("\f")
        # -raw: the content stream's order, the order orvia text keeps.
        ref = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"], check=True, capture_output=True,
                             text=True).stdout.split("\f")
        ref = ref[:len(ours)] if len(ref) > len(ours) else ref
        total = matched = 0
        worst = (1.0, 0)
        for n, (a, b) in enumerate(zip(ours, ref), 1):
            ta, tb = tokens(a), tokens(b)
            same = sum(block.size for block in
                       difflib.SequenceMatcher(None, ta, tb, autojunk=False).get_matching_blocks())
            total += len(tb)
            matched += same
            share = same / len(tb) if tb else 1.0
            worst = min(worst, (share, n))
        share = matched / total if total else 0.0
        print(f"pages {len(ours)}: {matched} of {total} words and ideographs in order ({share:.2%}); "
              f"lowest page {worst[1]} at {worst[0]:.2%}")

        found = subprocess.run([build + "/tools/orvia", "search", velm, PLANTED], check=True, capture_output=True,
                               text=True).stdout.splitlines()
        boxes = {}
        html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True, text=True).stdout
        words = {}
        page = 0
        for line in html.splitlines():
            if "<page " in line:
                page += 1
            m = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<', line)
            if m:
                words.setdefault(page, []).append((m.group(5), [float(v) for v in m.groups()[:4]]))
        # pdftotext splits a word where the book kerns it: pieces that spell
        # the planted word make one box.
        for number, found_words in words.items():
            for i in range(len(found_words)):
                text, box = "", None
                for piece, (x0, y0, x1, y1) in found_words[i:i + 4]:
                    text += piece
                    box = [x0, y0, x1, y1] if box is None else [min(box[0], x0), min(box[1], y0), max(box[2], x1),
                                                                 max(box[3], y1)]
                    if text == PLANTED:
                        boxes.setdefault(number, []).append(box)
                        break
                    if not PLANTED.startswith(text):
                        break
        hits = over = 0
        for line in found[:-1]:
            number, rects, _ = line.split("\t", 2)
            hits += 1
            left, bottom, right, top = (float(v) for v in rects.split()[0].split(","))
            for x0, y0, x1, y1 in boxes.get(int(number), []):
                cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
                if left <= cx <= right and -top <= cy <= -bottom and abs(x0 - left) < 1.5 and abs(x1 - right) < 1.5:
                    over += 1
                    break
            else:
                print(f"page {number}: {rects} not over {boxes.get(int(number))}")
        print(f"search {PLANTED}: {hits} hits on {len(ours)} pages, {over} rectangles over the word's box; "
              f"last line: {found[-1]}")
        return 0 if share >= 0.98 and hits == len(ours) and over == hits else 1


if __name__ == "__main__":
    sys.exit(main())
