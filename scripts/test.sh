#!/usr/bin/env bash
# The whole test run on a fresh Debian 12 machine: installs what is missing, starts the local Firebird server,
# builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/start-firebird.sh

build=${VELMORA_BUILD_DIR:-build}
# Warnings are errors here (and so in CI), not in a user's own build.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON
cmake --build "$build" -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
