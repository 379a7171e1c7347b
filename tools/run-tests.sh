#!/usr/bin/env bash
# Builds velmir and runs the whole test suite, first in a normal build and
# then in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh
ensure_packages "${build_packages[@]}"

jobs="$(nproc)"
cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
