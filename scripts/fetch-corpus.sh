#!/usr/bin/env bash
# Fetches the real documents the corpus tests read (Debian packages, with
# `apt-get download`) into a cache outside the checkout, unpacks them and
# lays the documents out in one flat folder by name:
#
#   ${ORVIA_CORPUS_DIR:-$HOME/.cache/orvia-corpus}/
#     debs/      the downloaded packages
#     unpacked/  each package unpacked (dpkg-deb -x)
#     docs/      the documents: lshort-zh-cn.pdf, cnbook.pdf, texproposal.pdf,
#                ctex-faq.pdf, asymptote-manual-zh-cn.pdf,
#                asymptote-by-example-zh-cn.pdf, cplusplus.pdf, gri.pdf,
#                fullrefman.pdf, the EPUB books of the two EPUB packages, and
#                freedesktop.org.xml (the XML DOM benchmark's document)
#
# A package is downloaded once; later runs are served from the cache. When a
# download fails (no network), what is missing is reported and the script
# still exits 0: the corpus tests then skip with a message.
set -uo pipefail

CORPUS="${ORVIA_CORPUS_DIR:-$HOME/.cache/orvia-corpus}"
DEBS="$CORPUS/debs"
UNPACKED="$CORPUS/unpacked"
DOCS="$CORPUS/docs"
mkdir -p "$DEBS" "$UNPACKED" "$DOCS" || exit 0

# package: documents to take from it (by file name; *.epub takes every book)
declare -A WANTED=(
  [texlive-lang-chinese]="lshort-zh-cn.pdf cnbook.pdf texproposal.pdf ctex-faq.pdf asymptote-manual-zh-cn.pdf asymptote-by-example-zh-cn.pdf"
  [c++-annotations-pdf]="cplusplus.pdf"
  [gri-pdf-doc]="gri.pdf.gz"
  [r-doc-pdf]="fullrefman.pdf"
  [ubuntu-packaging-guide-epub]="*.epub"
  [live-manual-epub]="*.epub"
  [shared-mime-info]="freedesktop.org.xml"
)

missing=()
for package in "${!WANTED[@]}"; do
  deb=$(ls "$DEBS"/"${package}"_*.deb 2>/dev/null | head -n 1)
  if [[ -z "$deb" ]]; then
    if ! (cd "$DEBS" && apt-get download -q "$package" >/dev/null 2>&1); then
      missing+=("$package")
      continue
    fi
    deb=$(ls "$DEBS"/"${package}"_*.deb 2>/dev/null | head -n 1)
    [[ -n "$deb" ]] || { missing+=("$package"); continue; }
  fi
  target="$UNPACKED/$package"
  stamp="$target/.unpacked-$(basename "$deb")"
  linked="$target/.linked"
  if [[ -e "$stamp" && -e "$linked" ]]; then
    continue
  fi
  if [[ ! -e "$stamp" ]]; then
    rm -rf "$target"
    mkdir -p "$target"
    if ! dpkg-deb -x "$deb" "$target"; then
      missing+=("$package")
      continue
    fi
    touch "$stamp"
  fi
  complete=1
  for name in ${WANTED[$package]}; do
    if [[ "$name" == "*.epub" ]]; then
      found=$(find "$target" -name '*.epub' -type f)
    else
      found=$(find "$target" -name "$name" -type f | head -n 1)
    fi
    if [[ -z "$found" ]]; then
      missing+=("$package:$name")
      complete=0
      continue
    fi
    while IFS= read -r file; do
      base=$(basename "$file")
      if [[ "$base" == *.pdf.gz ]]; then
        out="$DOCS/${base%.gz}"
        [[ -s "$out" ]] || { gunzip -c "$file" >"$out.tmp" && mv "$out.tmp" "$out"; }
      else
        ln -sfn "$file" "$DOCS/$base"
      fi
    done <<<"$found"
  done
  [[ $complete -eq 1 ]] && touch "$linked"
done

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "fetch-corpus: not available (the corpus tests that need them skip): ${missing[*]}" >&2
fi
exit 0
