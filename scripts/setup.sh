#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
# A script that needs more names them as arguments.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libfuse3-dev fuse3 pkg-config fonts-wine nlohmann-json3-dev libssl-dev python3-jsonschema
  clang-format-14 g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 wine wine64 googletest xvfb
  chromium tidy prometheus prometheus-node-exporter "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
