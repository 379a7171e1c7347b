#!/usr/bin/env bash
# Measures `velmir RULES SOURCE` against `cat SOURCE`, both pinned to one
# core and writing to /dev/null: the two alternate run by run and the
# medians are compared, so that the ratio says how near the scan comes to
# the cost of reading the file at all.
# Called by bench/run.sh once it has built the programs and the workload.
# Usage: bench/against_cat.sh MODE VELMIR SOURCE RUNS CPU RULES_FILE...
#   MODE full prints the goals (50 rules ≤ 4 × cat, 4999 rules ≤ 10 × cat).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mode=$1 velmir=$2 src=$3 runs=$4 cpu=$5
shift 5
errors=$work/against-cat-stderr.log
: > "$errors"
# This shell on the core, and so the programs it starts: no taskset
# process in between to time as well.
taskset -pc "$cpu" $$ > /dev/null
echo "| source | rules | velmir seconds | cat seconds | × cat | goal | |"
echo "|---|---|---|---|---|---|---|"
for ini in "$@"; do
  rules=$(basename "$ini" .ini)
  rules=${rules#rules-}
  echo "measuring velmir with $rules rules against cat on $(basename "$src") ..." >&2
  velmir_times=() cat_times=()
  for ((run = 0; run < runs + 1; ++run)); do
    timed /dev/null "$errors" "$velmir" "$ini" "$src"
    ((status == 0)) || { echo "against_cat.sh: velmir ended with status $status" >&2; exit 1; }
    ((run == 0)) || velmir_times+=("$seconds")  # the first round warms the cache
    timed /dev/null "$errors" cat "$src"
    ((run == 0)) || cat_times+=("$seconds")
  done
  perl -e '
    my ($source, $rules, $velmir, $cat, $mode) = @ARGV;
    my $ratio = $velmir / $cat;
    my %limits = (50 => 4, 4999 => 10);
    my ($goal, $verdict) = ("", "");
    if ($mode eq "full" && exists $limits{$rules}) {
      $goal = "≤ $limits{$rules} ×";
      $verdict = $ratio <= $limits{$rules} ? "met" : "NOT met";
    }
    printf "| %s | %s | %.4f | %.4f | %.2f | %s | %s |\n", $source, $rules, $velmir, $cat, $ratio, $goal, $verdict;
  ' "$(basename "$src")" "$rules" "$(median "${velmir_times[@]}")" "$(median "${cat_times[@]}")" "$mode"
done
