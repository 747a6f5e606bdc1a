#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz") and runs each one, all at once, seeded from the shipped
# content and a real save: `fuzz/run.sh [seconds per target]` (default 25). New inputs go to
# build/fuzz/corpus/<target>, crashes to build/fuzz/crashes/. Exits 77 when clang or its fuzzer
# runtime is missing, so ctest reports the run as skipped.
set -u
cd "$(dirname "$0")/.."
secs=${1:-25}
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed: fuzz runs skipped"
  exit 77
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "clang++ has no fuzzer runtime (libclang-rt-dev): fuzz runs skipped"
  exit 77
fi
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz -j "$(nproc)" || exit 1

declare -A seeds=(
  [fuzz_content]="content/scenes content/templates content/sounds.json fuzz/seeds/content"
  [fuzz_prefs]="fuzz/seeds/prefs"
  [fuzz_records]="fuzz/seeds/records"
)
mkdir -p build/fuzz/crashes
pids=()
for t in fuzz_content fuzz_prefs fuzz_records; do
  corpus=build/fuzz/corpus/$t
  mkdir -p "$corpus"
  # Single files are copied in: libFuzzer takes folders.
  dirs=()
  for s in ${seeds[$t]}; do
    if [ -f "$s" ]; then cp "$s" "$corpus/"; else dirs+=("$s"); fi
  done
  build/fuzz/fuzz/$t -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/crashes/$t- "$corpus" "${dirs[@]}" >build/fuzz/$t.log 2>&1 &
  pids+=($!)
done
fail=0
i=0
for t in fuzz_content fuzz_prefs fuzz_records; do
  if wait "${pids[$i]}"; then status=clean; else status=FAILED; fail=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' build/fuzz/$t.log | grep -o '[0-9]*$')
  echo "$t: $status, ${runs:-?} executions (log: build/fuzz/$t.log)"
  [ $status = FAILED ] && tail -40 build/fuzz/$t.log
  i=$((i + 1))
done
exit $fail
