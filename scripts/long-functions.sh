#!/bin/sh
# Lists the functions longer than a limit (default 150 lines), longest
# first, as "<lines> <file>:<first line> <name>":
#   scripts/long-functions.sh [LIMIT] [FOLDER...]
# (default folders: Engine Platform Classes tools fuzz bench tests/support).
# Reads the sources with universal-ctags, which knows where each function ends.
limit=150
case "$1" in [0-9]*) limit=$1; shift ;; esac
[ $# -gt 0 ] || set -- Engine Platform Classes tools fuzz bench tests/support
ctags -R -x --_xformat='%{end}|%n|%F|%N' --kinds-c++=f --languages=C++ --langmap=C++:+.inc "$@" 2>/dev/null |
  awk -F'|' -v limit="$limit" '$1 != "" && $1 - $2 + 1 > limit { print $1 - $2 + 1, $3 ":" $2, $4 }' | sort -rn
