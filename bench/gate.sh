#!/usr/bin/env bash
# Measures what a baseline costs: velmir-host on a tree with --baseline
# holding all of the tree's hits, against a plain run of the same tree.
# The two alternate run by run and the medians are compared; the goal is a
# baseline run at most 1.2 times the plain one. The baseline is written by
# --write-baseline first, and the baseline run must report no hit.
# Usage: bench/gate.sh BUILD_DIR RULES TREE [RUNS]
#   e.g. bench/gate.sh build bench/work/data-full/rules-50.ini /usr/include 7
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build=$1 rules=$2 tree=$3 runs=${4:-7}
host=$build/velmir-host
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

timed "$work/out" "$work/stderr" "$host" --write-baseline "$work/baseline" "$rules" "$tree"
if ((status != 0)); then
  echo "gate.sh: --write-baseline ended with status $status:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
entries=$(($(wc -l < "$work/baseline") - 1))

plain_times=() baseline_times=()
for ((run = 0; run < runs; ++run)); do
  timed "$work/out" "$work/stderr" "$host" "$rules" "$tree"
  plain_times+=("$seconds")
  hits=$(wc -l < "$work/out")
  timed "$work/out" "$work/stderr" "$host" --baseline "$work/baseline" "$rules" "$tree"
  baseline_times+=("$seconds")
  if ((status != 0)) || [[ -s $work/out ]]; then
    echo "gate.sh: the baseline run reported hits or ended with status $status" >&2
    exit 1
  fi
done
plain=$(median "${plain_times[@]}")
with_baseline=$(median "${baseline_times[@]}")
ratio=$(perl -e "printf '%.2f', $with_baseline / $plain")
echo "| tree | rules | hits | baseline entries | plain seconds | --baseline seconds | × plain | goal |"
echo "|---|---|---|---|---|---|---|---|"
echo "| $tree | $(basename "$rules") | $hits | $entries | $plain | $with_baseline | $ratio | ≤ 1.2 $(perl -e "print $ratio <= 1.2 ? 'met' : 'missed'") |"
