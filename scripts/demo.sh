#!/usr/bin/env bash
# Sets up, builds and runs the command-line host on its built-in example:
# writes out/demo/scene.json, builds it into out/demo/terrain.obj,
# out/demo/outline.obj, out/demo/stats.json and out/demo/scene.kscene, and renders
# the saved scene into out/demo/render.png and out/demo/render_stats.json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release
build/release/host/kestrum demo --out "${1:-out/demo}"
build/release/host/kestrum render "${1:-out/demo}/scene.kscene" --out "${1:-out/demo}"
