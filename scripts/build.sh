#!/usr/bin/env bash
# Configures and builds one configuration into build/<config>.
#   config: release (default), asan (Debug with AddressSanitizer and UBSan),
#   tsan (ThreadSanitizer, for the code that runs on several threads) or legacy
#   (Release of the module for host release 13000, before the display driver).
set -euo pipefail
cd "$(dirname "$0")/.."
config="${1:-release}"
bash scripts/setup.sh
case "$config" in
  release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DKESTRUM_SANITIZE=ON -DKESTRUM_BENCH=OFF) ;;
  tsan)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_TSAN=ON -DKESTRUM_BENCH=OFF) ;;
  legacy)  args=(-DCMAKE_BUILD_TYPE=Release -DKESTRUM_HOST_RELEASE=13000 -DKESTRUM_BENCH=OFF) ;;
  *) echo "unknown configuration '$config' (release, asan, tsan or legacy)" >&2; exit 2 ;;
esac
[ "${CI:-}" = "true" ] && args+=(-DKESTRUM_WERROR=ON)
cmake -S . -B "build/$config" -G Ninja "${args[@]}" >/dev/null
cmake --build "build/$config" -j "$(nproc)"
