#!/usr/bin/env bash
# The hardening checks that CI runs after tools/run-tests.sh:
#   1. the end-to-end tests of the scanner and the host under valgrind
#      memcheck, every process of them (leaks count as errors);
#   2. every fuzz target for a bounded time, failing on any finding;
#   3. the tests of the host, of the scanner library's rule_run and of the
#      language server under ThreadSanitizer, for the scans that run on
#      several threads at once.
# (The build of tools/run-tests.sh has Debian's hardening flags and turns
# warnings into errors.)
#
# Usage: tools/run-hardening.sh [SECONDS_PER_FUZZ_TARGET]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh
ensure_packages "${build_packages[@]}" "${hardening_packages[@]}"

fuzz_seconds="${1:-60}"
if ! [[ "$fuzz_seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/run-hardening.sh [SECONDS_PER_FUZZ_TARGET]" >&2
  exit 2
fi
jobs="$(nproc)"
root="$(pwd)"
failed=0

# --- 1. valgrind -----------------------------------------------------------
# The normal build of tools/run-tests.sh: valgrind cannot run alongside the
# sanitizers.
cmake -S . -B build -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$jobs" --target scanner_tests velmir_host_program_tests

logs="$root/build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"

# Runs a test program under memcheck, split into one shard per core; every
# program that it starts runs under memcheck as well, with a log of its own
# (but git and the tests' Python readers of reports, which are not ours to
# check, and what a test runs as nobody through setpriv: valgrind cannot
# take over, as nobody, the log that it opened as root under the same pid).
valgrind_tests() {
  local binary="$1" filter="$2" shard pids=() status=0
  for ((shard = 0; shard < jobs; shard++)); do
    GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$shard" \
      valgrind --tool=memcheck --trace-children=yes --trace-children-skip="*/git,*/git-*,*/python3*,*/setpriv" \
        --child-silent-after-fork=yes --vgdb=no \
        --leak-check=full --show-leak-kinds=definite,indirect,possible \
        --errors-for-leak-kinds=definite,indirect,possible \
        --suppressions="$root/tools/valgrind.supp" --error-exitcode=99 \
        --log-file="$logs/%p.log" \
        "$binary" --gtest_filter="$filter" >"$logs/$(basename "$binary")-$shard.out" 2>&1 &
    pids+=($!)
  done
  for shard in "${!pids[@]}"; do
    if ! wait "${pids[$shard]}"; then
      echo "Under valgrind, $(basename "$binary") failed (shard $shard):" >&2
      grep -E '^\[  FAILED  \]|Failure' -A8 "$logs/$(basename "$binary")-$shard.out" | head -n 80 >&2 || true
      status=1
    fi
  done
  return "$status"
}

echo "End-to-end tests under valgrind..."
valgrind_tests build/scanner_tests 'VelmirRun.*' || failed=1
# posix_spawn cannot report a failed exec under valgrind, which runs the
# child's vfork as a fork: the one test of a scanner that cannot start
# stays with the normal suites, and so do the runs with /proc hidden, since
# valgrind itself cannot start without /proc; the test of a host with few
# descriptors, since valgrind keeps descriptors of its own and refuses to
# lower the limit; and the tests of process limits: they run the host as
# nobody, whose valgrind cannot take over the log that its launcher, under
# the same pid, opened as root; nor the runs with a standard stream closed:
# valgrind's log takes the closed number before the host starts. The
# comparison of the two roads runs large
# outputs many times over; the in-process road runs here in HostRoad.*.
valgrind_tests build/velmir_host_program_tests \
  '*-HostRoads.*:HostRoad.AScannerThatFailsToStartStopsTheRunAndLeavesNothing:HostOwnFolder.*:HostRoad.FewFreeDescriptorsStillLeaveNothingBehind:HostRoad.AProcessLimitSlowsParallelRunsButCutsNothingShort:HostStartup.AWatchForSignalsThatCannotStartIsOneLineAndStatus2:HostRoad.AFolderThatCannotBeReadMakesTheSarifRunUnsuccessful:HostGate.ABaselineThatCannotBeWrittenLeavesTheOldOneAndGivesStatus2:HostRoad.StandardStreamsClosedAtStartHoldTheNullDevice:HostRoad.AClosedOutputFailsAndALostReaderEndsTheRunQuietly' \
  || failed=1

# A test may expect a child to fail, so the logs have the last word. A
# process that a signal ended (the host's interrupt tests) holds memory by
# design; only its memory errors count.
for log in "$logs"/*.log; do
  if grep -q 'Process terminating with default action of signal' "$log"; then
    bad='Invalid (read|write|free)|uninitialised|Mismatched free|Syscall param|overlap'
  else
    bad='ERROR SUMMARY: [1-9]'
  fi
  if grep -Eq "$bad" "$log"; then
    echo "valgrind found errors, see $log:" >&2
    grep -v '^==[0-9]*== *$' "$log" | head -n 60 >&2
    failed=1
  fi
done
echo "valgrind: $(ls "$logs"/*.log | wc -l) processes checked"

# --- 2. fuzzing ------------------------------------------------------------
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMIR_FUZZ=ON -DVELMIR_SANITIZE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_scan fuzz_capture_lines fuzz_dos_path fuzz_lsp_messages

# One fuzz run; its status tells whether it found a fault.
fuzz_one() {
  local target="$1" work="build-fuzz/runs/$1" dictionary=()
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  # New inputs go to the first folder, so fuzz/corpus stays as committed.
  build-fuzz/fuzz_"$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    "${dictionary[@]}" -artifact_prefix="$work/findings/" \
    "$work/corpus" "fuzz/corpus/$target" >"$work/log" 2>&1
}

# Each run takes one core: as many run at once as there are cores.
fuzz_targets=(scan capture_lines dos_path lsp_messages)
for ((first = 0; first < ${#fuzz_targets[@]}; first += jobs)); do
  batch=("${fuzz_targets[@]:first:jobs}")
  echo "Fuzzing ${batch[*]} for ${fuzz_seconds}s..."
  pids=()
  for target in "${batch[@]}"; do
    fuzz_one "$target" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    target="${batch[$i]}" work="build-fuzz/runs/${batch[$i]}"
    if wait "${pids[$i]}"; then
      echo "$target: $(grep -E '^(#[0-9]+[[:space:]]+DONE|Done)' "$work/log" | tail -n 1)"
    else
      echo "fuzz_$target found a fault:" >&2
      grep -E 'invariant broken|ERROR|SUMMARY|expected|actual|Test unit written' "$work/log" | head -n 20 >&2
      echo "Keep the input as a regression case: cp $work/findings/<file> fuzz/corpus/$target/" >&2
      failed=1
    fi
  done
done

# --- 3. ThreadSanitizer -------------------------------------------------------
# The host's in-process scans on worker threads, rule_run's scans from
# several threads at once, a source split among threads, and the language
# server's scans beside its reading of messages. Only the test programs that hold them are built,
# so that this stays quick.
echo "ThreadSanitizer: the tests of the host, rule_run and the language server..."
host_suites='BlockTable|CapturePositions.*|CaptureSink|CaptureStream|Cases/CapturePositions|CommandLine|DefaultPlaces|DosPath'
host_suites+='|FileTable|GnuPrinter|HostContextScope|HostOwnFolder|HostRoads?|HostServices|HostStartup|InProcessEnd'
host_suites+='|InProcessRoad|InterruptGuard|JsonPrinter|PrivateDir|ProgramPlaces|ProgressLine|RuleCheck|SarifPrinter'
host_suites+='|ScanPipeline|SourceWalk|HostGate|HostGit|HostGitDiff|HostGitWalk|HostGitWalkRun|HostSarif'
host_suites+='|HostRoadRun|HostSuppressions|Baseline|HitLineText|SourceLines|SourceReread'
host_suites+='|HostForms|GithubPrinter|JunitPrinter|CheckstylePrinter'
lsp_suites='ServerSession|DocumentHits|FileUri|FrameReader|TextPositions|LanguageServer'
if cmake -S . -B build-tsan -DVELMIR_SANITIZE=thread -DBUILD_TESTING=ON >/dev/null &&
    cmake --build build-tsan -j"$jobs" --target velmir_host_unit_tests velmir_host_program_tests scanner_tests \
      velmir_common_unit_tests velmir_lsp_unit_tests velmir_lsp_session_tests split_scan_tests \
      >build-tsan/build.log 2>&1; then
  TSAN_OPTIONS="halt_on_error=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}" \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R "^(Cases/|Files/|Rules/)?(RuleRun|SplitScan|$host_suites|$lsp_suites)[A-Za-z]*\." || failed=1
else
  echo "The ThreadSanitizer build failed:" >&2
  grep -E -A5 "warning|error" build-tsan/build.log | head -n 60 >&2
  failed=1
fi

if [ "$failed" -ne 0 ]; then
  echo "Hardening checks FAILED" >&2
  exit 1
fi
echo "Hardening checks passed"
