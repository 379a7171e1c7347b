#!/usr/bin/env bash
# Measures velmir-host on a whole tree against rg -F -n --column -f NAMES on
# the same tree, with each rule set on all cores (both tools' default) and on
# one (--jobs 1 against rg -j1): the two tools alternate run by run, and the
# medians are compared. Also the host's peak memory with the largest rule
# set on all cores, and that the default road gives the bytes and exit status
# of the spawned scanner one file at a time (--jobs 1 --scanner).
# Called by bench/run.sh once it has built the programs and the workload.
# Usage: bench/tree.sh MODE BUILD_DIR DATA_DIR OUTPUT_DIR TREE RUNS RULES...
#   MODE full prints the goals below the table; RUNS runs of each tool.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mode=$1 build=$2 data=$3 outputs=$4 tree=$5 runs=$6
shift 6
rule_sets=("$@")
host=$build/velmir-host
mkdir -p "$outputs"

# rg ends with 1 when it found nothing; the host with 1 when it found hits.
host_status_ok() {
  if ((status > 1)); then
    echo "tree.sh: velmir-host $* ended with status $status (see $outputs/tree-stderr.log)" >&2
    exit 1
  fi
}

label=${tree#"$(dirname "$data")/"}  # the smoke tree by its place in bench/work
files=$(find "$tree" -type f | wc -l)
mb=$(du -sm --apparent-size "$tree" | cut -f1)
largest=${rule_sets[-1]}
echo "| tree | rules | cores | velmir-host seconds | rg seconds | × rg | goal | |"
echo "|---|---|---|---|---|---|---|---|"
for rules in "${rule_sets[@]}"; do
  ini=$data/rules-$rules.ini
  names=$data/names-$rules.txt
  for cores in all one; do
    if [[ $cores == all ]]; then host_jobs=() rg_jobs=(); else host_jobs=(--jobs 1) rg_jobs=(-j1); fi
    echo "measuring velmir-host and rg on $label with $rules rules on $cores core$([[ $cores == all ]] && echo s) ..." >&2
    host_times=() rg_times=()
    for ((run = 0; run < runs; ++run)); do
      timed "$outputs/tree-host.txt" "$outputs/tree-stderr.log" "$host" "${host_jobs[@]}" "$ini" "$tree"
      host_times+=("$seconds")
      host_status=$status
      host_status_ok "${host_jobs[@]}" with "$rules" rules
      timed "$outputs/tree-rg.txt" "$outputs/tree-stderr.log" rg "${rg_jobs[@]}" -F -n --column -f "$names" "$tree"
      rg_times+=("$seconds")
    done
    if [[ $cores == all ]]; then
      mv "$outputs/tree-host.txt" "$outputs/tree-default-$rules.txt"
      echo "$host_status" > "$outputs/tree-default-$rules.status"
    fi
    perl -e '
      my ($tree, $files, $mb, $rules, $cores, $host, $rg, $mode, $largest) = @ARGV;
      my $ratio = $host / $rg;
      my $limit = $rules == $largest ? 0.8 : 1.0;
      my ($goal, $verdict) = $mode eq "full" ? (sprintf("≤ %.1f ×", $limit), $ratio <= $limit ? "met" : "NOT met") : ("", "");
      my $what = $cores eq "all" ? "all (default)" : "one (--jobs 1, rg -j1)";
      printf "| %s (%d files, %d MB) | %s | %s | %.3f | %.3f | %.2f | %s | %s |\n",
        $tree, $files, $mb, $rules, $what, $host, $rg, $ratio, $goal, $verdict;
    ' "$label" "$files" "$mb" "$rules" "$cores" "$(median "${host_times[@]}")" "$(median "${rg_times[@]}")" "$mode" \
      "$largest"
  done
done

# The default road against the spawned scanner, file by file.
same=()
for rules in "${rule_sets[@]}"; do
  echo "checking the default road against --jobs 1 --scanner with $rules rules ..." >&2
  timed "$outputs/tree-spawned-$rules.txt" "$outputs/tree-stderr.log" "$host" --jobs 1 --scanner "$build/velmir" "$data/rules-$rules.ini" \
    "$tree"
  if ! cmp -s "$outputs/tree-default-$rules.txt" "$outputs/tree-spawned-$rules.txt" ||
     [[ $(cat "$outputs/tree-default-$rules.status") != "$status" ]]; then
    echo "tree.sh: the default road and --jobs 1 --scanner differ with $rules rules" \
      "(statuses $(cat "$outputs/tree-default-$rules.status") and $status;" \
      "outputs $outputs/tree-default-$rules.txt and tree-spawned-$rules.txt)" >&2
    exit 1
  fi
  same+=("$rules rules: $(wc -l < "$outputs/tree-default-$rules.txt") lines, status $status")
done

# Peak resident set of the host and the scanners it waited for.
/usr/bin/time -f %M -o "$outputs/tree-peak.txt" "$host" "$data/rules-$largest.ini" "$tree" \
  > "$outputs/tree-host.txt" 2>> "$outputs/tree-stderr.log" || status=$?
peak_kb=$(tail -n 1 "$outputs/tree-peak.txt")
perl -e '
  my ($largest, $kb, $mode) = @ARGV;
  my $mb = $kb / 1024;
  printf "| peak memory of velmir-host | %s | all (default) | %.1f MB | | | %s | %s |\n", $largest, $mb,
    $mode eq "full" ? ("≤ 64 MB", $mb <= 64 ? "met" : "NOT met") : ("", "");
' "$largest" "$peak_kb" "$mode"
echo
echo "The default road gives the bytes and exit status of --jobs 1 --scanner $(basename "$build")/velmir:" \
  "$(IFS=';'; echo "${same[*]}" | sed 's/;/; /g')."
