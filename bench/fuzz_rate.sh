#!/usr/bin/env bash
# fuzz_rate.sh: what an input of each fuzz target costs, in processor time.
#
#   bench/fuzz_rate.sh BUILD INPUTS [ROUNDS] [TARGET...]
#
# BUILD is a fuzz build folder (scripts/fuzz.sh makes build/fuzz); INPUTS
# holds one folder of inputs per target (INPUTS/fuzz_config, ...), for
# instance a copy of a grown corpus.  Each target plays its inputs four
# times over in one process per round, without mutating them (libFuzzer
# -runs=0 with the folder named four times, so that the start of the
# process weighs little); the figure is the inputs played over the
# processor time (user and system) of the best round.  Processor time rather than the clock: on a machine shared with
# other work the clock measures the load, and the load average is printed
# for that reason.  Keep INPUTS fixed to compare two builds.
set -euo pipefail
build=$1
inputs=$2
rounds=${3:-3}
shift 2
[[ $# -gt 0 ]] && shift
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(fuzz_config fuzz_epic_events fuzz_values fuzz_reader)

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-18s %7s %12s %14s\n' target inputs "cpu seconds" "inputs/cpu s"
for t in "${targets[@]}"; do
  n=$(($(find "$inputs/$t" -maxdepth 1 -type f | wc -l) * 4))
  best=
  for ((r = 0; r < rounds; r++)); do
    # A copy, since libFuzzer may reduce what it is given.
    work=$(mktemp -d)
    cp "$inputs/$t"/* "$work"/
    /usr/bin/time -o "$work.time" -f '%U %S' "$build/bin/$t" -runs=0 -timeout=5 \
      -rss_limit_mb=2048 "$work" "$work" "$work" "$work" >/dev/null 2>&1
    cpu=$(awk '{ printf "%.2f", $1 + $2 }' "$work.time")
    rm -rf "$work" "$work.time"
    if [[ -z $best ]] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$cpu; fi
  done
  printf '%-18s %7d %12s %14.0f\n' "$t" "$n" "$best" "$(awk -v n="$n" -v c="$best" 'BEGIN { print n / c }')"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
