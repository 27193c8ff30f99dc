#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan + UBSan) and runs each for SECONDS (default 60), all at once,
# one core each, from the seeds in fuzz/corpus. Prints each target's executions; a crash leaves its
# input in build/fuzz/fuzz-crash-<target>-* and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup.sh
cmake --preset fuzz >/dev/null
targets=(plist_xml plist_binary merge_and_write image_decode sim_script)
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/%/_fuzz}"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/fuzz-corpus/$t"
  build/fuzz/bin/${t}_fuzz -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/fuzz-crash-$t-" "build/fuzz/fuzz-corpus/$t" "fuzz/corpus/$t" \
    >"build/fuzz/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/${targets[$i]}.log" | grep -o '[0-9]*$' || echo "?")
  echo "${targets[$i]}: $result, $runs executions in ${seconds}s"
  [ "$result" = ok ] || tail -40 "build/fuzz/${targets[$i]}.log"
done
exit $status
