#!/usr/bin/env bash
# Builds velmir and checks the shipped example with the example rules.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh
ensure_packages "${build_packages[@]}"

cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null

status=0
build/velmir-host examples/VELMIR.INI examples/ || status=$?
# 1 only says that the example has findings, which it is meant to have.
[ "$status" -le 1 ]
