#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs them; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
torvin_install_missing "${torvin_packages[@]}"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTORVIN_SANITIZE=ON \
      -DTORVIN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
