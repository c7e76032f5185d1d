#!/bin/sh
# Renders every page of the generated VELM books (vector art, shapes over a
# template and text, from orvia_velm_twins) with orvia and their PDF twins
# with mutool (pdftoppm for the shapes), all at 150 dpi, and scores each
# pair of pages with the shared pixel-comparison tool: a page passes with
# agreement >= 0.99 and ink overlap >= 0.75.
# Usage: scripts/velm-page-check.sh BUILD_DIR [vector|shapes|text]...
# Exits 0 when every page passes, 1 when one fails; skips (exit 0, saying
# so) when mutool, pdftoppm or the comparison tool is not on this machine.
set -u
build=${1:?usage: velm-page-check.sh BUILD_DIR [vector|text]...}
shift
books=${*:-vector shapes text}
compare=${PIXCOMPARE:-/work/shared/tools/pixcompare.py}
python=/usr/bin/python3
for tool in mutool pdftoppm; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "velm-page-check: $tool is missing, skipped"; exit 0
  fi
done
if [ ! -r "$compare" ] || [ ! -x "$python" ]; then
  echo "velm-page-check: $compare is missing, skipped"; exit 0
fi
out=$build/velm-check
rm -rf "$out" && mkdir -p "$out"
"$build/tools/orvia_velm_twins" "$out" || exit 1
failed=0
for book in $books; do
  case $book in
    vector|shapes) pages=20 ;;
    text) pages=50 ;;
    *) echo "velm-page-check: unknown book $book"; exit 2 ;;
  esac
  "$build/tools/orvia" render "$out/$book.velm" --dpi 150 --pages "1-$pages" -o "$out/$book-ours-%d.png" \
    >/dev/null 2>"$out/$book-ours.log" || { echo "$book: orvia render failed"; failed=1; continue; }
  if [ "$book" = shapes ]; then
    p=1
    while [ $p -le $pages ]; do
      pdftoppm -r 150 -png -f $p -l $p -singlefile "$out/$book.pdf" "$out/$book-ref-$p" 2>>"$out/$book-ref.log" \
        || { echo "$book: pdftoppm failed on page $p"; failed=1; }
      p=$((p + 1))
    done
  else
    mutool draw -q -r 150 -o "$out/$book-ref-%d.png" "$out/$book.pdf" "1-$pages" 2>"$out/$book-ref.log" \
      || { echo "$book: mutool failed"; failed=1; continue; }
  fi
  p=1
  while [ $p -le $pages ]; do
    line=$("$python" "$compare" "$out/$book-ours-$p.png" "$out/$book-ref-$p.png" 2>&1)
    verdict=$(echo "$line" | awk '{
      a = -1; i = -1
      for (k = 1; k <= NF; ++k) {
        if ($k ~ /^agree=/) a = substr($k, 7) + 0
        if ($k ~ /^ink_iou=/) i = substr($k, 9) + 0
      }
      print (a >= 0.99 && i >= 0.75) ? "ok" : "FAIL"
    }')
    echo "$book page $p: $line $verdict"
    [ "$verdict" = ok ] || failed=1
    p=$((p + 1))
  done
done
exit $failed
