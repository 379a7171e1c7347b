#!/usr/bin/env bash
# The shipped rule packs on a real tree: the hits of each pack alone, and
# the time of velmir-host with all five packs joined against rg -F -n -f
# with the same names, the two alternating, RUNS times each; the medians
# and their ratio. rg looks for the names only, with no letter test and one
# line per matching line, so it is the floor of a plain search, not the
# same work.
# Usage: bench/packs.sh BUILD_DIR [TREE] [RUNS]    (default /usr/include, 11)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build=$1 tree=${2:-/usr/include} runs=${3:-11}
host=$build/velmir-host
packs=(c-unsafe posix-removed thread-unsafe locale cxx-removed)
command -v rg > /dev/null || { echo "packs.sh: missing rg; install with: apt-get install -y ripgrep" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/velmir-packs-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The names of a pack: each entry line's text before its first "=", the
# blanks before it dropped, as the scanner reads them.
names_of() {
  awk '/^\[/ { inside = 1; next } inside && NF { sub(/^=+/, ""); sub(/^[ \t]+/, ""); sub(/=.*/, ""); if ($0 != "") print }' \
    "$build/rules/$1.ini"
}

# A run whose status says hits (1) or none (0) goes on; any other ends the benchmark.
checked_run() {
  : > "$work/stderr"
  timed "$@"
  if ((status > 1)); then
    echo "packs.sh: ${*:3} ended with status $status:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
}

echo "| pack | entries | hits in $tree | files with hits |"
echo "|---|---|---|---|"
all=()
for pack in "${packs[@]}"; do
  checked_run "$work/$pack.txt" "$work/stderr" "$host" --color never -r "$pack" "$tree"
  names_of "$pack" >> "$work/names"
  echo "| $pack | $(names_of "$pack" | wc -l) | $(wc -l < "$work/$pack.txt") | $(cut -d: -f1 "$work/$pack.txt" | sort -u | wc -l) |"
  all+=(-r "$pack")
done
echo

velmir=("$host" --color never "${all[@]}" "$tree")
ripgrep=(rg -F -n --no-heading --color never -f "$work/names" "$tree")
# A warm-up of each, so that both find the tree in the page cache.
checked_run "$work/velmir.txt" "$work/stderr" "${velmir[@]}"
checked_run "$work/rg.txt" "$work/stderr" "${ripgrep[@]}"
velmir_times=() rg_times=()
for ((run = 0; run < runs; ++run)); do
  checked_run "$work/velmir.txt" "$work/stderr" "${velmir[@]}"
  velmir_times+=("$seconds")
  checked_run "$work/rg.txt" "$work/stderr" "${ripgrep[@]}"
  rg_times+=("$seconds")
done
velmir_median=$(median "${velmir_times[@]}")
rg_median=$(median "${rg_times[@]}")
echo "| $(sort -u "$work/names" | wc -l) names of the five packs on $tree | seconds (median of $runs) | output lines |"
echo "|---|---|---|"
echo "| velmir-host ${all[*]} | $velmir_median | $(wc -l < "$work/velmir.txt") |"
echo "| rg -F -n -f NAMES | $rg_median | $(wc -l < "$work/rg.txt") |"
echo "| ratio | $(perl -e "printf '%.2f', $velmir_median / $rg_median") | |"
