#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config git ca-certificates \
  qt6-base-dev qt6-webengine-dev \
  libcurl4-openssl-dev libsqlite3-dev libsimpleini-dev libcpp-httplib-dev libssl-dev rapidjson-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  dbus dbus-x11 xvfb xauth libgl1-mesa-dri fonts-dejavu-core \
  openssl curl shared-mime-info tzdata libglib2.0-bin \
  clang libclang-rt-14-dev python3-dropbox python3-dbus
