#!/usr/bin/env bash
# Builds velmir and runs the whole test suite, first in a normal build and
# then in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh
ensure_packages "${build_packages[@]}"

jobs="$(nproc)"
# Tests on explicitly: the example command may have configured build/ without them.
cmake -S . -B build -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Everything again with AddressSanitizer and UndefinedBehaviorSanitizer. The
# filter's shared library stays unsanitized, as a host loads it; its code is
# checked here through the static velmirdl_core that its tests link.
cmake -S . -B build-sanitize -DVELMIR_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
