#!/usr/bin/env bash
# Installs, builds and runs the main job: the automation server on a private
# session bus, called once with gdbus the way any program would call it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--in-session" ]; then
  exe="$2"
  # Standalone start: the window on the display, or offscreen with the memo on stderr.
  "$exe" &
  server=$!
  trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
  gdbus wait --session --timeout 30 OrvCloudStorage.OrvCloudStorageCom

  echo "== gdbus introspect (the type library: methods in slot order with their DISPIDs)"
  gdbus introspect --session --dest OrvCloudStorage.OrvCloudStorageCom --object-path /OrvCloudStorageCom \
    | sed -n '/interface OrvCloudStorage.IOrvCloudStorageCom/,/^  };/p' | grep -E 'DispId|^ *Orv[A-Za-z]+\('
  echo "== gdbus call OrvLogin D <key> <secret> <access token> <auth token>"
  echo "   (this build carries the offline stand-in component: tokens passed in connect at once)"
  gdbus call --session --dest OrvCloudStorage.OrvCloudStorageCom --object-path /OrvCloudStorageCom \
    --method OrvCloudStorage.IOrvCloudStorageCom.OrvLogin D demo-key demo-secret demo-access demo-code
  exit 0
fi

bash scripts/install-deps.sh
bash scripts/build.sh

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The demo keeps its tokens and files away from the user's own.
export ORV_REGISTRY_USER="$work/registry.sqlite"
export XDG_STATE_HOME="$work/state"
dbus-run-session -- bash "$0" --in-session "$PWD/build/src/app/OrvCloudStorage"
