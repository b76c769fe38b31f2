#!/usr/bin/env bash
# The test command: installs what is missing, then builds and runs every test,
# in the normal build, the sanitizer builds, the release build and the
# Windows build (its tests under Wine on request), and last builds, installs, runs and
# removes the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in default sanitize thread release; do
  echo "=== $preset build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done
# The Windows build, cross-compiled with its tests. Under Wine on a loaded
# machine, tests still stop answering now and then (a different one each
# time, the thread hand-over's most often); until that is understood they run
# only on request: TARNIVOX_WINE_TESTS=1 scripts/test.sh
echo "=== windows build ==="
cmake --preset windows >/dev/null
cmake --build --preset windows
if [ "${TARNIVOX_WINE_TESTS:-0}" = 1 ]; then
  # Wine stops its server three seconds after the last program ends; a test
  # that starts at that very moment is cut off ("wine client error ...
  # Connection reset by peer") without having run. Such a test is run once
  # more; a test that fails for itself fails again.
  ctest --preset windows -j2 || ctest --preset windows --rerun-failed
fi
echo "=== Debian package ==="
scripts/package-test.sh
