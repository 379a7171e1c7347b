#!/usr/bin/env bash
# The latency of velmir-lsp's diagnostics after a change: a 10,000-line
# document checked against the 4999-rule set of bench/workload.sh, 200
# small edits, each timed from didChange to its publishDiagnostics.
# Usage: bench/lsp_latency.sh [--smoke]    (--smoke: the small data, 50 rules)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
rules=4999
[[ $mode == smoke ]] && rules=50
data=$work/data-$mode

bench_build velmir-lsp lsp_latency
if [[ ! -e $data/complete ]]; then
  echo "building the $mode workload in $data ..." >&2
  if [[ $mode == smoke ]]; then "$here/workload.sh" --smoke "$data"; else "$here/workload.sh" "$data"; fi
fi
"$build/lsp_latency" "$build/velmir-lsp" "$data/rules-$rules.ini" "$data/corpus-1.c" 10000 200
