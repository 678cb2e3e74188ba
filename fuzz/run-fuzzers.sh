#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and runs
# each for a bounded time (ORV_FUZZ_SECONDS, default 15). Any crash, leak,
# undefined behaviour, hang or broken property fails the run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ORV_FUZZ_BUILD:-$ROOT/build-fuzz}"
SECONDS_PER_TARGET="${ORV_FUZZ_SECONDS:-15}"
JOBS="${ORV_FUZZ_JOBS:-2}"

mkdir -p "$BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DORV_FUZZ=ON -DORV_TESTS=OFF -DORV_BENCH=OFF >"$BUILD/orv-configure.log" 2>&1 \
  || { cat "$BUILD/orv-configure.log"; exit 1; }
cmake --build "$BUILD" --target orv_fuzzers -j "$JOBS"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failed=0
for fuzzer in $(find "$BUILD/fuzz" -type f -name '*_fuzzer' -perm -u+x | sort); do
  name="$(basename "$fuzzer")"
  area="$(basename "$(dirname "$fuzzer")")"
  corpus="$WORK/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$ROOT/fuzz/$area/seeds/$name" ] && seeds=("$ROOT/fuzz/$area/seeds/$name")
  echo "== $name: ${SECONDS_PER_TARGET}s"
  # -timeout flags an input that runs for seconds as a hang; the artifacts land in the work folder.
  if ! "$fuzzer" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$WORK/$name-" "$corpus" "${seeds[@]}" >"$WORK/$name.log" 2>&1; then
    failed=1
    echo "!! $name failed:"
    tail -n 60 "$WORK/$name.log"
    for artifact in "$WORK/$name"-*; do
      [ -f "$artifact" ] && { echo "input ($artifact):"; od -c "$artifact" | head -n 20; }
    done
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$WORK/$name.log" || true
  fi
done
exit "$failed"
