#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite for one configuration
# (release by default; asan or tsan for the sanitizer builds; legacy for the
# module of a host release before the display driver).
set -euo pipefail
cd "$(dirname "$0")/.."
config="${1:-release}"
bash scripts/build.sh "$config"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
ctest --test-dir "build/$config" --output-on-failure -j "$(nproc)"
