#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for a
# bounded time: scripts/fuzz.sh [seconds-per-target] [target...]
# Targets: settings theme_file theme_image hhmm commands (default: all).
# New inputs go to build/fuzz/corpus/<target>; the committed seeds in
# tests/fuzz/corpus/<target> are only read. A crash, leak or sanitizer report
# stops the script and leaves the input in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(settings theme_file theme_image hhmm commands)
fi

build=build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBLINKER_FUZZ=ON -DBLINKER_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s" >&2
  dict=()
  if [[ -f "tests/fuzz/$target.dict" ]]; then
    dict=("-dict=tests/fuzz/$target.dict")
  fi
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "${dict[@]}" \
    "$corpus" "tests/fuzz/corpus/$target" 2>"$build/$target.log" || {
    tail -n 60 "$build/$target.log" >&2
    exit 1
  }
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$build/$target.log" >&2 || true
done
