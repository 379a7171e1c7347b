# Sourced by the benchmark scripts, with their arguments: where things are
# (here, root, work, build), the mode (full, or smoke for --smoke), and the
# one Release build that they all measure (bench_build TARGET...), the
# median of some numbers (median N...), one timed run (timed), the CPUs
# the script may use (usable_cpus) and the rows of the goals' table.
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
root=$(dirname "$here")
work=$here/work
# VELMIR_BENCH_BUILD: a build folder configured already (CI's test build) to
# build in instead, with its own type and flags: the smoke runs check bytes,
# not speed, and CI then compiles the programs once.
build=${VELMIR_BENCH_BUILD:-$work/build}
mode=full
[[ ${1:-} == --smoke ]] && mode=smoke

bench_build() {
  if [[ -n ${VELMIR_BENCH_BUILD:-} ]]; then
    cmake -S "$root" -B "$build" -DVELMIR_BUILD_BENCH=ON > /dev/null
  else
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMIR_BUILD_BENCH=ON -DBUILD_TESTING=OFF > /dev/null
  fi
  cmake --build "$build" -j"$(nproc)" --target "$@" > /dev/null
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run of a command, its output into OUTPUT and its standard error added
# to ERRORS: its seconds into $seconds, its exit status into $status.
timed() {
  local output=$1 errors=$2 start end
  shift 2
  status=0
  start=$EPOCHREALTIME
  "$@" > "$output" 2>> "$errors" || status=$?
  end=$EPOCHREALTIME
  seconds=$(perl -e "printf '%.4f', $end - $start")
}

# The CPUs this script may run on, one a line (taskset lists them as
# ranges: 0-3,8).
usable_cpus() {
  taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; ++c) print c }'
}

# The table of the goals, which the README shows: each row is one work,
# velmir's median seconds against the other tool's, their ratio and the goal.
goal_table_header() {
  echo "| work | rules | cores | velmir | against | ratio | goal | |"
  echo "|---|---|---|---|---|---|---|---|"
}

# One timed row of it: WORK RULES CORES VELMIR_SECONDS OTHER_SECONDS OTHER
# LIMIT, met when the ratio is at most LIMIT ("-": no goal, as on small data).
goal_row() {
  perl -e '
    my ($work, $rules, $cores, $ours, $theirs, $other, $limit) = @ARGV;
    my $ratio = $ours / $theirs;
    my ($goal, $verdict) = $limit eq "-" ? ("", "") : ("≤ $limit ×", $ratio <= $limit ? "met" : "NOT met");
    printf "| %s | %s | %s | %.4f s | %.4f s | %.2f × %s | %s | %s |\n",
      $work, $rules, $cores, $ours, $theirs, $ratio, $other, $goal, $verdict;
  ' "$@"
}
