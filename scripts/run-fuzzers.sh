#!/usr/bin/env bash
# Runs the fuzz targets of a libFuzzer build one after another, each for the
# given number of seconds, and stops at the first crash, leak, timeout or
# sanitizer report with the target's name and the reproducer's path.
#   scripts/run-fuzzers.sh <fuzz build folder> <seconds> [target...]
# New inputs each target finds collect in <build>/corpus/<target>/ and are
# reused by later runs; the committed seeds in fuzz/corpus/<target>/ are only
# read.
set -uo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 <fuzz build folder> <seconds> [target...]" >&2
  exit 2
fi
build=$1
seconds=$2
shift 2
top=$(cd "$(dirname "$0")/.." && pwd)

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  targets=()
  for exe in "$build"/fuzz/*_fuzzer; do
    [[ -x "$exe" ]] && targets+=("$(basename "$exe" _fuzzer)")
  done
fi
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "fuzz: no targets in $build/fuzz" >&2
  exit 2
fi

export LC_ALL=C.UTF-8
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Fontconfig keeps its caches for the process; the targets that draw text
# through the platform would otherwise report them as leaks.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/lsan-suppressions.txt:print_suppressions=0}

for name in "${targets[@]}"; do
  exe="$build/fuzz/${name}_fuzzer"
  if [[ ! -x "$exe" ]]; then
    echo "fuzz: no target $name" >&2
    exit 2
  fi
  work="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  log="$build/logs/$name.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  seeds=()
  [[ -d "$top/fuzz/corpus/$name" ]] && seeds+=("$top/fuzz/corpus/$name")

  printf 'fuzz: %-20s %ss ... ' "$name" "$seconds"
  start=$(date +%s)
  "$exe" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "${seeds[@]}" >"$log" 2>&1
  status=$?
  elapsed=$(( $(date +%s) - start ))
  if [[ $status -ne 0 ]]; then
    echo "FAILED after ${elapsed}s"
    reproducer=$(ls -t "$artifacts" 2>/dev/null | head -n 1)
    grep -m 1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|check failed:' "$log" || true
    echo "fuzz: target:     $name"
    if [[ -n "$reproducer" ]]; then
      echo "fuzz: reproducer: $artifacts/$reproducer"
      echo "fuzz: replay:     $exe $artifacts/$reproducer"
    fi
    echo "fuzz: log:        $log"
    exit 1
  fi
  runs=$(grep -m 1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  echo "ok after ${elapsed}s, ${runs:-?} runs, corpus $(ls "$work" | wc -l) inputs"
done
