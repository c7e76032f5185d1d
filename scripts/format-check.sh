#!/bin/sh
# Fails when a C++ file of the folders kept in the repository's clang-format
# style drifts from it, and names the files:
#   scripts/format-check.sh [FOLDER...]
# (default folders: Classes Platform tools). --fix formats them in place.
# Reads what git tracks, so a build folder or a scratch file is never looked at.
cd "$(dirname "$0")/.." || exit 2
fix=0
[ "$1" = "--fix" ] && { fix=1; shift; }
[ $# -gt 0 ] || set -- Classes Platform tools
command -v clang-format >/dev/null || { echo "format-check: clang-format is not installed" >&2; exit 2; }
if [ $fix = 1 ]; then
  git ls-files -z -- "$@" | grep -z -E '\.(c|cc|cpp|h|hpp)$' | xargs -0 -r -P "$(nproc)" -n 20 clang-format -i
  exit 0
fi
drift=$(git ls-files -z -- "$@" | grep -z -E '\.(c|cc|cpp|h|hpp)$' |
  xargs -0 -r -P "$(nproc)" -n 20 clang-format --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$drift" ]; then
  echo "These files drift from .clang-format (scripts/format-check.sh --fix formats them):"
  echo "$drift"
  exit 1
fi
