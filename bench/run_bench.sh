#!/usr/bin/env bash
# Times the release build of enigma against `tr a-zA-Z n-za-mN-ZA-M` on three
# 40 MB inputs (prose, one word a line, one single line) and prints each
# wall-time ratio, the target, PASS/FAIL and enigma's peak memory. A fourth
# run enciphers the prose with start positions outside 0 to 25, which takes
# the path that steps the rotors for every letter; it has no target.
#
# Usage: bench/run_bench.sh
#   BENCH_RUNS=N      timed runs of each program per input (default 15, min 3)
#   ENIGMA_BIN=path   time that binary instead of building the release preset
#
# Exit status 0 whether or not the targets are met; 1 if the build or the
# tools fail, 2 if enigma's output is wrong (its timings then mean nothing).
set -euo pipefail
export LC_ALL=C  # a decimal point in EPOCHREALTIME, whatever the locale

root=$(cd "$(dirname "$0")/.." && pwd)
settings_dir=$root/examples
data_dir=$root/build/bench-data
runs=${BENCH_RUNS:-15}
((runs >= 3)) || runs=3
size=40000000
prompt_bytes=52

mkdir -p "$data_dir"
if [[ -n ${ENIGMA_BIN:-} ]]; then
  enigma=$(realpath "$ENIGMA_BIN")
else
  echo "== building the release preset"
  if ! (cd "$root" && cmake --preset release && cmake --build --preset release --target enigma) \
    >"$data_dir/build.log" 2>&1; then
    cat "$data_dir/build.log" >&2
    exit 1
  fi
  enigma=$root/build/release/enigma
fi
[[ -x $enigma ]] || { echo "no executable at $enigma" >&2; exit 1; }

# Regenerated when missing or older than the generator.
gen=$root/bench/make_inputs.py
for name in prose words one_line; do
  f=$data_dir/$name.txt
  if [[ ! -f $f || $f -ot $gen || $(stat -c %s "$f") -ne $size ]]; then
    echo "== generating inputs in $data_dir"
    python3 "$gen" "$data_dir" "$size"
    break
  fi
done

out=$data_dir/out
out2=$data_dir/out2
expected=$data_dir/expected

# Wall time in microseconds of one run. The old output is removed before
# the clock starts, so freeing its pages is not counted against anyone.
time_run() { # input, command...
  local input=$1 start end
  shift
  rm -f "$out"
  start=$EPOCHREALTIME
  "$@" <"$input" >"$out"
  end=$EPOCHREALTIME
  echo $(( ${end/./} - ${start/./} ))
}

median() {
  sort -n | awk '{v[NR] = $1} END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Once per input, outside the timed runs: byte count, a changed text, and
# enciphering the output again gives the input back (the machine is its own
# inverse with these settings). Also records peak RSS.
status=0
check_output() { # input; sets peak_kb and check
  local input=$1 want last
  last=$(tail -c 1 "$input" | od -An -c | tr -d ' ')
  cp "$input" "$expected"
  [[ $last == '\n' ]] || printf '\n' >>"$expected"
  want=$(( $(stat -c %s "$expected") + prompt_bytes ))
  rm -f "$out"
  peak_kb=$( { /usr/bin/time -f '%M' "$enigma" <"$input" >"$out"; } 2>&1 | tail -n 1)
  check=ok
  if [[ $(stat -c %s "$out") -ne $want ]]; then
    check="wrong size: $(stat -c %s "$out") bytes, expected $want"
  elif tail -c +$((prompt_bytes + 1)) "$out" | cmp -s - "$expected"; then
    check="output equals input"
  else
    tail -c +$((prompt_bytes + 1)) "$out" | "$enigma" >"$out2"
    tail -c +$((prompt_bytes + 1)) "$out2" | cmp -s - "$expected" ||
      check="deciphering the output does not give the input back"
  fi
  [[ $check == ok ]] || status=2
}

[[ -f $settings_dir/enigma_config.ef && -f $settings_dir/enigma_init.ef ]] ||
  { echo "settings missing in $settings_dir" >&2; exit 1; }
# The example key with its left start position moved up by 26: the same
# residue, but outside 0 to 25.
stepping_dir=$data_dir/stepping
mkdir -p "$stepping_dir"
cp "$settings_dir/enigma_config.ef" "$stepping_dir/"
awk 'NR == 4 { $1 += 26 } { print }' "$settings_dir/enigma_init.ef" >"$stepping_dir/enigma_init.ef"

echo "== enigma: $enigma"
echo "== $runs alternating runs each, median wall time; output to $out"
# The verdict is the ratio of the two medians. pair_med is the median of
# each run's ratio to its neighbour run of the other program, which cancels
# slow and fast phases of the machine; when the two disagree on the verdict
# the figure is borderline on this machine and the row says so.
printf '%-9s %7s %9s %6s %8s %7s  %-6s %7s  %s\n' input tr_ms enigma_ms ratio pair_med target result peak_MB output
summary=()
# label:target; a target of - is only reported. The stepping run takes the
# prose with the stepping key.
for run in prose:1.5 words:1.5 one_line:1.5 stepping:-; do
  label=${run%%:*}
  target=${run#*:}
  if [[ $label == stepping ]]; then
    input=$data_dir/prose.txt
    cd "$stepping_dir"
  else
    input=$data_dir/$label.txt
    cd "$settings_dir"
  fi
  check_output "$input"
  time_run "$input" tr a-zA-Z n-za-mN-ZA-M >/dev/null # page cache warm-up

  tr_times=() en_times=()
  for ((i = 0; i < runs; i++)); do
    # Alternate which goes first, so drift in machine state hits both alike.
    if ((i % 2 == 0)); then
      tr_times+=("$(time_run "$input" tr a-zA-Z n-za-mN-ZA-M)")
      en_times+=("$(time_run "$input" "$enigma")")
    else
      en_times+=("$(time_run "$input" "$enigma")")
      tr_times+=("$(time_run "$input" tr a-zA-Z n-za-mN-ZA-M)")
    fi
  done
  tr_med=$(printf '%s\n' "${tr_times[@]}" | median)
  en_med=$(printf '%s\n' "${en_times[@]}" | median)
  ratio=$(awk -v a="$en_med" -v b="$tr_med" 'BEGIN { printf "%.2f", a / b }')
  pair_med=$(paste <(printf '%s\n' "${en_times[@]}") <(printf '%s\n' "${tr_times[@]}") |
    awk '{ printf "%.6f\n", $1 / $2 }' | median | awk '{ printf "%.2f", $1 }')
  note=""
  if [[ $target == - ]]; then
    result=info
  else
    result=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t) ? "PASS" : "FAIL" }')
    pair_result=$(awk -v r="$pair_med" -v t="$target" 'BEGIN { print (r <= t) ? "PASS" : "FAIL" }')
    [[ $pair_result == "$result" ]] || note=" (borderline: pair_med says $pair_result)"
  fi
  # A fast wrong answer meets nothing.
  [[ $check == ok ]] || result=BADOUT
  printf '%-9s %7.1f %9.1f %6s %8s %7s  %-6s %7.1f  %s\n' "$label" \
    "$(awk -v v="$tr_med" 'BEGIN { print v / 1000 }')" \
    "$(awk -v v="$en_med" 'BEGIN { print v / 1000 }')" \
    "$ratio" "$pair_med" "<= $target" "$result" \
    "$(awk -v k="$peak_kb" 'BEGIN { print k * 1024 / 1e6 }')" "$check"
  if [[ $target == - ]]; then
    summary+=("$label ratio $ratio (no target)")
  else
    summary+=("$label ratio $ratio (target <= $target)$note: $result")
  fi

  [[ $label == prose ]] && prose_peak_kb=$peak_kb
  if [[ $label == one_line ]]; then
    # A line is streamed through, so its length must not show in memory.
    limit_kb=$((prose_peak_kb + 4096))
    mem_result=$( ((peak_kb <= limit_kb)) && echo PASS || echo FAIL)
    [[ $check == ok ]] || mem_result=BADOUT
    summary+=("one_line peak RSS $peak_kb kB (target <= prose's $prose_peak_kb kB + 4 MiB): $mem_result")
  fi
done
rm -f "$out" "$out2" "$expected"

echo
echo "== summary"
printf '  %s\n' "${summary[@]}"
met=$(printf '%s\n' "${summary[@]}" | grep -c ': PASS$' || true)
targets=$(printf '%s\n' "${summary[@]}" | grep -cE ': (PASS|FAIL|BADOUT)$' || true)
echo "  $met of $targets targets met"
((status == 0)) || echo "  enigma's output is WRONG for at least one input (see the output column)"
exit "$status"
