#!/usr/bin/env bash
# Times velmir's scan of one 100 MB source split among threads
# (bench/split_scan, the library's split scan: velmir's command line takes
# no thread count) with 50, 500 and 4999 rules, by 1, 2, 4, 8 and 15
# threads, and rg -F -n --column -j15 on it; the runs alternate. The table
# gives medians, the speed-up over one thread and, at 15 threads, the ratio
# to rg (goal: at most 0.2 x rg). With SPLIT_SCAN_BEFORE naming another
# build's split_scan, that one runs in turn too, and the table adds its
# medians and the ratio of the two. Fails when the split scan's bytes or
# status differ from velmir's own, by one thread.
# Usage: [SPLIT_SCAN_BEFORE=PROGRAM] bench/split_scan.sh [RUNS]    (default 11)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${1:-11}
widths=(1 2 4 8 15)
rg_width=15
before=${SPLIT_SCAN_BEFORE:-}
data=$work/data-full
outputs=$work/outputs-split

for tool in rg perl; do
  command -v "$tool" > /dev/null || { echo "split_scan.sh: missing $tool; install with: apt-get install -y ripgrep perl" >&2; exit 1; }
done
[[ -z $before || -x $before ]] || { echo "split_scan.sh: SPLIT_SCAN_BEFORE=$before is no program" >&2; exit 1; }
bench_build velmir split_scan
[[ -e $data/complete ]] || { echo "building the workload in $data ..." >&2; "$here/workload.sh" "$data"; }
mkdir -p "$outputs"
src=$data/corpus-100.c

# One timed split scan by PROGRAM with THREADS, its seconds added to
# samples[KEY]; its bytes and status must be one thread's.
split_run() {
  local program=$1 threads=$2 key=$3
  timed "$outputs/split.txt" "$outputs/errors.txt" "$program" "$ini" "$src" "$threads"
  samples[$key]+="$seconds "
  if [[ $status != "$one_status" ]] || ! cmp -s "$outputs/split.txt" "$outputs/one.txt"; then
    echo "split_scan.sh: $program differs from velmir with $rules rules, $threads threads (status $status, not $one_status)" >&2
    exit 1
  fi
}

if [[ -n $before ]]; then
  echo "| rules | threads | velmir (s) | × 1 thread | before (s) | × before |"
  echo "|---|---|---|---|---|---|"
else
  echo "| rules | threads | velmir (s) | × 1 thread |"
  echo "|---|---|---|---|"
fi
rg_rows=()
for rules in 50 500 4999; do
  ini=$data/rules-$rules.ini
  names=$data/names-$rules.txt
  timed "$outputs/one.txt" "$outputs/errors.txt" "$build/velmir" "$ini" "$src"
  one_status=$status
  declare -A samples=() medians=() before_medians=()
  rg_times=()
  for ((run = 0; run < runs; run++)); do
    for width in "${widths[@]}"; do
      split_run "$build/split_scan" "$width" "after $width"
      [[ -z $before ]] || split_run "$before" "$width" "before $width"
    done
    # rg ends with 1 when nothing matched.
    timed /dev/null "$outputs/errors.txt" rg -F -n --column -j"$rg_width" -f "$names" "$src"
    rg_times+=("$seconds")
  done
  for width in "${widths[@]}"; do
    # shellcheck disable=SC2086  # the samples are words
    medians[$width]=$(median ${samples["after $width"]})
    # shellcheck disable=SC2086
    [[ -z $before ]] || before_medians[$width]=$(median ${samples["before $width"]})
  done
  for width in "${widths[@]}"; do
    perl -e 'my ($rules, $width, $time, $one, $before) = @ARGV;
      printf "| %s | %d | %.4f | %.2f |", $rules, $width, $time, $one / $time;
      printf " %.4f | %.2f |", $before, $time / $before if $before ne "";
      print "\n";' "$rules" "$width" "${medians[$width]}" "${medians[1]}" "${before_medians[$width]:-}"
  done
  rg_rows+=("$(perl -e 'my ($rules, $split, $rg, $lines) = @ARGV;
    printf "| %s | %.4f | %.4f | %.2f | %s | %d |", $rules, $split, $rg, $split / $rg,
      $split <= 0.2 * $rg ? "met" : "NOT met", $lines;' "$rules" "${medians[$rg_width]}" "$(median "${rg_times[@]}")" \
    "$(wc -l < "$outputs/one.txt")")")
done
echo
echo "| rules | velmir, $rg_width threads (s) | rg -j$rg_width (s) | × rg | goal ≤ 0.2 × rg | report lines |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rg_rows[@]}"
