#!/usr/bin/env bash
# Sets up, builds and runs the command-line host on its built-in example:
# writes out/demo/scene.json and builds it into out/demo/terrain.obj,
# out/demo/outline.obj and out/demo/stats.json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release
build/release/host/kestrum demo --out "${1:-out/demo}"
