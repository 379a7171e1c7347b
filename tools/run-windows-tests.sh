#!/usr/bin/env bash
# Cross-builds velmir for 64-bit Windows (build-windows/) and runs its tests
# under wine, in a fresh wine prefix that is removed at the end.
#
# Usage: tools/run-windows-tests.sh [build]   (build: only the cross build)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "" | build) ;;
  *) echo "usage: tools/run-windows-tests.sh [build]" >&2; exit 2 ;;
esac
source tools/ensure-packages.sh
ensure_packages_without_recommends "${windows_packages[@]}"

jobs="${VELMIR_JOBS:-$(nproc)}"
configure() {
  cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake -DBUILD_TESTING=ON -DCMAKE_CXX_FLAGS=-Werror \
    -DCMAKE_C_FLAGS=-Werror >/dev/null
}
if [ "${1:-}" = build ]; then
  configure
  cmake --build build-windows -j"$jobs"
  exit 0
fi

WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/velmir-wine.XXXXXX")"
export WINEPREFIX WINEDEBUG=-all
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# The prefix's first start takes longest: done once, while the build runs.
# One wine server serves every test program: a program that starts just as
# an idle server quits can fail without a word.
# wineboot's own status is not telling (it can fail on parts the tests never
# use, such as the 32-bit programs); the prefix's system folder is.
(/usr/lib/wine/wineserver -p; /usr/lib/wine/wine64 wineboot -i) >/dev/null 2>&1 &
wineboot_pid=$!

configure
wait "$wineboot_pid" || true
[ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] || { echo "wine cannot set up a prefix in $WINEPREFIX" >&2; exit 1; }
cmake --build build-windows -j"$jobs"
# Now and then wine fails to start a test program at all (it ends at once,
# with no output, and passes when run again): a test gets a second and a
# third try, so that only what fails every time fails the run.
ctest --test-dir build-windows --output-on-failure -j"$jobs" --repeat until-pass:3
