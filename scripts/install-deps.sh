#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the
# fuzzers need. Idempotent: packages already present are not touched, and apt
# is only called when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3
  # the style check of .ci/run (scripts/format-check.sh)
  clang-format
  # the linker of every executable (cmake/BuildSpeed.cmake)
  lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # reference layout of the pagination benchmark
  libpango1.0-dev
  # reference ZIP reader of the benchmarks, and bsdtar to list test archives
  libarchive-dev libarchive-tools
  # lsar lists the RAR archives the tests write (the import of handed-in archives)
  unar
  # reference ZIP reader of the EPUB package benchmark
  libzip-dev
  # reference CSS compiler of the style sheet benchmark
  libsass-dev
  # fuzzers (clang with libFuzzer and the sanitizer runtimes)
  clang-14 libclang-rt-14-dev
  # engine base, streams, crypto, codecs
  zlib1g-dev libssl-dev libjpeg62-turbo-dev libjbig2dec0-dev libopenjp2-7-dev
  # DOM library of the VELM XML tools, and libxml2 for the XML writer benchmark
  libpugixml-dev libxml2-dev
  # drawing devices and image decoders
  libcairo2-dev libpixman-1-dev libpng-dev libgif-dev libtiff-dev
  # font service and layout
  libfreetype-dev libunibreak-dev
  # XML reader of the EPUB engine
  libexpat1-dev
  # CRC-32 of ZIP members
  libdeflate-dev
  # free fonts of the resource font folder
  fonts-dejavu-core fonts-liberation2 fonts-urw-base35 fonts-wqy-zenhei fonts-arphic-uming
  # reference subsetter of the font-subsetting benchmark (libharfbuzz-subset0)
  libharfbuzz-dev
  # the StandardEncoding vector read by gen-pdf-font-tables.py
  fonttools
  # sources of the layout resources (hyphenation patterns, Unicode blocks)
  hyphen-en-us hyphen-de unicode-data
  # sources of the PDF engine's CMaps, CID-to-Unicode tables and glyph names
  poppler-data aglfn
  # Ghostscript's MacExpertEncoding vector, read by gen-pdf-font-tables.py
  libgs10-common
  # the DeviceCMYK table: lcms2 samples Ghostscript's CMYK profile
  liblcms2-dev libgs-common
  # PDF reference programs for the real-file checks
  qpdf poppler-utils mupdf-tools
  # poppler-glib: the reference of the VELM page search benchmarks
  libpoppler-glib-dev
  # the font list the front end registers with the PDF engine
  libfontconfig-dev
  # fc-scan, the reference of the font list's system-section benchmark
  fontconfig
  # reference lexer of the PDF syntax benchmark (the package names none of the
  # libraries its static library needs)
  libmupdf-dev libmujs-dev libgumbo-dev
  # reference of the PDF file parser's benchmark
  libqpdf-dev
  # qpdf's JSON view of test files, read by the tests
  nlohmann-json3-dev
  # the platform foundation: case mapping, collation and dates
  libicu-dev
  # reference property-list reader and writer of the plist benchmarks
  libplist-dev
  # the UUIDs that name new VELM documents and the server's upload files
  uuid-dev
  # the platform's HTTP client, and curl and openssl for its tests
  libcurl4-openssl-dev curl openssl
  # the reference of the resumed book download benchmark
  wget
  # the reference server of the wifi transfer benchmarks (upload and download)
  nginx-light
  # scripts/long-functions.sh finds functions by their ends
  universal-ctags
  # the pixel comparison of rendered PDF pages against pdftoppm
  python3-numpy python3-pil
  # the kit's annotation table in the library database
  libsqlite3-dev
  # reference of the expression-language benchmark (bulk evaluation)
  libmuparser-dev
  # reference of the TXT heading scan benchmark (a pattern matched line by line)
  libpcre2-dev
)
# Wanted where the system offers them: the browser test of the wifi transfer
# pages (headless chromium driven through WebDriver) skips itself without.
OPTIONAL_PACKAGES=(
  chromium chromium-driver python3-selenium
)

missing=()
# The EPUB XML reader turns off Expat's reparse deferral around its final
# flush; Debian's security updates of 2.5.0 added that call, older builds of
# the same version lack it. An installed but older header is upgraded.
if [[ -f /usr/include/expat.h ]] && ! grep -q XML_SetReparseDeferralEnabled /usr/include/expat.h; then
  missing+=(libexpat1-dev)
  stale_expat=1
fi
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

optional=()
for p in "${OPTIONAL_PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || optional+=("$p")
done

if [[ ${#missing[@]} -eq 0 && ${#optional[@]} -eq 0 ]]; then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
if [[ -n "${stale_expat:-}" || -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e '^lock$' -e '^partial$' -e '^auxfiles$' || true)" ]]; then
  $SUDO apt-get update -q
fi
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "install-deps: installing ${missing[*]}"
  if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    # The package lists may be stale: refresh them once and retry.
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

if [[ ${#optional[@]} -gt 0 ]]; then
  echo "install-deps: installing ${optional[*]} (optional)"
  $SUDO apt-get install -y -q --no-install-recommends "${optional[@]}" ||
    echo "install-deps: ${optional[*]} cannot be installed here; the browser test will be skipped"
fi
