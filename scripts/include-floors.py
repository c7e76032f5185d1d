#!/usr/bin/env python3
"""Prints the floors of the engine: the areas of Engine/ and, inside each
area, its subfolders, each on the floor above everything it includes.

    scripts/include-floors.py [--check [AREA...]]

A folder includes another when one of its files has `#include "Engine/..."`
of a file there. The files directly in an area's folder are its front (the
package of EPUB, the engine entry of TXT) or its shared helpers: they may
include any subfolder and are left out of the subfolders' floors.
With --check the exit status is 1 when includes go round in a circle (then
no floors exist) and the circle is printed; with areas named after it, only
their circles count (the test suite names the areas that have floors, so
that none loses them).
"""
import os
import re
import sys

# Subfolders that still include each other, per area: a knot counts as one
# folder, so the floors below and above it are printed and checked.
KNOTS = {
    "VELM": ("Document", "Interactive", "PageContent", "Structure"),
}

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
INCLUDE = re.compile(r'^\s*#\s*include\s+"(Engine/[^"]+)"', re.M)


def unit_of(path, depth):
    """The folder a file counts for: Engine/<area> at depth 1, the area's
    subfolder at depth 2 ("." for files directly in the area)."""
    parts = path.split("/")
    if depth == 1:
        return parts[1]
    return parts[2] if len(parts) > 3 else "."


def knot_of(area, unit):
    """The unit as the floors count it: a knot's folders are one."""
    knot = KNOTS.get(area, ())
    return "(" + ", ".join(knot) + ")" if unit in knot else unit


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
            src = knot_of(area, unit_of(rel, 2 if area else 1))
            if src == ".":
                continue
            edges.setdefault(src, set())
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                parts = target.split("/")
                if area and parts[1] != area:
                    continue
                dst = knot_of(area, unit_of(target, 2 if area else 1))
                if dst not in (src, "."):
                    edges[src].add(dst)
                    edges.setdefault(dst, set())
    return edges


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
        floor, cycle = floors(edges)
        if cycle:
            if not checked or (area or "Engine") in checked:
                failed = True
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
