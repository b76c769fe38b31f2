#!/usr/bin/env bash
# The test command: installs what is missing, then builds and runs every test,
# in the normal build, the sanitizer builds and the release build, and last
# builds, installs, runs and removes the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in default sanitize thread release; do
  echo "=== $preset build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done
echo "=== Debian package ==="
scripts/package-test.sh
