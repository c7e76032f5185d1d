#!/usr/bin/env python3
"""How far `orvia info BOOK.pdf --pages A-B --annots` agrees with MuPDF's
listing of the same annotations (`mutool run`), page by page.

Each annotation MuPDF lists is matched, in page order, with ours: the
Subtype, the rectangle in page space (left bottom right top, within 0.01),
the contents (ours are cut at 40 characters) and the author must agree.
MuPDF keeps links, Popup annotations and form widgets out of its list, so
ours are compared without them.

Usage: pdf-annot-agreement.py ORVIA BOOK.pdf [FIRST LAST]
       pdf-annot-agreement.py --make-mupdf OUT.pdf
The second form writes a one-page book with an annotation of every kind
MuPDF creates, made by MuPDF itself. Exits 1 on any disagreement.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

LISTING_JS = r"""
var doc = new PDFDocument(scriptArgs[0]);
var first = parseInt(scriptArgs[1]), last = parseInt(scriptArgs[2]);
last = Math.min(last, doc.countPages());
for (var n = first; n <= last; ++n) {
    var page = doc.loadPage(n - 1);
    var m = page.getTransform();
    var det = m[0] * m[3] - m[1] * m[2];
    var back = function (x, y) {
        x -= m[4]; y -= m[5];
        return [(x * m[3] - y * m[2]) / det, (y * m[0] - x * m[1]) / det];
    };
    var annots = page.getAnnotations();
    for (var j = 0; j < annots.length; ++j) {
        var a = annots[j];
        var r = a.bound();
        var p = back(r[0], r[1]), q = back(r[2], r[3]);
        print(JSON.stringify({page: n, type: a.getType(),
            rect: [Math.min(p[0], q[0]), Math.min(p[1], q[1]), Math.max(p[0], q[0]), Math.max(p[1], q[1])],
            contents: a.getContents() || "", author: a.hasAuthor() ? (a.getAuthor() || "") : ""}));
    }
}
"""

MAKE_JS = r"""
var doc = new PDFDocument();
var page = doc.addPage([0, 0, 595, 842], 0, {}, "");
doc.insertPage(-1, page);
page = doc.loadPage(0);
var add = function (type, rect, extra) {
    var a = page.createAnnotation(type);
    try { a.setRect(rect); } catch (e) { /* kinds whose rectangle follows their points */ }
    a.setContents(type + " note, a little longer than forty characters");
    a.setAuthor("Author of " + type);
    if (extra) extra(a);
    a.update();
};
add("Text", [50, 50, 70, 70]);
add("FreeText", [100, 50, 250, 90]);
add("Square", [50, 120, 150, 180], function (a) { a.setColor([1, 0, 0]); });
add("Circle", [200, 120, 300, 180], function (a) { a.setInteriorColor([0, 0, 1]); });
add("Line", [50, 200, 300, 260], function (a) { a.setLine([60, 210], [290, 250]); });
add("Polygon", [50, 280, 200, 400], function (a) { a.setVertices([[60, 290], [190, 300], [120, 390]]); });
add("PolyLine", [250, 280, 400, 400], function (a) { a.setVertices([[260, 290], [390, 300], [320, 390]]); });
add("Ink", [50, 420, 200, 500], function (a) { a.setInkList([[[60, 430], [100, 490], [190, 440]]]); });
["Highlight", "Underline", "Squiggly", "StrikeOut"].forEach(function (type, i) {
    add(type, [50, 520 + 30 * i, 250, 540 + 30 * i], function (a) {
        var y = 520 + 30 * i;
        a.setQuadPoints([[50, y + 20, 250, y + 20, 50, y, 250, y]]);
    });
});
add("Stamp", [300, 520, 450, 580]);
add("Caret", [300, 600, 320, 620]);
add("FileAttachment", [300, 650, 320, 670]);
doc.save(scriptArgs[0]);
"""

OURS = re.compile(r'^Page\s+(\d+) annot:\s+(\d+) (\S+) (\S+) (\S+) (\S+) (\S+) flags=\S+ color=\S+ '
                  r'author=("(?:[^"\\]|\\.)*"|-) created=("(?:[^"\\]|\\.)*"|-) '
                  r'contents=("(?:[^"\\]|\\.)*"|-)')


def unquote(text):
    if text == "-":
        return ""
    body = text[1:-1]
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "r": "\r"}.get(m.group(1), m.group(1)), body)


def run_js(script, args):
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as f:
        f.write(script)
        path = f.name
    try:
        done = subprocess.run(["mutool", "run", path] + args, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("mutool run failed: " + done.stderr.strip())
        return done.stdout
    finally:
        os.unlink(path)


def ours(orvia, book, first, last):
    out = subprocess.run([orvia, "info", book, "--pages", f"{first}-{last}", "--annots"], check=True,
                         capture_output=True, text=True).stdout
    listed = []
    for line in out.splitlines():
        m = OURS.match(line)
        if not m:
            continue
        subtype = m.group(3)
        if subtype in ("Popup", "Widget", "Link"):
            continue
        listed.append({"page": int(m.group(1)), "type": subtype,
                       "rect": [float(m.group(i)) for i in range(4, 8)],
                       "author": unquote(m.group(8)), "contents": unquote(m.group(10))})
    return listed


def same_contents(mine, reference):
    if mine.endswith("...") and len(reference) > 40:
        return reference.startswith(mine[:-3])
    return mine == reference


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--make-mupdf":
        run_js(MAKE_JS, [sys.argv[2]])
        return
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    orvia, book = sys.argv[1], sys.argv[2]
    first, last = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (1, 1000000)
    reference = [json.loads(line) for line in run_js(LISTING_JS, [book, str(first), str(last)]).splitlines()
                 if line.startswith("{")]
    mine = ours(orvia, book, first, min(last, 1000000))
    failures = 0
    if len(mine) != len(reference):
        print(f"count: ours {len(mine)}, mutool {len(reference)}")
        failures += 1
    for a, b in zip(mine, reference):
        problems = []
        if a["page"] != b["page"] or a["type"] != b["type"]:
            problems.append(f"page/type {a['page']} {a['type']} vs {b['page']} {b['type']}")
        if any(abs(x - y) > 0.01 for x, y in zip(a["rect"], b["rect"])):
            problems.append(f"rect {a['rect']} vs {b['rect']}")
        if not same_contents(a["contents"], b["contents"]):
            problems.append(f"contents {a['contents']!r} vs {b['contents']!r}")
        if a["author"] != b["author"]:
            problems.append(f"author {a['author']!r} vs {b['author']!r}")
        if problems:
            failures += 1
            print(f"page {a['page']} {a['type']}: " + "; ".join(problems))
    print(f"{len(reference)} annotations compared, {failures} disagreements")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
