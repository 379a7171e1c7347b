#!/usr/bin/env bash
# Checks that velmir-host's memory stays bounded whatever the number of
# hits: the peak resident set (/usr/bin/time -f %M: the largest of the host
# and the scanners it waited for) of whole runs in every output form, on
# one big file full of hits and on a tree of many files full of hits.
# Fails when a run passes the goal of 64 MB.
# Usage: bench/host_memory.sh [--smoke]    (--smoke: small data, seconds)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
data=$work/host-memory-$mode
goal_kb=$((64 * 1024))

[[ -x /usr/bin/time ]] || { echo "host_memory.sh: missing /usr/bin/time; install with: apt-get install -y time" >&2; exit 1; }

bench_build velmir velmirdl velmir-host

if [[ $mode == smoke ]]; then
  big_lines=100000 tree_files=20 tree_lines=5000
else
  # About 5 M hits in one 45 MB file, and 1.2 M hits in 240 files.
  big_lines=1700000 tree_files=240 tree_lines=1700
fi
line='int a; int b; int c; /* 27 */'
if [[ ! -e $data/complete ]]; then
  rm -rf "$data"
  mkdir -p "$data/tree"
  {
    echo '[APIS]'
    echo 'int =1;is a frequent word;Fix: nothing, it only makes hits'
    printf '[%s]\n' MESSAGES STRUCTURES CONSTANTS CUSTOM INTERNATIONAL WARNINGS
  } > "$data/rules.ini"
  yes "$line" | head -n "$big_lines" > "$data/big.c" || true
  yes "$line" | head -n "$tree_lines" > "$data/tree/0.c" || true
  for ((i = 1; i < tree_files; i++)); do cp "$data/tree/0.c" "$data/tree/$i.c"; done
  touch "$data/complete"
fi

printf '| input | hits | form | peak MB | |\n|---|---|---|---|---|\n'
failed=0
for input in big.c tree; do
  [[ $input == big.c ]] && hits=$((big_lines * 3)) || hits=$((tree_files * tree_lines * 3))
  for form in gnu json sarif github gitlab checkstyle junit html; do
    status=0
    peak_kb=$(cd "$data" && /usr/bin/time -f %M "$build/velmir-host" --format "$form" rules.ini "$input" 2>&1 > /dev/null | tail -n 1) || status=$?
    # Status 1: there were hits, and nothing else went wrong.
    if ((status != 1)); then
      echo "host_memory.sh: velmir-host --format $form on $input ended with status $status" >&2
      failed=1
      continue
    fi
    verdict=met
    ((peak_kb <= goal_kb)) || { verdict="NOT met (goal 64 MB)"; failed=1; }
    printf '| %s | %d | %s | %s | %s |\n' "$input" "$hits" "$form" "$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')" "$verdict"
  done
done
exit "$failed"
