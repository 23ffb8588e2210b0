#!/usr/bin/env bash
# Builds the libFuzzer targets with the fuzz preset, in build/fuzz, and runs
# them one after the other for a bounded time in all, with a fixed seed, each
# on a copy of the seed corpus so that the committed one is never changed.
# Any finding (crash, sanitizer report, broken invariant, leak, timeout,
# memory limit) in either target makes the script fail; the input that caused
# it is kept in build/fuzz/findings/, its name led by the target's.
#
# settings_and_lines_fuzzer gets eleven twelfths of the time, on inputs of at
# most 384 bytes: they leave room for settings and lines of some hundred
# letters, past the 128 places that have output rows, and keep the rows a
# run builds few. long_lines_fuzzer gets the rest, which its seeds alone
# may overrun: it stretches lines past the 26^3 letters after which the
# rotor positions repeat, so each of its runs costs the library a whole
# period of rows. The script ends with the inputs a second over both.
#
# Usage: tests/fuzz/run_fuzzer.sh [seconds [libFuzzer flags...]]
#   The flags go to both targets, after the script's own.
# Replay one input: build/fuzz/tests/fuzz/TARGET FILE
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
if (($# > 0)); then shift; fi
long_seconds=$(((seconds + 11) / 12))
fast_seconds=$((seconds > long_seconds ? seconds - long_seconds : 1))

build_dir=build/fuzz
findings=$build_dir/findings

cmake --preset fuzz
cmake --build --preset fuzz --target settings_and_lines_fuzzer long_lines_fuzzer

scratch=$(mktemp -d "${TMPDIR:-/tmp}/enigma-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"

# Runs one target: its name, its seconds, its -max_len, then the extra flags.
# Adds the inputs it ran to `inputs`.
inputs=0
run_target() {
  local target=$1 time=$2 max_len=$3
  shift 3
  cp -R tests/fuzz/corpus "$scratch/$target"
  local log=$scratch/$target.log status
  set +e
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    "$build_dir/tests/fuzz/$target" "$scratch/$target" \
    -dict=tests/fuzz/settings_and_lines.dict \
    -seed=1 -max_total_time="$time" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$findings/$target-" -print_final_stats=1 \
    "$@" </dev/null 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  local units
  units=$(awk '/^stat::number_of_executed_units:/ { print $2 }' "$log")
  inputs=$((inputs + ${units:-0}))
  if ((status != 0)); then
    echo "run_fuzzer.sh: $target: finding, exit status $status; input kept in $findings/" >&2
  fi
  return "$status"
}

# Both run even when the first finds something, so that one run reports
# every target; the script fails with the first failing status.
status=0
started=$SECONDS
run_target settings_and_lines_fuzzer "$fast_seconds" 384 "$@" || status=$?
# The longest seed is a line longer than a period; max_len leaves room for it.
run_target long_lines_fuzzer "$long_seconds" 20000 "$@" || {
  long_status=$?
  ((status != 0)) || status=$long_status
}
elapsed=$((SECONDS - started))
echo "run_fuzzer.sh: $inputs inputs in ${elapsed} s, $((inputs / (elapsed > 0 ? elapsed : 1))) a second over the run"
exit "$status"
