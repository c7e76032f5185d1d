#!/usr/bin/python3
"""Open, count and draw every PDF of a few large Debian documentation packages.

The packages (texlive-pictures-doc, texlive-latex-recommended-doc: several
hundred PDFs from many producers) are downloaded once with `apt-get download`
into the corpus cache outside the checkout and unpacked there:

  ${ORVIA_CORPUS_DIR:-$HOME/.cache/orvia-corpus}/debs/      the packages
  ${ORVIA_CORPUS_DIR:-$HOME/.cache/orvia-corpus}/unpacked/  each unpacked

For each PDF:
  - `orvia info FILE` must exit 0, or 1 or 3 with a message; a signal, a
    sanitizer report or more than --timeout seconds is a failure (the same
    holds for the page 1 rendering below);
  - its page count is compared with `mutool info`'s;
  - page 1 is drawn at 72 dpi by orvia and by `mutool draw` and the two are
    scored with pixcompare.py (agree >= 0.99 and ink >= 0.75 pass).
Counts and shares are taken over the files mutool opens.

Prints the counts and the worst pages; writes one line per file to
OUTPUT/results.tsv and keeps both renderings of the worst pages in OUTPUT/worst.
Exits 1 when a file crashed, timed out or exited in a way the front end does
not promise, 0 otherwise.

Usage: pdf-corpus-check.py [--orvia BIN] [-j N] [--pixcompare PATH] [--output DIR]
"""
import argparse
import concurrent.futures
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PACKAGES = ("texlive-pictures-doc", "texlive-latex-recommended-doc")
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SANITIZER = re.compile(r"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|"
                       r"SUMMARY: (Address|Leak|Undefined|Memory|Thread)Sanitizer")
AGREE, INK = 0.99, 0.75


def corpus_dir():
    return os.environ.get("ORVIA_CORPUS_DIR") or os.path.join(os.path.expanduser("~"), ".cache",
                                                                 "orvia-corpus")


def default_pixcompare():
    """The shared tools sit beside the checkout; a worktree finds them beside its main checkout."""
    candidates = [os.path.join(REPO, "..", "shared", "tools", "pixcompare.py")]
    try:
        common = subprocess.run(["git", "-C", REPO, "rev-parse", "--path-format=absolute",
                                 "--git-common-dir"], capture_output=True, text=True).stdout.strip()
        if common:
            candidates.append(os.path.join(os.path.dirname(common), "..", "shared", "tools",
                                           "pixcompare.py"))
    except OSError:
        pass
    for path in candidates:
        if os.path.isfile(path):
            return os.path.normpath(path)
    return os.path.normpath(candidates[0])


def fetch(corpus):
    """Downloads and unpacks each package once; returns the folders holding the PDFs."""
    debs = os.path.join(corpus, "debs")
    os.makedirs(debs, exist_ok=True)
    folders = []
    for package in PACKAGES:
        found = sorted(glob.glob(os.path.join(debs, package + "_*.deb")))
        if not found:
            print(f"downloading {package} into {debs}", file=sys.stderr)
            run = subprocess.run(["apt-get", "download", "-q", package], cwd=debs,
                                 capture_output=True, text=True)
            found = sorted(glob.glob(os.path.join(debs, package + "_*.deb")))
            if not found:
                sys.exit(f"cannot download {package}: {run.stderr.strip()}")
        deb = found[-1]
        target = os.path.join(corpus, "unpacked", package)
        stamp = os.path.join(target, ".unpacked-" + os.path.basename(deb))
        if not os.path.exists(stamp):
            shutil.rmtree(target, ignore_errors=True)
            os.makedirs(target)
            subprocess.run(["dpkg-deb", "-x", deb, target], check=True)
            open(stamp, "w").close()
        folders.append(target)
    return folders


def pdfs_in(folders):
    seen, files = set(), []
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                path = os.path.join(root, name)
                if not name.lower().endswith(".pdf") or not os.path.isfile(path):
                    continue
                real = os.path.realpath(path)
                if real not in seen:
                    seen.add(real)
                    files.append(path)
    return sorted(files)


def run_orvia(args, timeout):
    """Runs the front end; returns (state, exit code, output, seconds).

    state: ok (exit 0), refused (1 or 3 with a message), crashed (a signal or a
    sanitizer report), timeout, or bad-exit (any other ending)."""
    start = time.monotonic()
    try:
        run = subprocess.run(args, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "timeout", None, "", time.monotonic() - start
    seconds = time.monotonic() - start
    out = run.stdout.decode("utf-8", "replace")
    err = run.stderr.decode("utf-8", "replace")
    if SANITIZER.search(err):
        return "crashed", run.returncode, err, seconds
    if run.returncode < 0:
        return "crashed", run.returncode, "signal " + signal.Signals(-run.returncode).name, seconds
    if run.returncode == 0:
        return "ok", 0, out, seconds
    if run.returncode in (1, 3) and err.strip():
        return "refused", run.returncode, err.strip(), seconds
    return "bad-exit", run.returncode, (err or out).strip(), seconds


def pages_in(text):
    match = re.search(r"^Pages:\s*(\d+)", text, re.MULTILINE)
    return int(match.group(1)) if match else None


def check(path, options, scratch):
    result = {"file": path, "state": "", "note": "", "ours": None, "ref": None,
              "agree": None, "ink": None, "render": ""}
    state, _, output, seconds = run_orvia([options.orvia, "info", path], options.timeout)
    result["state"] = state
    if state == "ok":
        result["ours"] = pages_in(output)
    elif state == "timeout":
        result["note"] = f"info over {options.timeout:g} s"
    else:
        result["note"] = output.splitlines()[0][:160] if output else ""
    try:
        ref = subprocess.run(["mutool", "info", path, "1"], capture_output=True,
                             timeout=options.timeout * 3)
        result["ref"] = pages_in(ref.stdout.decode("utf-8", "replace"))
    except subprocess.TimeoutExpired:
        pass
    if state != "ok" or result["ref"] is None:
        return result

    folder = tempfile.mkdtemp(dir=scratch)
    ours, theirs = os.path.join(folder, "ours.png"), os.path.join(folder, "ref.png")
    try:
        render, _, output, seconds = run_orvia(
            [options.orvia, "render", path, "--dpi", "72", "--pages", "1", "-o", ours],
            options.timeout)
        result["render"] = render
        if render != "ok":
            result["note"] = (f"render over {options.timeout:g} s" if render == "timeout"
                              else "render: " + (output.splitlines()[0][:160] if output else ""))
            return result
        try:
            subprocess.run(["mutool", "draw", "-q", "-r", "72", "-o", theirs, path, "1"],
                           capture_output=True, timeout=options.timeout * 3)
        except subprocess.TimeoutExpired:
            pass
        if not os.path.isfile(theirs):
            result["render"] = "no-reference"
            return result
        score = subprocess.run(["/usr/bin/python3", options.pixcompare, ours, theirs],
                               capture_output=True, text=True)
        match = re.search(r"agree=([\d.]+) ink_iou=([\d.]+)", score.stdout)
        if match:
            result["agree"], result["ink"] = float(match.group(1)), float(match.group(2))
        else:
            result["agree"] = result["ink"] = 0.0
            result["note"] = "compare: " + score.stdout.strip()
        result["folder"] = folder
        return result
    finally:
        if "folder" not in result:
            shutil.rmtree(folder, ignore_errors=True)


def share(count, total):
    return f"{count}/{total} ({100.0 * count / total:.1f}%)" if total else f"{count}/0"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--orvia", default=os.path.join(REPO, "build", "tools", "orvia"))
    parser.add_argument("--pixcompare", default=default_pixcompare())
    parser.add_argument("-j", "--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=20.0, help="seconds per run of orvia")
    parser.add_argument("--output", default=os.path.join(REPO, "build", "corpus-check"))
    parser.add_argument("--worst", type=int, default=20, help="pages listed (default 20)")
    parser.add_argument("--match", default="", help="only files whose path contains this")
    options = parser.parse_args()
    for tool, path in (("orvia", options.orvia), ("pixcompare.py", options.pixcompare)):
        if not os.path.isfile(path):
            sys.exit(f"{tool} not found at {path}")
    if shutil.which("mutool") is None:
        sys.exit("mutool not found (Debian package mupdf-tools)")

    folders = fetch(corpus_dir())
    files = [f for f in pdfs_in(folders) if options.match in f]
    unpacked = os.path.join(corpus_dir(), "unpacked")
    shutil.rmtree(options.output, ignore_errors=True)
    scratch = os.path.join(options.output, "scratch")
    os.makedirs(scratch)

    start = time.monotonic()
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        futures = [pool.submit(check, f, options, scratch) for f in files]
        for done, future in enumerate(concurrent.futures.as_completed(futures), start=1):
            results.append(future.result())
            if sys.stderr.isatty():
                print(f"\r{done}/{len(files)}", end="", file=sys.stderr, flush=True)
    if sys.stderr.isatty():
        print(file=sys.stderr)
    results.sort(key=lambda r: r["file"])

    def rel(path):
        return os.path.relpath(path, unpacked)

    with open(os.path.join(options.output, "results.tsv"), "w") as out:
        out.write("file\tinfo\tpages\tmutool_pages\trender\tagree\tink\tnote\n")
        for r in results:
            out.write("\t".join(str(v if v is not None else "") for v in (
                rel(r["file"]), r["state"], r["ours"], r["ref"], r["render"], r["agree"],
                r["ink"], r["note"])) + "\n")

    by_state = {s: [r for r in results if r["state"] == s or r["render"] == s]
                for s in ("crashed", "timeout", "bad-exit")}
    opened = [r for r in results if r["state"] == "ok"]
    refused = [r for r in results if r["state"] == "refused"]
    reference = [r for r in results if r["ref"] is not None]
    counts_agree = [r for r in reference if r["ours"] == r["ref"]]
    scored = [r for r in reference if r["agree"] is not None]
    pages_agree = [r for r in scored if r["agree"] >= AGREE and r["ink"] >= INK]

    print(f"{len(results)} PDF files of {', '.join(PACKAGES)} "
          f"({time.monotonic() - start:.0f} s, -j {options.jobs})")
    print(f"  opened {len(opened)}, refused {len(refused)}, crashed {len(by_state['crashed'])}, "
          f"timed out {len(by_state['timeout'])}, other exits {len(by_state['bad-exit'])}")
    print(f"  mutool opens {len(reference)}; of those:")
    print(f"  page counts agreeing {share(len(counts_agree), len(reference))}")
    print(f"  page 1 agreeing {share(len(pages_agree), len(reference))} "
          f"(agree >= {AGREE}, ink >= {INK}; {len(scored)} scored)")
    for label, rows in (("crashed", by_state["crashed"]), ("timed out", by_state["timeout"]),
                        ("other exits", by_state["bad-exit"]),
                        ("refused, mutool opens", [r for r in refused if r["ref"] is not None]),
                        ("page count differs", [r for r in opened if r["ref"] is not None
                                                and r["ours"] != r["ref"]]),
                        ("page 1 not drawn", [r for r in reference
                                              if r["state"] == "ok" and r["agree"] is None])):
        if rows:
            print(f"{label}:")
            for r in rows[:40]:
                extra = f"{r['ours']} pages, mutool {r['ref']}" if label == "page count differs" \
                    else r["note"]
                print(f"  {rel(r['file'])}: {extra}")

    worst = sorted(scored, key=lambda r: (min(r["agree"], r["ink"]), r["agree"]))
    worst = [r for r in worst if r not in pages_agree][:options.worst]
    if worst:
        kept = os.path.join(options.output, "worst")
        os.makedirs(kept)
        print(f"worst {len(worst)} pages (renderings in {kept}):")
        for rank, r in enumerate(worst, start=1):
            for side in ("ours", "ref"):
                shutil.move(os.path.join(r["folder"], side + ".png"),
                            os.path.join(kept, f"{rank:02d}-{side}.png"))
            print(f"  {rank:2d} agree={r['agree']:.4f} ink={r['ink']:.4f} {rel(r['file'])}")
    shutil.rmtree(scratch, ignore_errors=True)
    failed = by_state["crashed"] or by_state["timeout"] or by_state["bad-exit"]
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
