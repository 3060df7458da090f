#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time from its
# committed seed corpus. A crash leaves its input in build/fuzz-artifacts/;
# add it to fuzz/regressions/<target>/ so that ctest replays it for good.
#
# usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 30)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-30}
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz-artifacts
status=0
for target in fuzz_module_load fuzz_analyze fuzz_builder_roundtrip fuzz_json_line fuzz_text_file; do
  work=$(mktemp -d)
  echo "== $target: $seconds s"
  if ! build/fuzz/fuzz/$target -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix=build/fuzz-artifacts/$target- \
      "$work" fuzz/corpus/$target 2> build/fuzz-artifacts/$target.log; then
    tail -n 40 build/fuzz-artifacts/$target.log
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" build/fuzz-artifacts/$target.log | head -n 2
  fi
  rm -rf "$work"
done
exit $status
