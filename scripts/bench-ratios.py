#!/usr/bin/env python3
"""Prints one line per benchmark pair <Name>/ours and <Name>/ref:
   <Name> ratio=<ref time / ours time>   (above 1: ours is faster),
or <Name> missing when a side did not run or reported an error (a skipped
run carries no time worth dividing).
A pair may carry arguments after the side (<Name>/ours/1024); the side is the
path component that reads "ours" or "ref". With --benchmark_repetitions each
side's time is the median of its repetitions."""
import json
import statistics
import sys


def split(name):
    # Pairs timed by the wall clock (work done in child processes) carry a
    # "real_time" component, pairs timed by the whole process's CPU time a
    # "process_time" one; neither is part of the pair's name. Fixed
    # iteration counts ("iterations:3") are settings, not names either. A
    # pair that measures something other than time (PdfRenderPeak: peak
    # memory) reports it as manual time, compared as the wall clock is.
    parts = [p for p in name.split("/")
             if p not in ("real_time", "process_time", "manual_time")
             and not p.startswith(("iterations:", "repeats:"))]
    for i, p in enumerate(parts):
        if p in ("ours", "ref"):
            return "/".join(parts[:i] + parts[i + 1:]), p
    return None, None


def main(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    pairs = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        key, side = split(b["name"])
        if key is None:
            continue
        clock = "real_time" if "/real_time" in b["name"] or "/manual_time" in b["name"] else "cpu_time"
        sides = pairs.setdefault(key, {})
        if b.get("error_occurred"):
            sides[side] = None
        elif sides.get(side, []) is not None:
            sides.setdefault(side, []).append(float(b[clock]))
    for key in sorted(pairs):
        ours, ref = (statistics.median(t) if t else None
                     for t in (pairs[key].get("ours"), pairs[key].get("ref")))
        if not ours or not ref:
            print(f"{key} missing")
        else:
            print(f"{key} ratio={ref / ours:.2f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bench.json")
