#!/usr/bin/env bash
# Installs, builds and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
echo "The automation server is not built yet."
