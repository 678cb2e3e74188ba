#!/usr/bin/env bash
# Installs, builds and runs every test (unit, end to end over D-Bus, fuzz) with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Tests that need a session bus start a private one of their own (dbus-run-session);
# Qt programs without a display run on the offscreen platform.
export QTWEBENGINE_DISABLE_SANDBOX=1
cd build
ctest --output-on-failure -j 2 --timeout 600
