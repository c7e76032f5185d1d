#!/bin/sh
# Fails when BINARY names a shared object in its dynamic section beyond the
# allowed ones (the C library, libm, the loader and libunibreak, which
# Debian ships without an archive): a library that slips back to shared
# linking costs every short command its mapping and relocation.
# Usage: needed-libraries.sh BINARY
set -eu
binary=$1
extra=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
  grep -v -x -E 'libc\.so\.6|libm\.so\.6|ld-linux-x86-64\.so\.2|libunibreak\.so\.[0-9]+' || true)
if [ -n "$extra" ]; then
  echo "$binary loads more than the C library, libm and libunibreak:" $extra
  exit 1
fi
echo "$binary: only the C library, libm and libunibreak"
