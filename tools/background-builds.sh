# Sourced by the test scripts: builds that run one after another in the
# background, at the lowest priority, while tests run in the foreground.
# The tests leave cores idle while they wait on the programs they start; a
# compiler at the lowest priority takes up those cores and yields them as
# soon as a test wants them back.
#
#   start_background_builds NAME...   runs build_NAME for each NAME, in order
#   await_build NAME                  waits for build_NAME, prints its output
#                                     and returns its status
#
# Each build_NAME runs in a subshell of its own, with errexit in force. The
# builds still running when the script ends are stopped.

background_builds_dir=""
background_builds_pid=""

start_background_builds() {
  background_builds_dir="$(mktemp -d "${TMPDIR:-/tmp}/velmir-builds.XXXXXX")"
  trap stop_background_builds EXIT
  # A process group of its own, so that the builds can be stopped as one.
  set -m
  (
    for name in "$@"; do
      status=0
      # Started asynchronously: errexit holds inside build_NAME, which it
      # would not in a `||` list.
      ("build_$name") >"$background_builds_dir/$name.log" 2>&1 </dev/null &
      wait "$!" || status=$?
      echo "$status" >"$background_builds_dir/$name.part"
      mv "$background_builds_dir/$name.part" "$background_builds_dir/$name.status"
    done
  ) </dev/null &
  background_builds_pid=$!
  set +m
  # The lowest priority for the group; what it starts inherits it.
  renice -n 19 -g "$background_builds_pid" >/dev/null 2>&1 || true
}

await_build() {
  local name="$1" status
  # Waited for, the builds take the foreground's priority, so that the one
  # awaited does not share the cores with later ones (as root only: others
  # may not raise a priority again).
  renice -n "$(nice)" -g "$background_builds_pid" >/dev/null 2>&1 || true
  while [ ! -e "$background_builds_dir/$name.status" ]; do
    if ! kill -0 "$background_builds_pid" 2>/dev/null && [ ! -e "$background_builds_dir/$name.status" ]; then
      echo "The background builds ended before building $name" >&2
      cat "$background_builds_dir/$name.log" 2>/dev/null >&2 || true
      return 1
    fi
    sleep 0.5
  done
  renice -n 19 -g "$background_builds_pid" >/dev/null 2>&1 || true
  cat "$background_builds_dir/$name.log"
  status="$(cat "$background_builds_dir/$name.status")"
  [ "$status" -eq 0 ] || echo "Building $name failed (status $status)" >&2
  return "$status"
}

stop_background_builds() {
  if [ -n "$background_builds_pid" ]; then
    kill -- "-$background_builds_pid" 2>/dev/null || true
    wait "$background_builds_pid" 2>/dev/null || true
  fi
  [ -z "$background_builds_dir" ] || rm -rf "$background_builds_dir"
}
