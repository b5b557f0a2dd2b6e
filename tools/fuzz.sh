#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (fuzz/, AddressSanitizer and UBSan included) and
# runs each for a bounded time from its committed corpus:
#
#   tools/fuzz.sh [build folder] [seconds per target]   # ./build-fuzz, 20 s
#
# The inputs a run finds are kept in a scratch copy of the corpus, so the committed
# corpus stays as it is. A crash, a sanitizer report or a failed check ends the target with
# its input saved in the build folder (crash-*), and the script fails.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$top/build-fuzz}")"
seconds="${2:-20}"
"$top/tools/build.sh" --target fuzz_targets "$build" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZORV_FUZZ=ON -DZORV_TESTS=OFF -DZORV_BENCH=OFF

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp:print_suppressions=0"
# Longest input per target: the server and the reply road also get lines beyond their
# limits (64 KiB on the wire, 2 KiB a reply).
declare -A max_len=([remote_server]=70000 [reply_road]=8192)

work="$(mktemp -d)"
# The targets' own files, in memory when it can be (the INI writer syncs each file).
scratch="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
export ZORV_FUZZ_SCRATCH="$scratch"
trap 'rm -rf "$work" "$scratch"' EXIT
failed=()
for corpus in "$top"/fuzz/corpus/*/; do
  name="$(basename "$corpus")"
  bin="$build/fuzz/fuzz_$name"
  [ -x "$bin" ] || { echo "fuzz: no target for the corpus $name" >&2; failed+=("$name"); continue; }
  mkdir -p "$work/$name"
  cp -r "$corpus". "$work/$name/"
  echo "fuzz: $name for ${seconds}s"
  if ! (cd "$build" && "$bin" -max_total_time="$seconds" -max_len="${max_len[$name]:-4096}" \
          -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 "$work/$name" \
          >"$build/fuzz-$name.log" 2>&1); then
    tail -n 60 "$build/fuzz-$name.log" >&2
    failed+=("$name")
  else
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/fuzz-$name.log" |
      sed "s/^/fuzz: $name /"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: every target ran clean"
