#!/usr/bin/env bash
# Configures and builds one configuration into build/<config>.
#   config: release (default) or asan (Debug with AddressSanitizer and UBSan).
set -euo pipefail
cd "$(dirname "$0")/.."
config="${1:-release}"
bash scripts/setup.sh
case "$config" in
  release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DKESTRUM_SANITIZE=ON -DKESTRUM_BENCH=OFF) ;;
  *) echo "unknown configuration '$config' (release or asan)" >&2; exit 2 ;;
esac
[ "${CI:-}" = "true" ] && args+=(-DKESTRUM_WERROR=ON)
cmake -S . -B "build/$config" -G Ninja "${args[@]}" >/dev/null
cmake --build "build/$config" -j "$(nproc)"
