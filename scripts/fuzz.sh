#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets with clang into build/fuzz and runs
# them (fuzz/README.md).
#
#   scripts/fuzz.sh                      every target for 20 s (the test command)
#   scripts/fuzz.sh --long [SECONDS]     a campaign: every target SECONDS long
#                                        (default 3600), one after the other
#   scripts/fuzz.sh [...] TARGET...      only these targets (fuzz_config, ...)
#   scripts/fuzz.sh --totals             inputs executed per target, all
#                                        campaigns recorded in the ledger
#
# TARVEX_FUZZ_BUILD=build/fz scripts/fuzz.sh ...   builds and runs in another
# folder than build/fuzz (its corpus and findings stay there too).
# TARVEX_FUZZ_LEDGER=FILE enters campaigns in FILE instead of this tree's
# fuzz/campaigns.tsv: for a campaign run from a clean checkout of a commit
# (git worktree) while this tree is being edited.
#
# Campaigns can run side by side, one per core, of different targets or of
# the same one (each run keeps its own log until it ends):
#   scripts/fuzz.sh --long 7200 fuzz_values & scripts/fuzz.sh --long 7200 fuzz_config
#
# Each run starts from the seed corpus in fuzz/corpus/<target> and the inputs
# that once failed, fuzz/regressions/<target>; what it learns goes to
# build/fuzz/corpus/<target>, which later runs reuse.  A finding (crash,
# sanitizer report, broken promise of the fuzz host, time-out, leak, memory
# blow-up) leaves its input in build/fuzz/findings/<target>/ and makes the
# script exit with status 1 after the other targets have run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-2}

out=${TARVEX_FUZZ_BUILD:-build/fuzz}
[[ $out == /* ]] || out=$root/$out
shown=${out#"$root"/}
# The ledger of campaigns is kept with the sources, not in build/: it is the
# record of how long each target has run clean, and it must outlive a build
# folder (or a machine) that is wiped.  Commit it after a campaign.  Only
# this script writes it (record_run below); runs it did not see are not in
# it.
ledger=${TARVEX_FUZZ_LEDGER:-$root/fuzz/campaigns.tsv}

if [[ ${1:-} == --totals ]]; then
  if [[ ! -f $ledger ]]; then
    echo "no fuzzing campaigns recorded yet ($ledger)"
    exit 0
  fi
  printf "%-18s %6s %9s %14s %9s\n" target runs seconds "clean inputs" findings
  awk -F'\t' 'NR > 1 && !/^#/ {
      runs[$3]++; secs[$3] += $4
      if ($6 == "finding") found[$3]++; else clean[$3] += $5
    }
    END {
      for (t in runs) printf "%-18s %6d %9d %14d %9d\n", t, runs[t], secs[t], clean[t], found[t]
    }' "$ledger" | sort
  exit 0
fi

seconds=20
campaign=0
if [[ ${1:-} == --long ]]; then
  shift
  campaign=1
  seconds=3600
  if [[ ${1:-} =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
  fi
fi
all_targets=(fuzz_config fuzz_epic_events fuzz_values fuzz_reader fuzz_scenario)
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=("${all_targets[@]}")
fi
for t in "${targets[@]}"; do
  if [[ " ${all_targets[*]} " != *" $t "* ]]; then
    echo "no such fuzz target: $t (there are: ${all_targets[*]})" >&2
    exit 2
  fi
done

mkdir -p "$out"
echo "== build the fuzz targets (clang, coverage, ASan, UBSan) into $shown"
# Campaigns of different targets may run side by side (one per core); only
# one of them builds at a time.
exec 9>"$out/.build-lock"
flock 9
CC=clang CXX=clang++ cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVEX_FUZZ=ON -DTARVEX_TESTS=OFF -DTARVEX_WINDOWS=OFF >/dev/null
# Only the targets asked for, so that a campaign running another target
# keeps its program.
cmake --build "$out" --target "${targets[@]}" -j"$jobs"
# The commit the programs were built from, taken now: others may commit
# while a campaign runs.  A "+" marks sources changed since that commit (the
# build took them as they were).
commit=$(git rev-parse --short HEAD 2>/dev/null || echo -)
if [[ $commit != - ]] && ! git diff --quiet HEAD -- . ':(exclude)*.md' ':(exclude)fuzz/*.tsv' \
    ':(exclude)docs' 2>/dev/null; then
  commit=$commit+
fi
flock -u 9

# Words of the configuration for its target: keys, section names, the
# catalogue's variable, event, action and group names.
dict=$out/config.dict
{
  for w in '[All]' '[Default]' Sets= Log= LogVMCP= VMCP= LogButtons= PanelId= \
      MaxScanFrequency= EPIC= AxisReads= LocInterceptZone= GsInterceptZone= \
      NavInterceptRadial= NavInterceptCourse= KOVREL_READ_ KOVREL_WRITE_ Mouse \
      MouseScale scale JOY ENQ ALL; do
    printf '"%s"\n' "$w"
  done
  tail -n +2 catalog/testdata/tokens.csv | cut -d, -f2
  tail -n +2 catalog/testdata/events.csv | cut -d, -f3
  tail -n +2 catalog/testdata/buttons.csv | cut -d, -f5
  tail -n +2 catalog/testdata/groups.csv | cut -d, -f2
} | grep -v '^$' | sed -e 's/^\([^"].*\)$/"\1"/' | sort -u >"$dict"

# Per-target options.  A configuration may be as big as a megabyte (and
# the title line in front of it), far past the 31999 characters of the
# section list; the reader's files need only be a few of its 4 KB windows.
options_of() {
  case $1 in
    fuzz_config) echo "-dict=$dict -max_len=$((1024 * 1024 + 1024))" ;;
    fuzz_reader) echo "-max_len=16384" ;;
    *) echo "" ;;
  esac
}

# Every campaign run (--long) is entered in fuzz/campaigns.tsv: when it
# ended, the commit it was built from, the target, the seconds it ran and
# the inputs it executed, both as libFuzzer's final statistics give them,
# and how it ended: clean, stopped early (interrupted, nothing found) or
# with a finding.  libFuzzer says "Done N runs in S second(s)" only when a
# run reaches its time; for one that ends before, the seconds are its
# executions over its average rate.  A run that left no statistics (killed
# outright) is not entered: there is nothing of its own to enter.
# --totals sums the runs per target.  The short runs of the test command are
# a check, not a campaign, and would only make the file change under every
# test run.
record_run() {
  [[ $campaign == 1 ]] || return 0
  local log=$3 executed seconds rate
  executed=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)$/\1/p' "$log" | tail -1)
  if [[ -z $executed ]]; then
    echo "!! $1: libFuzzer left no final statistics; the run is not entered in the ledger" >&2
    return 0
  fi
  seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second(s)$/\1/p' "$log" | tail -1)
  if [[ -z $seconds ]]; then
    rate=$(sed -n 's/^stat::average_exec_per_sec: *\([0-9]*\)$/\1/p' "$log" | tail -1)
    seconds=0
    [[ ${rate:-0} -gt 0 ]] && seconds=$(((executed + rate / 2) / rate))
  fi
  # Two campaigns may end at once: one writer at a time.
  (
    flock 8
    [[ -s $ledger ]] || printf 'ended\tcommit\ttarget\tseconds\texecutions\tresult\n' >&8
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$commit" "$1" \
      "$seconds" "$executed" "$2" >&8
  ) 8>>"$ledger"
}

failed=()
for t in "${targets[@]}"; do
  bin=$out/bin/$t
  corpus=$out/corpus/$t
  findings=$out/findings/$t
  mkdir -p "$corpus" "$findings"
  seeds=("fuzz/corpus/$t")
  small=
  if [[ -d fuzz/regressions/$t && $campaign == 1 ]]; then
    # A campaign starts from the regression inputs of up to 64 KB only:
    # libFuzzer lets every mutation grow to the longest input it starts
    # from, and one that started from a configuration of 300 KB ran
    # fuzz_config at 23 inputs a second.  The short runs (with the check of
    # slow initialisations) and the replay test play them all.
    small=$out/seeds/$t.$$
    rm -rf "$small"
    mkdir -p "$small"
    find "fuzz/regressions/$t" -maxdepth 1 -type f -size -65537c -exec cp {} "$small"/ \;
    seeds+=("$small")
  elif [[ -d fuzz/regressions/$t ]]; then
    seeds+=("fuzz/regressions/$t")
  fi
  # A run of the same target in another campaign must not share the log:
  # the ledger reads the count of executed inputs from it.  The finished
  # log then becomes <build folder>/<target>.log.
  log=$out/$t.$$.log
  echo "== $t: ${seconds} s (log: $shown/$t.$$.log, when done $shown/$t.log)"
  # libFuzzer exits with 72 when it is interrupted (Ctrl-C, or SIGINT to
  # end a campaign early): what ran until then ran clean.  No input may
  # take more than a few seconds (an initialisation has a far tighter limit
  # of its own, see fuzz/fuzzhost.h).
  status=0
  # shellcheck disable=SC2046
  "$bin" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" $(options_of "$t") \
    "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  case $status in
    0) result=clean ;;
    72) result=stopped ;;
    *) result=finding ;;
  esac
  if [[ $result != finding ]]; then
    [[ $result == stopped ]] && echo "$t: stopped before its time was up"
    grep -E '^stat::number_of_executed_units|^#[0-9]+[[:space:]]+DONE' "$log" | tail -2 || true
  else
    failed+=("$t")
    tail -n 60 "$log"
    echo "!! $t found a fault; its input is in $shown/findings/$t/" >&2
  fi
  record_run "$t" "$result" "$log"
  [[ -z $small ]] || rm -rf "$small"
  mv -f "$log" "$out/$t.log"
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "== fuzzing: no findings"
