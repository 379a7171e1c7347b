#!/usr/bin/env bash
# Measures velmir against its plain engine, rg -F -c, grep -F -c and cat on
# the workload of bench/workload.sh: each whole process pinned to one core,
# side by side in one run, and prints one table with the goals below it;
# then the table of the goals that the README shows: velmir against cat of
# the same file (bench/against_cat.sh), and velmir-host against rg on whole
# trees and on one big file, on all cores, two and one (bench/tree.sh).
# Usage: bench/run.sh [--smoke]    (--smoke: small data, seconds, for CI)
# The tables also go to bench/work/results-MODE.md and results-goals-MODE.md
# (the README's rows), the latter's parts to results-cat-MODE.md and
# results-tree-MODE.md.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
data=$work/data-$mode
outputs=$work/outputs-$mode

missing=()
for tool in cmake ctags rg grep hyperfine perl taskset; do command -v "$tool" > /dev/null || missing+=("$tool"); done
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
  echo "run.sh: missing ${missing[*]}; install with:" >&2
  echo "  apt-get install -y cmake universal-ctags ripgrep grep hyperfine perl util-linux time libbenchmark-dev" >&2
  exit 1
fi

# Release build of the scanner and of the plain-engine scanner.
bench_build velmir velmir_plain velmir-host velmirdl
velmir=$build/velmir
plain=$build/velmir_plain

if [[ ! -e $data/complete || ($mode == smoke && ! -d $data/tree) ]]; then
  echo "building the $mode workload in $data ..." >&2
  if [[ $mode == smoke ]]; then "$here/workload.sh" --smoke "$data"; else "$here/workload.sh" "$data"; fi
fi
mkdir -p "$outputs"

# One core for every tool: the first one this script may run on.
cpu=$(usable_cpus | head -n 1)
pin=(taskset -c "$cpu")

if [[ $mode == smoke ]]; then
  cases=("corpus-1 50" "corpus-1 500" "line-1 50" "corpus-1 frequent")
else
  cases=("corpus-1 50" "corpus-1 500" "corpus-1 4999" "corpus-10 50" "corpus-10 500" "corpus-10 4999"
         "corpus-100 50" "corpus-100 500" "corpus-100 4999" "line-50 50" "line-50 4999" "corpus-100 frequent")
fi

# The plain engine costs names x bytes; beyond this it would take minutes.
plain_limit=5000  # names x MB

table=$work/results-$mode.md
{
  echo "| source | rules | tool | seconds | MB/s | × rg | × grep | peak MB | report lines |"
  echo "|---|---|---|---|---|---|---|---|---|"
} > "$table"
goals=$work/goals-$mode.txt
: > "$goals"

for case in "${cases[@]}"; do
  read -r source rules <<< "$case"
  src=$data/$source.c
  ini=$data/rules-$rules.ini
  names=$data/names-$rules.txt
  mb=$(perl -e "printf '%.0f', $(stat -L -c %s "$src") / 1e6")
  count=$(wc -l < "$names")
  # Each tool as: name, where its output goes, command.
  tools=()
  if ((count * mb <= plain_limit)); then
    tools+=("velmir-plain|$outputs/plain.txt|$plain $ini $src")
  fi
  tools+=("velmir|$outputs/velmir.txt|$velmir $ini $src"
          "rg|$outputs/rg.txt|rg -F -c -f $names $src"
          "grep|$outputs/grep.txt|grep -F -c -f $names $src"
          "cat|null|cat $src")
  if [[ $mode == smoke ]]; then runs=3; elif ((mb >= 50)); then runs=3; elif ((mb >= 10)); then runs=5; else runs=10; fi
  echo "measuring $source with $rules rules ..." >&2
  times=()
  peaks=()
  for tool in "${tools[@]}"; do
    IFS='|' read -r name output command <<< "$tool"
    # No shell between hyperfine and the tool, so that runs of a few
    # milliseconds are timed as they are.
    hyperfine -N --style none --warmup 1 --runs "$runs" -i --output "$output" \
      --export-json "$outputs/$name.json" -n "$name" "${pin[*]} $command" > /dev/null 2>> "$outputs/hyperfine.log"
    times+=("$outputs/$name.json")
    # Peak memory, one more run; rg and grep end with 1 when nothing matched.
    if [[ $output == null ]]; then output=/dev/null; fi
    status=0
    # shellcheck disable=SC2086
    /usr/bin/time -f %M -o "$outputs/peak.txt" "${pin[@]}" $command > "$output" || status=$?
    if [[ $name == velmir* && $status != 0 ]]; then
      echo "run.sh: $name ended with status $status on $source with $rules rules" >&2
      exit 1
    fi
    peaks+=("$(tail -n 1 "$outputs/peak.txt")")
  done
  lines=$(wc -l < "$outputs/velmir.txt")
  same=""
  if [[ ${tools[0]} == velmir-plain* ]]; then
    if cmp -s "$outputs/plain.txt" "$outputs/velmir.txt"; then same=" (same bytes as plain)"; else same=" (DIFFERS FROM PLAIN)"; fi
  fi
  perl -MJSON::PP -e '
    my ($source, $rules, $mb, $lines, $same, $count, @rest) = @ARGV;
    my @peaks = @rest[$count .. $#rest];
    my $r = [map { open my $in, "<", $_ or die; local $/; decode_json(<$in>)->{results}[0] } @rest[0 .. $count - 1]];
    my %mean = map { $_->{command} => $_->{mean} } @$r;
    for my $i (0 .. $#$r) {
      my $t = $r->[$i];
      my $name = $t->{command};
      my $report = $name =~ /^velmir/ ? $lines . ($name eq "velmir" ? $same : "") : "";
      printf "| %s | %s | %s | %.3f ± %.3f | %.0f | %.2f | %.2f | %.1f | %s |\n", $source, $rules, $name,
        $t->{mean}, $t->{stddev}, $mb / $t->{mean}, $t->{mean} / $mean{rg}, $t->{mean} / $mean{grep},
        $peaks[$i] / 1024, $report;
    }
    printf STDERR "%s %s %s %.6f %.6f %.6f %.1f %d\n", $source, $rules, $mb, $mean{velmir}, $mean{rg}, $mean{grep},
      $peaks[$#peaks - 3] / 1024, $lines;
  ' "$source" "$rules" "$mb" "$lines" "$same" "${#times[@]}" "${times[@]}" "${peaks[@]}" >> "$table" 2>> "$goals"
  [[ $same == *DIFFERS* ]] && { echo "run.sh: velmir and its plain engine differ on $source with $rules rules" >&2; exit 1; }
done

# The goals, from the figures above (goals.txt: source rules MB velmir rg
# grep peak lines); small data says nothing about them.
[[ $mode == smoke ]] || perl -e '
  my %f; while (<STDIN>) { my @x = split; $f{"$x[0] $x[1]"} = [@x]; }
  sub check { my ($what, $value, $ok) = @_; printf "| %s | %s | %s |\n", $what, $value, $ok ? "met" : "NOT met"; }
  print "\n| goal | measured | |\n|---|---|---|\n";
  for my $rules (qw(50 500 4999)) {
    my $x = $f{"corpus-100 $rules"} or next;
    my $limit = $rules == 50 ? 1.0 : 0.8;
    check("100 MB, $rules rules: ≤ $limit × rg", sprintf("%.2f ×", $x->[3] / $x->[4]), $x->[3] <= $limit * $x->[4]);
    check("100 MB, $rules rules: ≤ 0.5 × grep", sprintf("%.2f ×", $x->[3] / $x->[5]), $x->[3] <= 0.5 * $x->[5]);
  }
  if (my $x = $f{"corpus-1 4999"}) {
    check("1 MB, 4999 rules (start-up): ≤ 1.0 × grep", sprintf("%.2f ×", $x->[3] / $x->[5]), $x->[3] <= $x->[5]);
  }
  for my $k (sort grep { / 4999$/ } keys %f) {
    my $x = $f{$k};
    check("peak memory, $x->[0], 4999 rules: < 48 MB", sprintf("%.1f MB", $x->[6]), $x->[6] < 48);
  }
  for my $rules (qw(50 4999)) {
    my ($line, $text) = ($f{"line-50 $rules"}, $f{"corpus-100 $rules"});
    next unless $line && $text;
    my ($l, $t) = ($line->[3] / $line->[2], $text->[3] / $text->[2]);
    check("50 MB line, $rules rules: per MB ≤ normal text", sprintf("%.2f vs %.2f ms/MB", 1000 * $l, 1000 * $t), $l <= $t);
  }
  for my $k (sort grep { / frequent$/ } keys %f) {
    my $x = $f{$k};
    my $rate = $x->[7] / $x->[3];
    check("output-bound, $x->[0]: ≥ 3 million report lines/s", sprintf("%.2f million/s", $rate / 1e6), $rate >= 3e6);
  }
' < "$goals" >> "$table"

# The machine's load as the goals' rows begin (the figures move with it).
load_before=$(cut -d' ' -f1 /proc/loadavg)

# velmir against cat of the same file, alternating, on one core.
cat_table=$work/results-cat-$mode.md
if [[ $mode == smoke ]]; then
  "$here/against_cat.sh" "$velmir" "$data/corpus-1.c" 3 "$cpu" "$data/rules-50.ini" - "$data/rules-500.ini" - \
    > "$cat_table"
else
  "$here/against_cat.sh" "$velmir" "$data/corpus-100.c" 11 "$cpu" "$data/rules-50.ini" 4 "$data/rules-4999.ini" 10 \
    > "$cat_table"
fi

# The host against rg on trees and on one big file (KIND|PATH|CORES|RULES|
# GOAL|RUNS, see bench/tree.sh), its peak memory, and its default road
# against the spawned scanner.
if [[ $mode == smoke ]]; then
  rows=()
  for rules in 50 500; do
    for cores in all two one; do rows+=("time|$data/tree|$cores|$rules|-|3"); done
    rows+=("time|$data/corpus-1.c|all|$rules|-|3")
  done
  rows+=("peak|$data/tree|all|500|-|1")
  for rules in 50 500; do rows+=("same|$data/tree|all|$rules|-|1" "same|$data/corpus-1.c|all|$rules|-|1"); done
else
  sdk=/usr/lib/google-cloud-sdk  # 47.5k files, 1.9 GB: a large tree, where the machine has it
  rows=("time|/usr/include|all|50|0.8|11" "time|/usr/include|all|4999|0.3|11"
        "time|/usr/include|two|50|0.8|11" "time|/usr/include|two|4999|0.6|11"
        "time|/usr/include|one|50|0.9|11" "time|/usr/include|one|4999|0.8|11"
        "time|$sdk|all|50|0.8|5" "time|$sdk|all|4999|0.6|5"
        "time|$data/corpus-100.c|all|50|0.3|11" "time|$data/corpus-100.c|all|4999|0.3|11"
        "peak|/usr/include|all|4999|64|1"
        "same|/usr/include|all|50|-|1" "same|/usr/include|all|4999|-|1"
        "same|$data/corpus-100.c|all|50|-|1" "same|$data/corpus-100.c|all|4999|-|1")
fi
tree_table=$work/results-tree-$mode.md
"$here/tree.sh" "$build" "$data" "$outputs" "${rows[@]}" > "$tree_table"

goals_table=$work/results-goals-$mode.md
{
  cat "$tree_table"
  tail -n +3 "$cat_table"
  echo
  # What the figures depend on, to go with them.
  echo "Measured at commit $(git -C "$root" describe --always --dirty 2> /dev/null || echo unknown)" \
    "on $(usable_cpus | wc -l) CPUs ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1))," \
    "$(rg --version | head -n 1); load average $load_before as the rows began, $(cut -d' ' -f1 /proc/loadavg)" \
    "as they ended."
} > "$goals_table"
cat "$table"
echo
echo "The goals (the README's table; also in $goals_table):"
echo
cat "$goals_table"
