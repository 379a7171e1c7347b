#!/usr/bin/env bash
# Times velmir's scan of one 100 MB source by 15 threads (bench/split_scan,
# the library's split scan: velmir's command line takes no thread count)
# against rg -F -n --column -j15 on it, for 50, 500 and 4999 rules: runs
# alternate, and the table gives the medians and their ratio, with the goal
# of at most 0.2 x rg. Fails when the split scan's bytes or status differ
# from velmir's own, by one thread.
# Usage: bench/split_scan.sh [RUNS]    (default 11)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${1:-11}
threads=15
data=$work/data-full
outputs=$work/outputs-split

for tool in rg perl; do
  command -v "$tool" > /dev/null || { echo "split_scan.sh: missing $tool; install with: apt-get install -y ripgrep perl" >&2; exit 1; }
done
bench_build velmir split_scan
[[ -e $data/complete ]] || { echo "building the workload in $data ..." >&2; "$here/workload.sh" "$data"; }
mkdir -p "$outputs"
src=$data/corpus-100.c

echo "| rules | velmir, $threads threads (s) | rg -j$threads (s) | × rg | goal ≤ 0.2 × rg | report lines |"
echo "|---|---|---|---|---|---|"
for rules in 50 500 4999; do
  ini=$data/rules-$rules.ini
  names=$data/names-$rules.txt
  timed "$outputs/one.txt" "$outputs/errors.txt" "$build/velmir" "$ini" "$src"
  one_status=$status
  split_times=() rg_times=()
  for ((run = 0; run < runs; run++)); do
    timed "$outputs/split.txt" "$outputs/errors.txt" "$build/split_scan" "$ini" "$src" "$threads"
    split_times+=("$seconds")
    if [[ $status != "$one_status" ]] || ! cmp -s "$outputs/split.txt" "$outputs/one.txt"; then
      echo "split_scan.sh: the split scan differs from velmir's with $rules rules (status $status, not $one_status)" >&2
      exit 1
    fi
    # rg ends with 1 when nothing matched.
    timed /dev/null "$outputs/errors.txt" rg -F -n --column -j"$threads" -f "$names" "$src"
    rg_times+=("$seconds")
  done
  split=$(median "${split_times[@]}")
  rg=$(median "${rg_times[@]}")
  perl -e 'my ($rules, $split, $rg, $lines) = @ARGV;
    printf "| %s | %.4f | %.4f | %.2f | %s | %d |\n", $rules, $split, $rg, $split / $rg,
      $split <= 0.2 * $rg ? "met" : "NOT met", $lines;' "$rules" "$split" "$rg" "$(wc -l < "$outputs/one.txt")"
done
