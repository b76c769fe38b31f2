#!/usr/bin/env bash
# The test command: installs what is missing, then builds and runs every test,
# in the normal build, the sanitizer builds, the release build and the
# Windows build (its tests under Wine) with its release (installer and zip,
# installed, run and removed under Wine), and last builds, installs, runs and
# removes the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The set-up just installed every tool the tests use: a test that would skip
# for want of one fails instead, so that a broken set-up cannot pass green.
export TARNIVOX_REQUIRE_TOOLS=1
echo "=== formatting ==="
scripts/format-check.sh
for preset in default sanitize thread release; do
  echo "=== $preset build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done
# The Windows build, cross-compiled, and its tests under Wine.
echo "=== windows build ==="
cmake --preset windows >/dev/null
cmake --build --preset windows
ctest --preset windows -j2
# The release made from that build's program rather than a second build of
# its own; its installer tried in a fresh Wine prefix.
echo "=== Windows release ==="
scripts/windows-release.sh build/windows
scripts/windows-release-test.sh build/windows/dist
echo "=== Debian package ==="
scripts/package-test.sh
