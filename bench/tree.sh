#!/usr/bin/env bash
# Measures velmir-host against rg -F -n --column -f NAMES on the same tree or
# file, row by row: the two tools alternate run by run (after one round that
# warms the cache) and the medians are compared with the row's goal. A row
# on one or two cores pins both tools to them with taskset (the host sizes
# itself by its CPU affinity). Also the host's peak memory, and that the
# default road gives the bytes and exit status of the spawned scanner one
# file at a time (--jobs 1 --scanner).
# Called by bench/run.sh once it has built the programs and the workload.
# Usage: bench/tree.sh BUILD_DIR DATA_DIR OUTPUT_DIR ROW...
#   ROW: KIND|PATH|CORES|RULES|GOAL|RUNS, where KIND is
#     time  RUNS rounds of both tools, met when velmir-host takes at most
#           GOAL times rg's time;
#     peak  the host's peak resident set, met when at most GOAL MB;
#     same  the default road against --jobs 1 --scanner (a difference
#           stops the script);
#   CORES all, two or one; RULES names DATA_DIR's rules-RULES.ini and
#   names-RULES.txt; GOAL "-" for none (on small data). A row whose PATH is
#   missing, or that asks for more cores than there are, is skipped.
# Prints the rows of the goals' table, with its header.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build=$1 data=$2 outputs=$3
shift 3
host=$build/velmir-host
errors=$outputs/tree-stderr.log
mkdir -p "$outputs"
mapfile -t cpus < <(usable_cpus)

# rg ends with 1 when it found nothing, the host with 1 when it found hits.
check_status() {
  if ((status > 1)); then
    echo "tree.sh: $1 on $2 with $3 rules ended with status $status (see $errors)" >&2
    exit 1
  fi
}

# How the table names a path, into $what: a tree by its files and size, a
# file by its size, and a path in bench/work by its place there.
declare -A described=()
describe() {
  local path=$1 label=${1#"$work/"} mb
  if [[ -z ${described[$path]:-} ]]; then
    if [[ ! -e $path ]]; then
      described[$path]="\`$label\`"
    elif [[ -d $path ]]; then
      mb=$(du -sm --apparent-size "$path" | cut -f1)
      described[$path]="\`$label\` ($(find "$path" -type f | wc -l) files, $mb MB)"
    else
      described[$path]="\`$label\` ($(($(stat -L -c %s "$path") / 1000000)) MB)"
    fi
  fi
  what=${described[$path]}
}

# A row's goal as the table gives it.
goal_text() {
  case $1,$2 in
    *,-) ;;
    time,*) echo "≤ $2 ×" ;;
    peak,*) echo "≤ $2 MB" ;;
  esac
}

# The CPUs of a row for taskset ("" for all) and how the table names them.
row_cpus() {
  case $1 in
    all) cpu_list="" cores="all (${#cpus[@]})" ;;
    two) cpu_list="${cpus[0]},${cpus[1]:-}" cores="two (taskset -c $cpu_list)" ;;
    one) cpu_list=${cpus[0]} cores="one (taskset -c $cpu_list)" ;;
    *) echo "tree.sh: no such cores: $1" >&2; exit 1 ;;
  esac
}

# Runs in a subshell of its own, pinned to CPU_LIST (unless empty), so that
# the tools start from it with no taskset process between to time: RUNS
# rounds of velmir-host and rg alternating, then prints the two medians.
race() {
  local cpu_list=$1 path=$2 rules=$3 runs=$4 run host_times=() rg_times=()
  [[ -z $cpu_list ]] || taskset -pc "$cpu_list" "$BASHPID" > /dev/null
  for ((run = 0; run <= runs; ++run)); do
    timed "$outputs/tree-host.txt" "$errors" "$host" "$data/rules-$rules.ini" "$path"
    check_status velmir-host "$path" "$rules"
    ((run == 0)) || host_times+=("$seconds")
    timed "$outputs/tree-rg.txt" "$errors" rg -F -n --column -f "$data/names-$rules.txt" "$path"
    check_status rg "$path" "$rules"
    ((run == 0)) || rg_times+=("$seconds")
  done
  echo "$(median "${host_times[@]}") $(median "${rg_times[@]}")"
}

# The default road, pinned as the row says, against the spawned scanner.
same_road() {
  local cpu_list=$1 path=$2 rules=$3 default_status
  local default=$outputs/tree-default-$rules.txt spawned=$outputs/tree-spawned-$rules.txt
  [[ -z $cpu_list ]] || taskset -pc "$cpu_list" "$BASHPID" > /dev/null
  timed "$default" "$errors" "$host" "$data/rules-$rules.ini" "$path"
  default_status=$status
  timed "$spawned" "$errors" "$host" --jobs 1 --scanner "$build/velmir" "$data/rules-$rules.ini" "$path"
  if ! cmp -s "$default" "$spawned" || ((default_status != status)); then
    echo "tree.sh: the default road and --jobs 1 --scanner differ on $path with $rules rules" \
      "(statuses $default_status and $status; outputs $default and $spawned)" >&2
    exit 1
  fi
  echo "$(wc -l < "$default") lines, status $status"
}

goal_table_header
for row in "$@"; do
  IFS='|' read -r kind path cores_wanted rules goal runs <<< "$row"
  [[ $kind == @(time|peak|same) ]] || { echo "tree.sh: no such kind of row: $kind" >&2; exit 1; }
  row_cpus "$cores_wanted"
  describe "$path"
  if [[ ! -e $path ]]; then
    echo "tree.sh: skipping $kind on $path with $rules rules: no such path" >&2
    echo "| $what | $rules | $cores | | | | $(goal_text "$kind" "$goal") | skipped: not on this machine |"
    continue
  fi
  if [[ $cores_wanted == two && ${#cpus[@]} -lt 2 ]]; then
    echo "tree.sh: skipping $kind on $path with $rules rules on two cores: only ${#cpus[@]} usable" >&2
    echo "| $what | $rules | two | | | | $(goal_text "$kind" "$goal") | skipped: one core usable |"
    continue
  fi
  echo "$kind: velmir-host on $path with $rules rules, $cores ..." >&2
  case $kind in
    time)
      medians=$(race "$cpu_list" "$path" "$rules" "$runs")  # apart, so that its failure ends the script
      read -r host_seconds rg_seconds <<< "$medians"
      goal_row "$what" "$rules" "$cores" "$host_seconds" "$rg_seconds" rg "$goal"
      ;;
    peak)
      # The largest resident set of the host and the scanners it waited for.
      status=0
      /usr/bin/time -f %M -o "$outputs/tree-peak.txt" "$host" "$data/rules-$rules.ini" "$path" \
        > "$outputs/tree-host.txt" 2>> "$errors" || status=$?
      check_status velmir-host "$path" "$rules"
      perl -e '
        my ($work, $rules, $cores, $kb, $limit) = @ARGV;
        my $mb = $kb / 1024;
        my ($goal, $verdict) = $limit eq "-" ? ("", "") : ("≤ $limit MB", $mb <= $limit ? "met" : "NOT met");
        printf "| peak memory of velmir-host on %s | %s | %s | %.1f MB | | | %s | %s |\n",
          $work, $rules, $cores, $mb, $goal, $verdict;
      ' "$what" "$rules" "$cores" "$(tail -n 1 "$outputs/tree-peak.txt")" "$goal"
      ;;
    same)
      result=$(same_road "$cpu_list" "$path" "$rules")
      echo "| the default road on $what against \`--jobs 1 --scanner velmir\` | $rules | $cores | $result | | |" \
        "the same bytes and status | met |"
      ;;
  esac
done
