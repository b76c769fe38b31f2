#!/usr/bin/env bash
# Builds the Debian package: installs what it needs (only what is missing),
# makes a Release build with Debian's hardening flags in build/package, packs
# it with CPack, checks it with lintian, and prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build="$repo/build/package"

# dpkg-dev: dpkg-shlibdeps for the dependencies, dpkg-buildflags for the
# flags; file: CPack finds the binaries to ask dpkg-shlibdeps about with it.
scripts/setup.sh dpkg-dev file lintian

# The flags Debian builds its own packages with (stack protector, fortified
# libc calls, read-only relocations). The optimisation is the Release build's
# and the debugging information would only be stripped again.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# The package's dates (its changelog entry) are the last commit's, so the
# same sources give the same package.
if epoch=$(git log -1 --format=%ct 2>/dev/null); then export SOURCE_DATE_EPOCH=$epoch; fi

# A packager's build: warnings do not stop it, and the tests are left out.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNIVOX_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
deb=$(echo "$build"/*.deb)

echo "=== lintian (silent when it has nothing to report) ==="
# Its note about running as root is left out: a build machine's script runs
# so, and the checks are the same.
lintian --fail-on error --display-info "$deb" 2>&1 | { grep -v 'running with root privileges' || true; }
echo "$deb"
