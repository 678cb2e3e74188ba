#!/usr/bin/env bash
# Installs, builds and runs the main job: a local Dropbox-compatible sandbox that
# approves every sign-in, a private session bus that activates the automation
# server, and a client that signs in through the server's window, then uploads
# into Docs\2020, gets a shared link, downloads and deletes, printing each result.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--in-session" ]; then
  work="$2"
  echo "== gdbus introspect (the type library: methods in slot order with their DISPIDs)"
  gdbus introspect --session --dest OrvCloudStorage.OrvCloudStorageCom --object-path /OrvCloudStorageCom \
    | sed -n '/interface OrvCloudStorage.IOrvCloudStorageCom/,/^  };/p' | grep -E 'DispId|^ *Orv[A-Za-z]+\('
  /usr/bin/python3 scripts/demo_client.py orv-sandbox-key orv-sandbox-secret \
    "$work/report.txt" "$work/download/report.txt"
  cmp "$work/report.txt" "$work/download/report.txt"
  echo "== the downloaded file is identical to the uploaded one"
  exit 0
fi

bash scripts/install-deps.sh
bash scripts/build.sh

exe="$PWD/build/src/app/OrvCloudStorage"
work="$(mktemp -d)"
sandbox_pid=""
cleanup() {
  if [ -n "$sandbox_pid" ]; then kill "$sandbox_pid" 2>/dev/null || true; wait "$sandbox_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The sandbox: every sign-in is approved at once, as if Allow was pressed.
build/src/sandbox/orv_sandbox --data "$work/sandbox" --auto-approve > "$work/sandbox.out" &
sandbox_pid=$!
for _ in $(seq 300); do
  grep -q '^READY ' "$work/sandbox.out" 2>/dev/null && break
  kill -0 "$sandbox_pid" 2>/dev/null || { echo "the sandbox did not start" >&2; exit 1; }
  sleep 0.1
done
ready="$(grep -m1 '^READY ' "$work/sandbox.out")"
echo "== sandbox: $ready"
url="$(sed -n 's/.* url=\([^ ]*\).*/\1/p' <<< "$ready")"
ca="$(sed -n 's/.* ca=\([^ ]*\).*/\1/p' <<< "$ready")"
export ORV_DROPBOX_API_URL="$url" ORV_DROPBOX_CONTENT_URL="$url" ORV_DROPBOX_WEB_URL="$url" ORV_CA_BUNDLE="$ca"

# The demo keeps its tokens, logs and files away from the user's own; the bus
# finds the server's activation file in a services folder of its own, and the
# activated server inherits this environment.
mkdir -p "$work/share/dbus-1/services" "$work/config" "$work/Documents" "$work/download"
printf '[D-BUS Service]\nName=OrvCloudStorage.OrvCloudStorageCom\nExec=%s -AUTOMATION\n' "$exe" \
  > "$work/share/dbus-1/services/OrvCloudStorage.OrvCloudStorageCom.service"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$work/Documents" > "$work/config/user-dirs.dirs"
export XDG_DATA_DIRS="$work/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" ORV_REGISTRY_USER="$work/registry.sqlite"
export QTWEBENGINE_DISABLE_SANDBOX=1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
printf 'Quarterly report, %s\n' "$(date -u +%Y-%m-%d)" > "$work/report.txt"

dbus-run-session -- bash "$0" --in-session "$work"
echo "== the server's log of its HTTP exchanges (secrets hidden):"
sed 's/^/   /' "$work/Documents/TDuvDropBox.LOG" | head -n 12
