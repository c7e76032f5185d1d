#!/usr/bin/env python3
"""Prints the floors of the engine: the areas of Engine/ and, inside each
area, its subfolders, each on the floor above everything it includes.

    scripts/include-floors.py [--knot AREA:SUB,SUB,...]... [--check [AREA...]]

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
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
INCLUDE = re.compile(r'^\s*#\s*include\s+"(Engine/[^"]+)"', re.M)

# The knots of each area (see the README's floors).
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
    args = sys.argv[1:]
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
    for area in [None] + areas:
        name = "Engine" if area is None else "Engine/" + area
        edges = graph(area)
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
    return 1 if (check and failed) else 0


if __name__ == "__main__":
    sys.exit(main())
