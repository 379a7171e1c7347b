#!/usr/bin/env bash
# What walking a folder as git lists it costs against the plain walk:
# velmir-host RULES TREE in a git work tree against the same run with
# --no-ignore, on a copy of /usr/include committed into a fresh repository
# (every file tracked, so both walks give the same files). The two runs
# alternate, RUNS times each, and the medians are compared; goal: at most
# 1.1 times the plain walk. Also checks that both give the same bytes.
# Usage: bench/git_walk.sh BUILD_DIR RULES [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build=$1 rules=$2 runs=${3:-15}
host=$build/velmir-host
work=$(mktemp -d "${TMPDIR:-/tmp}/velmir-git-walk-XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/include

echo "copying /usr/include into a git repository in $work ..." >&2
cp -a /usr/include "$tree"
export GIT_CONFIG_NOSYSTEM=1 HOME=$work
git -C "$tree" init -q .
git -C "$tree" add -A
git -C "$tree" -c user.name=bench -c user.email=bench@example commit -q -m tree

# One run, its output into a file; a failure ends the benchmark.
checked_run() {
  : > "$work/stderr"
  timed "$@"
  if ((status > 1)); then
    echo "git_walk.sh: ${*:3} ended with status $status:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
}

# A warm-up of each, so that both find the tree in the page cache.
checked_run "$work/git.txt" "$work/stderr" "$host" "$rules" "$tree"
checked_run "$work/plain.txt" "$work/stderr" "$host" --no-ignore "$rules" "$tree"
if ! cmp -s "$work/git.txt" "$work/plain.txt"; then
  echo "git_walk.sh: the walk of what git lists gives other output than the plain walk" >&2
  exit 1
fi

git_times=() plain_times=()
for ((run = 0; run < runs; ++run)); do
  checked_run "$work/git.txt" "$work/stderr" "$host" "$rules" "$tree"
  git_times+=("$seconds")
  checked_run "$work/plain.txt" "$work/stderr" "$host" --no-ignore "$rules" "$tree"
  plain_times+=("$seconds")
done
git_median=$(median "${git_times[@]}")
plain_median=$(median "${plain_times[@]}")
ratio=$(perl -e "printf '%.3f', $git_median / $plain_median")
files=$(find "$tree" -type f -not -path '*/.git/*' | wc -l)
echo "| tree | files | as git lists it, s | --no-ignore, s | ratio | goal |"
echo "|---|---|---|---|---|---|"
echo "| /usr/include in git | $files | $git_median | $plain_median | $ratio | <= 1.1 |"
perl -e "exit($ratio <= 1.1 ? 0 : 1)" || { echo "git_walk.sh: the goal is missed" >&2; exit 1; }
