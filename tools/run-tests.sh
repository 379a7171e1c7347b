#!/usr/bin/env bash
# Builds velmir and runs the whole test suite, first in a build with Debian's
# hardening flags and warnings as errors, then in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer.
#
# Usage: tools/run-tests.sh [PART...]
#   hardened   build build/ and run its tests
#   sanitize   build build-sanitize/ and run its tests
#   build-hardened, build-sanitize   only build that tree
# With no part, hardened and then sanitize; build-sanitize/ then builds at
# the lowest priority while build/'s tests run, on the cores they leave idle.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh
ensure_packages "${build_packages[@]}" "${test_packages[@]}"

jobs="${VELMIR_JOBS:-$(nproc)}"

# Debian's hardening flags, as a package build gets them, and warnings as
# errors. CMake reads no CPPFLAGS (where _FORTIFY_SOURCE is), so they join
# CFLAGS and CXXFLAGS, as Debian's own tools do. Given on the command line,
# they hold also where the example command configured build/ before. Tests
# on explicitly: the example command may have configured build/ without them.
debian_flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
build_hardened() {
  cmake -S . -B build -DBUILD_TESTING=ON \
    -DCMAKE_C_FLAGS="$(debian_flags CFLAGS) $(debian_flags CPPFLAGS) -Werror" \
    -DCMAKE_CXX_FLAGS="$(debian_flags CXXFLAGS) $(debian_flags CPPFLAGS) -Werror" \
    -DCMAKE_EXE_LINKER_FLAGS="$(debian_flags LDFLAGS)" \
    -DCMAKE_SHARED_LINKER_FLAGS="$(debian_flags LDFLAGS)" \
    -DCMAKE_MODULE_LINKER_FLAGS="$(debian_flags LDFLAGS)" >/dev/null
  cmake --build build -j"$jobs"
}
test_hardened() { ctest --test-dir build --output-on-failure -j"$jobs"; }

# Everything again with AddressSanitizer and UndefinedBehaviorSanitizer. The
# filter's shared library stays unsanitized, as a host loads it; its code is
# checked here through the static velmirdl_core that its tests link.
# The sanitized trees with line tables only for debug information (the
# build type's -O2 and NDEBUG kept): the sanitizers' reports keep their files
# and lines, and full debug information takes a quarter of the compile time.
line_tables_only=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
build_sanitize() {
  cmake -S . -B build-sanitize -DVELMIR_SANITIZE=ON -DBUILD_TESTING=ON "${line_tables_only[@]}" >/dev/null
  cmake --build build-sanitize -j"$jobs"
}
test_sanitize() { ctest --test-dir build-sanitize --output-on-failure -j"$jobs"; }

if [ $# -eq 0 ]; then
  build_hardened
  source tools/background-builds.sh
  start_background_builds sanitize
  test_hardened
  await_build sanitize
  test_sanitize
  exit 0
fi
for part in "$@"; do
  case "$part" in
    hardened | sanitize | build-hardened | build-sanitize) ;;
    *) echo "usage: tools/run-tests.sh [hardened|sanitize|build-hardened|build-sanitize]..." >&2; exit 2 ;;
  esac
done
for part in "$@"; do
  case "$part" in
    hardened) build_hardened; test_hardened ;;
    sanitize) build_sanitize; test_sanitize ;;
    build-*) "build_${part#build-}" ;;
  esac
done
