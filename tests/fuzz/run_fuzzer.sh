#!/usr/bin/env bash
# Builds the libFuzzer target with the fuzz preset, in build/fuzz, and runs
# it for a bounded time with a fixed seed, on a copy of the seed corpus so
# that the committed one is never changed. Any finding (crash, sanitizer report,
# broken invariant, leak, timeout, memory limit) makes the script fail; the
# input that caused it is kept in build/fuzz/findings/.
#
# Usage: tests/fuzz/run_fuzzer.sh [seconds [libFuzzer flags...]]
# Replay one input: build/fuzz/tests/fuzz/settings_and_lines_fuzzer FILE
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
if (($# > 0)); then shift; fi

build_dir=build/fuzz
fuzzer=$build_dir/tests/fuzz/settings_and_lines_fuzzer
findings=$build_dir/findings

cmake --preset fuzz
cmake --build --preset fuzz

scratch=$(mktemp -d "${TMPDIR:-/tmp}/enigma-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R tests/fuzz/corpus "$scratch/corpus"
mkdir -p "$findings"

# The longest seed is a line longer than the 26^3 letters after which the
# rotor positions repeat; max_len leaves room for it.
status=0
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
  "$fuzzer" "$scratch/corpus" \
  -dict=tests/fuzz/settings_and_lines.dict \
  -seed=1 -max_total_time="$seconds" -max_len=20000 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 \
  "$@" </dev/null || status=$?

if ((status != 0)); then
  echo "run_fuzzer.sh: finding, exit status $status; input kept in $findings/" >&2
  exit "$status"
fi
