#!/usr/bin/env bash
# Times the release build of enigma against `tr a-zA-Z n-za-mN-ZA-M` on three
# 40 MB inputs (prose, one word a line, one single line) with the example
# settings, then on the prose with two keys whose start positions lie outside
# 0 to 25, each with the same residues as the example key:
#   far_start  its left start moved up by 26; such starts still repeat every
#              period of positions, so they take the table path as well
#   stepping   its middle start moved down by 26; a negative middle start
#              steps the rotors for every letter; it has no target
#
# Columns, one row per run:
#   input      the run
#   tr_ms      median wall time of tr, in milliseconds
#   enigma_ms  median wall time of enigma, in milliseconds
#   ratio      enigma_ms / tr_ms, on which the verdict is taken
#   pair_med   median of each enigma run's time over that of the tr run next
#              to it, which cancels slow and fast phases of the machine; the
#              summary calls a row borderline when it gives another verdict
#   target     the ratio to meet; <= - for a run that is only reported
#   result     PASS or FAIL against the target, info without one, BADOUT
#              when the output is wrong (a fast wrong answer meets nothing)
#   peak_MB    enigma's peak resident memory in MB (10^6 bytes), by GNU time
#   output     the check of enigma's output: its size, that it differs from
#              the input, that deciphering it gives the input back and, for
#              far_start, that it equals prose's; or what is wrong
# The summary adds the memory check: one_line's peak may exceed prose's by
# 4 MiB at most, since a long line is streamed through.
#
# The inputs, about 120 MB, are made by bench/make_inputs.py in
# build/bench-data/ under the project root, again whenever one is missing or
# older than the generator; the outputs take up to 120 MB more there while
# the script runs. Remove all of it with `rm -rf build/bench-data`.
#
# Needs bash 5, python3, GNU time as /usr/bin/time (Debian's time), tr, awk,
# cmp and, unless ENIGMA_BIN is set, cmake and a C++20 compiler.
#
# Usage: bench/run_bench.sh [-h | --help]
#   BENCH_RUNS=N      timed runs of each program per input (default 15, min 3)
#   ENIGMA_BIN=path   time that binary instead of building the release preset
#
# Exit status 0 whether or not the targets are met; 1 if a tool is missing,
# the build or the tools fail, or the arguments are wrong; 2 if enigma's
# output is wrong (its timings then mean nothing).
set -euo pipefail
export LC_ALL=C  # a decimal point in EPOCHREALTIME, whatever the locale

# The comment above, with builtins only, so that it shows whatever is missing.
usage() {
  local line
  while IFS= read -r line; do
    [[ $line == '#!'* ]] && continue
    [[ $line == '#'* ]] || break
    line=${line#\#}
    printf '%s\n' "${line# }"
  done <"$0"
}
case $# in
  0) ;;
  1) [[ $1 == -h || $1 == --help ]] || { usage >&2; exit 1; }
     usage
     exit 0 ;;
  *) usage >&2; exit 1 ;;
esac

# Every tool, before anything runs: one that is missing half-way would stop
# the script with a bare status.
missing=()
[[ -n ${EPOCHREALTIME:-} ]] || missing+=("bash 5 or later (Debian package bash)")
[[ -x /usr/bin/time ]] || missing+=("GNU time as /usr/bin/time (Debian package time)")
need() { # package, command...
  local package=$1 c
  shift
  for c; do
    command -v "$c" >/dev/null || missing+=("$c (Debian package $package)")
  done
}
need python3 python3
need coreutils tr dirname mkdir realpath cat stat rm cp sort tail od paste cksum
need mawk awk
need diffutils cmp
need grep grep
[[ -n ${ENIGMA_BIN:-} ]] || need cmake cmake
if ((${#missing[@]})); then
  echo "bench/run_bench.sh: missing tools:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi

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
# inverse with these settings). Also records peak RSS, and the output's
# checksum for a comparison between runs.
status=0
check_output() { # input; sets peak_kb, check and out_sum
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
  out_sum=$(cksum <"$out")
  [[ $check == ok ]] || status=2
}

[[ -f $settings_dir/enigma_config.ef && -f $settings_dir/enigma_init.ef ]] ||
  { echo "settings missing in $settings_dir" >&2; exit 1; }
# The example settings in dir, with the start position of one slot (1 left,
# 2 middle, 3 right) moved by delta: the same residue, outside 0 to 25. The
# example key has its start positions alone on its fourth line.
moved_key() { # dir, slot, delta
  local dir=$1
  mkdir -p "$dir"
  cp "$settings_dir/enigma_config.ef" "$dir/"
  awk -v slot="$2" -v delta="$3" '
    NR == 4 {
      if (NF != 3) exit 1
      for (i = 1; i <= 3; i++) if ($i !~ /^[0-9]+$/ || $i > 25) exit 1
      $slot += delta
    }
    { print }
    END { if (NR < 4) exit 1 }' "$settings_dir/enigma_init.ef" >"$dir/enigma_init.ef" || {
    echo "the fourth line of $settings_dir/enigma_init.ef is not three start positions 0 to 25" >&2
    exit 1
  }
}
moved_key "$data_dir/far_start" 1 26
moved_key "$data_dir/stepping" 2 -26

echo "== enigma: $enigma"
echo "== $runs alternating runs each, median wall time; output to $out"
# The verdict is the ratio of the two medians. pair_med is the median of
# each run's ratio to its neighbour run of the other program, which cancels
# slow and fast phases of the machine; when the two disagree on the verdict
# the figure is borderline on this machine and the row says so.
printf '%-9s %7s %9s %6s %8s %7s  %-6s %7s  %s\n' input tr_ms enigma_ms ratio pair_med target result peak_MB output
summary=()
# label:target; a target of - is only reported. The last two runs take the
# prose with the keys of their names.
for run in prose:1.5 words:1.5 one_line:1.5 far_start:1.5 stepping:-; do
  label=${run%%:*}
  target=${run#*:}
  case $label in
    far_start | stepping)
      input=$data_dir/prose.txt
      cd "$data_dir/$label" ;;
    *)
      input=$data_dir/$label.txt
      cd "$settings_dir" ;;
  esac
  check_output "$input"
  [[ $label == prose ]] && prose_sum=$out_sum
  # Only the residues of the positions reach the transform, and the left
  # carries into nothing, so the far start enciphers every line alike.
  if [[ $label == far_start && $check == ok && $out_sum != "$prose_sum" ]]; then
    check="differs from the output for prose with the example key"
    status=2
  fi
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
