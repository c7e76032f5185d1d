#!/usr/bin/env python3
"""Prints the floors of the engine: the areas of Engine/ and, inside each
area, its subfolders, each on the floor above everything it includes.

    scripts/include-floors.py [--root DIR] [--knot AREA:SUB,SUB,...]... [--check [AREA...]]

--root reads another tree than the checkout (the test's small fixture).

A folder includes another when one of its files has `#include "Engine/..."`
of a file there. The files directly in an area's folder are its front (the
package of EPUB, the engine entry of TXT) or its shared helpers: they may
include any subfolder and are left out of the subfolders' floors.
With --check the exit status is 1 when includes go round in a circle (then
no floors exist) and the circle is printed; with areas named after it, only
their circles count (the test suite names the areas that have floors, so
that none loses them).

A knot is a set of subfolders of an area whose files still include each
other. KNOTS below names them (--knot adds one): a knot counts as one unit,
so the floors below it, above it and between knots are checked all the same.
A knot whose members no longer all reach each other fails the check too, so
that the list shrinks as loops are broken.

Above the engine stand Platform/, Classes/ and tools/, in that order: no file
of Platform/ includes Classes/ or tools/, none of Classes/ includes tools/,
and the subfolders of Platform/ and of Classes/ have floors of their own,
printed and checked as an area's are (named "Platform" and "Classes"). The
floors of Classes/ also keep the order CLASSES_ORDER below names (the
reading kit's core, engines, views, controller and scene, and the
annotations between them): no file includes a floor after its own. The
kit's core, annotations and engines (BOOK_LAYER) are the book layer, a
library below the views: none of their files includes the platform's views
or a floor of Classes/ that stands on them (BOOK_LAYER_BELOW).
From there the engine is reached through faces only. FACES below names, per
area of Engine/, the headers a file above may include: each format engine
has one face header that gathers its interfaces, entry functions, result
codes and the calls a reader makes besides; the shared floors (Base,
Filter, Render, Layout) list the few headers of value types, result codes,
character conversions, files, the bitmap buffer, image codecs and the font
registry that the floors above use. With --check an include from above of
any other header of an area fails, whatever areas are named; an engine
whose face header does not exist yet is listed but not counted. The few
files above that write the engine's own formats through its writers
(WRITERS below) may include the headers listed for them, and no other.
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
INCLUDE = re.compile(r'^\s*#\s*include\s+"(Engine/[^"]+)"', re.M)

# The headers of each area of Engine/ that Platform/, Classes/ and tools/ may
# include, relative to the area's folder.
FACES = {
    "Base": [
        "ByteReader.h",             # bounded reads of file formats
        "Charset.h",                # UTF-8, UTF-16 and code-page conversions
        "Crypto/Base64Codec.h",
        "DoubleRect.h",
        "EngineLog.h",              # the decoders' messages, for the program's log
        "EngineRecords.h",          # the boxes and records the interfaces pass
        "EngineResult.h",           # the engine's status codes
        "FileSystem.h",             # temporary files, replacing a file
        "MD5.h",
        "NumberParse.h",            # numbers and hex digits read from text
        "TextHelpers.h",            # small text helpers
        "WideString.h",
        "XmlEventReader.h",         # the XML event reader
    ],
    "Filter": [],
    "Render": [
        "Device/BitmapBuffer.h",    # the caller's pixel buffer pages are drawn into
        "Device/DrawDevice.h",      # the drawing device over it
        "Font/FontCache.h",         # the process's faces, opened through FreeType's cache
        "Font/FontRegistry.h",      # font names to files
        "Font/FreeTypeLibrary.h",
        "Font/IFontRegistry.h",
        "Font/ResourceFonts.h",     # the row form of the fonts the build links in
        "Font/SystemFonts.h",       # the fonts fontconfig lists
        "Image/ImageDecoder.h",     # image codecs
        "Image/JPEGImageEncoder.h",
        "Image/MemoryImageStream.h",
        "Image/PNGImageEncoder.h",
        "Image/RasterBitmap.h",
    ],
    # The simple block processor and the font engine the VELM text renderer
    # hands out, the processor's enumerator and their records: the reading
    # kit lays its TXT pages out and picks each character's face through them.
    "Layout": [
        "Font/IMPFontEngine.h",
        "LayoutTypes.h",
        "Simple/ISimpleBlockLayoutEnumerator.h",
        "Simple/ISimpleBlockProcessor.h",
    ],
    "PDF": ["PDFEngine.h"],
    "EPUB": ["EPUBEngine.h"],
    "VELM": ["VELMEngine.h"],
    "TXT": ["TXTEngine.h"],
    "Set": ["EngineSet.h"],         # the one start and stop of all the engines
}
# The files above the engine that write the engine's own file formats
# through its own writers, which no face offers, and the headers inside the
# engine each may include besides the faces: the book builders of the
# build's generators (tools/gen/books), which the tests share. A listed header
# the file no longer includes fails the check too, so that the list shrinks.
WRITERS = {
    "tools/gen/books/VelmBook.cpp": [
        "Engine/VELM/Binding/DocContext.h",     # parts written under their keys and filters
        "Engine/VELM/Document/DocInfo.h",       # a document's metadata
        "Engine/VELM/Document/PackageRoot.h",   # the package's root part
        "Engine/VELM/Package/VPKPackage.h",     # the package file
        "Engine/VELM/Security/SecurityPart.h",  # the passwords and keys of a protected book
    ],
    "tools/gen/books/VelmTwinText.cpp": [
        "Engine/Base/EFCIndexFile.h",           # the embedded font cluster
        "Engine/Base/Stream/DynamicMemoryStream.h",  # the cluster written into memory
        "Engine/Render/Subset/TrueTypeSubsetter.h",  # the fonts cut to the text's glyphs
    ],
}
# The format engines: one face header each, checked once it exists.
ENGINES = ("PDF", "EPUB", "VELM", "TXT")
# The floors above the engine, lowest first.
ABOVE = ("Platform", "Classes", "tools")
ABOVE_INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:Platform|Classes|tools)/[^"]+)"', re.M)

# The floors of Classes/, lowest first: a file of one may include the floors
# before it, never one after it. The reading kit is split into its
# subfolders (its core, the format engines, the views, the controller and the
# scene), and the annotations into their own files and their views, which
# stand between the kit's views and its controller.
CLASSES_ORDER = ("Store",
                 # The application's path helpers and usage events and the
                 # store's records, below the settings, whose files lie at
                 # those paths and whose account fills the login record.
                 "AppShell/Global", "BookStore/Records",
                 "Settings", "Kit/Core", "Annotation", "Kit/Engines", "Kit/Views",
                 "Annotation/Views", "Kit/Controller", "Kit/Scene",
                 # The application above the kit: the store's download queue,
                 # then the library's records, database and model.
                 "BookStore", "BookManager/Library",
                 # The sharing of a selected text and the wifi transfer
                 # screens, which the reading screen opens too.
                 "Share", "WifiTransfer",
                 # The reading screen, below the library screen.
                 "BookViewer",
                 # The store's screens the library screen presents.
                 "BookStore/Screens",
                 # The library screen, then the application shell on top.
                 "BookManager", "AppShell")

# The book layer: the floors of CLASSES_ORDER that make the library below
# the views, which a program without views reads books through; and what its
# files may not include: the platform's views, its system services, which
# stand on them, and the settings, whose screens are views.
BOOK_LAYER = ("Kit/Core", "Annotation", "Kit/Engines")
BOOK_LAYER_BELOW = ("Platform/Views/", "Platform/System/", "Classes/Settings/")

# The knots of each area (see the floors in docs/layout.md).
KNOTS = {
    "PDF": [],
    "VELM": [],
}


def unit_of(path, depth):
    """The folder a file counts for: Engine/<area> at depth 1, the area's
    subfolder at depth 2 ("." for files directly in the area)."""
    parts = path.split("/")
    if depth == 1:
        return parts[1]
    return parts[2] if len(parts) > 3 else "."


def graph(area):
    """Edges between the units of one area (area None: between areas)."""
    edges = {}
    base = os.path.join(ROOT, "Engine", area) if area else os.path.join(ROOT, "Engine")
    for folder, _, files in os.walk(base):
        for name in files:
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, ROOT).replace(os.sep, "/")
            src = unit_of(rel, 2 if area else 1)
            if src == ".":
                continue
            edges.setdefault(src, set())
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                parts = target.split("/")
                if area and parts[1] != area:
                    continue
                dst = unit_of(target, 2 if area else 1)
                if dst not in (src, "."):
                    edges[src].add(dst)
                    edges.setdefault(dst, set())
    return edges


def sources(top):
    """(path relative to ROOT, text) of every source file under top."""
    for folder, _, files in os.walk(os.path.join(ROOT, top)):
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".c")):
                full = os.path.join(folder, name)
                with open(full, encoding="utf-8", errors="replace") as f:
                    yield os.path.relpath(full, ROOT).replace(os.sep, "/"), f.read()


def above_unit(path):
    """The unit a file of Platform/ or Classes/ counts for: its subfolder, or
    for Classes/ the floor of CLASSES_ORDER it lies in ("." for the files
    directly in the folder, its front)."""
    parts = path.split("/")
    if len(parts) <= 2:
        return "."
    if parts[0] == "Classes" and len(parts) > 3 and "/".join(parts[1:3]) in CLASSES_ORDER:
        return "/".join(parts[1:3])
    return parts[1]


def above_graph(top):
    """Edges between the subfolders of Platform/ or Classes/ (files directly
    in the folder count as its front, as an area's do)."""
    edges = {}
    for rel, text in sources(top):
        src = above_unit(rel)
        if src == ".":
            continue
        edges.setdefault(src, set())
        for target in ABOVE_INCLUDE.findall(text):
            tparts = target.split("/")
            if tparts[0] != top:
                continue
            dst = above_unit(target)
            if dst not in (src, "."):
                edges[src].add(dst)
                edges.setdefault(dst, set())
    return edges


def face_faults():
    """Lines naming every include from above that goes past a face or up a
    floor, and the faces not yet there, as (counts, line)."""
    faults = []
    for area, headers in FACES.items():
        for header in headers:
            if not os.path.isfile(os.path.join(ROOT, "Engine", area, header)):
                pending = area in ENGINES
                faults.append((not pending, f"Engine/{area}/{header}: no such face"
                               + (" yet; includes of Engine/" + area + " are not checked" if pending else "")))
    for level, top in enumerate(ABOVE):
        for rel, text in sources(top):
            included = INCLUDE.findall(text)
            for target in included:
                area, inner = target.split("/", 2)[1:]
                faced = FACES.get(area)
                if faced is not None and inner in faced:
                    continue
                if target in WRITERS.get(rel, ()):
                    continue
                pending = area in ENGINES and faced and not all(
                    os.path.isfile(os.path.join(ROOT, "Engine", area, h)) for h in faced)
                if pending:
                    continue
                face = ", ".join("Engine/" + area + "/" + h for h in faced or []) or "none"
                faults.append((True, f"{rel}: includes {target}, inside the engine (face of {area}: {face})"))
            for target in ABOVE_INCLUDE.findall(text):
                if ABOVE.index(target.split("/")[0]) > level:
                    faults.append((True, f"{rel}: includes {target}, a floor above {top}"))
            for target in WRITERS.get(rel, ()):
                if target not in included:
                    faults.append((True, f"{rel}: no longer includes {target}; take it off WRITERS"))
    return faults


def order_faults():
    """Lines naming every include of Classes/ from a floor of CLASSES_ORDER
    up to a later one."""
    faults = []
    for rel, text in sources("Classes"):
        src = above_unit(rel)
        if src not in CLASSES_ORDER:
            continue
        for target in ABOVE_INCLUDE.findall(text):
            dst = above_unit(target)
            if dst in CLASSES_ORDER and CLASSES_ORDER.index(dst) > CLASSES_ORDER.index(src):
                faults.append(f"{rel}: includes {target}, a floor above {src}")
    return faults


def book_faults():
    """Lines naming every include of a file of the book layer that reaches
    the views."""
    faults = []
    for rel, text in sources("Classes"):
        if above_unit(rel) not in BOOK_LAYER:
            continue
        for target in ABOVE_INCLUDE.findall(text):
            if target.startswith(BOOK_LAYER_BELOW):
                faults.append(f"{rel}: includes {target}, above the book layer")
    return faults


def reaches(edges, start):
    """The units start reaches through includes, start among them."""
    seen, todo = {start}, [start]
    while todo:
        for v in edges.get(todo.pop(), ()):
            if v not in seen:
                seen.add(v)
                todo.append(v)
    return seen


def loose_knot(edges, knot):
    """The members of knot that do not reach, or are not reached by, its
    first member (an empty list when the knot still holds)."""
    members = [m for m in knot if m in edges]
    if not members:
        return list(knot)
    first = members[0]
    down = reaches(edges, first)
    return [m for m in knot if m not in down or first not in reaches(edges, m)]


def tie(edges, knots):
    """The edges with every knot made one unit, named "{A, B, ...}"."""
    name = {}
    for knot in knots:
        label = "{" + ", ".join(sorted(knot)) + "}"
        for member in knot:
            name[member] = label
    tied = {}
    for u, targets in edges.items():
        src = name.get(u, u)
        tied.setdefault(src, set())
        for v in targets:
            dst = name.get(v, v)
            if dst != src:
                tied[src].add(dst)
                tied.setdefault(dst, set())
    return tied


def floors(edges):
    """Floor of every unit, or (None, cycle) when the includes go round."""
    floor, state, stack = {}, {}, []

    def visit(u):
        if state.get(u) == "done":
            return None
        if state.get(u) == "open":
            return stack[stack.index(u):] + [u]
        state[u] = "open"
        stack.append(u)
        level = 0
        for v in sorted(edges[u]):
            cycle = visit(v)
            if cycle:
                return cycle
            level = max(level, floor[v] + 1)
        stack.pop()
        state[u] = "done"
        floor[u] = level
        return None

    for u in sorted(edges):
        cycle = visit(u)
        if cycle:
            return None, cycle
    return floor, None


def main():
    global ROOT
    args = sys.argv[1:]
    if "--root" in args:
        at = args.index("--root")
        if at + 1 >= len(args):
            print("--root wants a folder", file=sys.stderr)
            return 2
        ROOT = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    knots = {area: list(sets) for area, sets in KNOTS.items()}
    while "--knot" in args:
        at = args.index("--knot")
        if at + 1 >= len(args) or ":" not in args[at + 1]:
            print("--knot wants AREA:SUB,SUB,...", file=sys.stderr)
            return 2
        area, members = args[at + 1].split(":", 1)
        knots.setdefault(area, []).append(tuple(m for m in members.split(",") if m))
        del args[at:at + 2]
    check = "--check" in args
    checked = [a for a in args if a != "--check"]
    failed = False
    areas = sorted(d for d in os.listdir(os.path.join(ROOT, "Engine"))
                   if os.path.isdir(os.path.join(ROOT, "Engine", d)))
    units = [(a, "Engine" if a is None else "Engine/" + a, graph(a)) for a in [None] + areas]
    units += [(top, top, above_graph(top)) for top in ABOVE if top != "tools"]
    for area, name, edges in units:
        if len(edges) < 2:
            continue
        counts = not checked or (area or "Engine") in checked
        area_knots = knots.get(area, []) if area else []
        for knot in area_knots:
            loose = loose_knot(edges, knot)
            if loose:
                failed = failed or counts
                members = ", ".join(sorted(knot))
                print(f"{name}: in the knot {{{members}}}, {', '.join(loose)} no longer include round with the rest")
        floor, cycle = floors(tie(edges, area_knots))
        if cycle:
            failed = failed or counts
            print(f"{name}: includes go round: {' -> '.join(cycle)}")
            continue
        rows = {}
        for unit, level in floor.items():
            rows.setdefault(level, []).append(unit)
        line = " < ".join(", ".join(sorted(rows[k])) for k in sorted(rows))
        print(f"{name}: {line}")
    for line in order_faults() + book_faults():
        failed = failed or not checked or "Classes" in checked
        print(line)
    for counts, line in face_faults():
        failed = failed or counts
        print(line)
    return 1 if (check and failed) else 0


if __name__ == "__main__":
    sys.exit(main())
