# Sourced by the benchmark scripts, with their arguments: where things are
# (here, root, work, build), the mode (full, or smoke for --smoke), and the
# one Release build that they all measure (bench_build TARGET...), and
# the median of some numbers (median N...), and one timed run (timed).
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
