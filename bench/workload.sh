#!/usr/bin/env bash
# Builds the benchmark workload into a folder, deterministically from the C
# headers under /usr/include: rule files of 50, 500 and 4999 identifiers,
# C corpora of 1, 10 and 100 MB, one 50 MB line and a rule file of a dozen
# very frequent words. With --smoke it builds a small version in seconds,
# with a tree of its headers.
# OUTPUT_DIR/complete marks a finished workload.
# Usage: bench/workload.sh [--smoke] OUTPUT_DIR
set -euo pipefail

smoke=false
if [[ ${1:-} == --smoke ]]; then
  smoke=true
  shift
fi
out=${1:?usage: workload.sh [--smoke] OUTPUT_DIR}
mkdir -p "$out"
rm -f "$out/complete"
export LC_ALL=C

sections=(APIS MESSAGES STRUCTURES CONSTANTS CUSTOM INTERNATIONAL WARNINGS)
if $smoke; then
  header_count=150
  rule_counts=(50 500)
  corpus_sizes=(1)
  line_size=1
else
  header_count=0  # all of them
  rule_counts=(50 500 4999)
  corpus_sizes=(1 10 100)
  line_size=50
fi

# Orders lines by the MD5 of each, so that the order depends on nothing but
# the lines themselves and mixes headers of all origins.
by_md5() { perl -MDigest::MD5=md5_hex -ne 'chomp; print md5_hex($_), " $_\n"' | sort | cut -d' ' -f2-; }

# A rule file with the names of a file (one a line) spread over all seven
# sections, each entry with a description and a fix.
write_rules() {
  local names=$1 rules=$2
  {
    for s in "${!sections[@]}"; do
      echo "[${sections[s]}]"
      awk -v s="$s" 'NR % 7 == s + 1 || (s == 6 && NR % 7 == 0) { print $0 "=1;" $0 " is flagged by the rule set;Review this use of " $0 }' "$names"
    done
  } > "$rules"
}

# 1. The headers, in MD5 order of their paths.
find /usr/include -name '*.h' -type f | by_md5 > "$out/headers.all"
if ((header_count > 0)); then head -n "$header_count" "$out/headers.all" > "$out/headers"; else mv "$out/headers.all" "$out/headers"; fi
rm -f "$out/headers.all"

# 2. Identifiers of four or more characters that the headers declare, in MD5
#    order; the rule sets take the first N of them.
ctags --languages=C,C++ --langmap=C:.h -x --_xformat='%N' -L "$out/headers" 2>/dev/null |
  grep -E '^[A-Za-z_][A-Za-z0-9_]{3,}$' | grep -v '^__anon' | sort -u | by_md5 > "$out/identifiers"
for n in "${rule_counts[@]}"; do
  if (($(wc -l < "$out/identifiers") < n)); then
    echo "workload.sh: only $(wc -l < "$out/identifiers") identifiers found, $n wanted" >&2
    exit 1
  fi
  head -n "$n" "$out/identifiers" > "$out/names-$n.txt"
  write_rules "$out/names-$n.txt" "$out/rules-$n.ini"
done
printf '%s\n' int char void const return struct unsigned long static define include NULL > "$out/names-frequent.txt"
write_rules "$out/names-frequent.txt" "$out/rules-frequent.ini"

# 3. The corpora: the headers concatenated (again and again if they are too
#    few) and cut to size. Bytes 0, 13 and 26 are left out, since the scanner
#    reads in text mode and the other tools do not.
xargs -d '\n' cat < "$out/headers" | tr -d '\000\015\032' > "$out/all-headers.c"
total=$(stat -c %s "$out/all-headers.c")
largest=${corpus_sizes[-1]}
rounds=$(((largest * 1000000 + total - 1) / total))
for ((i = 0; i < rounds; ++i)); do cat "$out/all-headers.c"; done > "$out/repeated.c"
for mb in "${corpus_sizes[@]}"; do head -c $((mb * 1000000)) "$out/repeated.c" > "$out/corpus-$mb.c"; done
head -c $((line_size * 1000000)) "$out/repeated.c" | tr '\n' ' ' > "$out/line-$line_size.c"
rm -f "$out/all-headers.c" "$out/repeated.c"

# 4. On small data, a tree of the headers under their own paths, for the
#    tree benchmark (the full one walks /usr/include itself).
if $smoke; then
  rm -rf "$out/tree"
  mkdir -p "$out/tree"
  xargs -d '\n' cp --parents -t "$out/tree" < "$out/headers"
fi
touch "$out/complete"
