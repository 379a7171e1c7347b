#!/usr/bin/env bash
# Builds velmir and runs the whole test suite, first in a build with Debian's
# hardening flags and warnings as errors, then in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer.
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
cmake -S . -B build -DBUILD_TESTING=ON \
  -DCMAKE_C_FLAGS="$(debian_flags CFLAGS) $(debian_flags CPPFLAGS) -Werror" \
  -DCMAKE_CXX_FLAGS="$(debian_flags CXXFLAGS) $(debian_flags CPPFLAGS) -Werror" \
  -DCMAKE_EXE_LINKER_FLAGS="$(debian_flags LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(debian_flags LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(debian_flags LDFLAGS)" >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Everything again with AddressSanitizer and UndefinedBehaviorSanitizer. The
# filter's shared library stays unsanitized, as a host loads it; its code is
# checked here through the static velmirdl_core that its tests link.
cmake -S . -B build-sanitize -DVELMIR_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
