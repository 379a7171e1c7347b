#!/usr/bin/env bash
# Measures `velmir RULES SOURCE` against `cat SOURCE`, both pinned to one
# core and writing to /dev/null: the two alternate run by run and the
# medians are compared, so that the ratio says how near the scan comes to
# the cost of reading the file at all.
# Called by bench/run.sh once it has built the programs and the workload.
# Usage: bench/against_cat.sh VELMIR SOURCE RUNS CPU RULES_FILE GOAL...
#   each rule file with its goal: met when velmir takes at most GOAL times
#   cat's time ("-": no goal, as on small data).
# Prints the rows of the goals' table, with its header.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

velmir=$1 src=$2 runs=$3 cpu=$4
shift 4
errors=$work/against-cat-stderr.log
: > "$errors"
# This shell on the core, and so the programs it starts: no taskset
# process in between to time as well.
taskset -pc "$cpu" $$ > /dev/null
goal_table_header
while (($#)); do
  ini=$1 goal=${2:?against_cat.sh: $1 has no goal}
  shift 2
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
  goal_row "\`velmir RULES $(basename "$src")\` against \`cat\` of it" "$rules" "one (taskset -c $cpu)" \
    "$(median "${velmir_times[@]}")" "$(median "${cat_times[@]}")" cat "$goal"
done
