#!/usr/bin/env bash
# Builds the Debian packages: installs what it needs (only what is missing),
# makes a Release build with Debian's hardening flags in build/package, packs
# it with CPack into the command line's package (tarnivox-backup-cli) and the
# window's (tarnivox-backup), checks both with lintian, and prints their paths
# last, the command line's first.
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
debs=()
for package in tarnivox-backup-cli tarnivox-backup; do
  deb=$(echo "$build/${package}_"*.deb)
  [ -f "$deb" ] || {
    echo "CPack made no package $package in $build" >&2
    exit 1
  }
  debs+=("$deb")
done

echo "=== lintian (silent when it has nothing to report) ==="
# Both at once, so that lintian also sees them as the one source's packages.
# A warning fails the build as an error does. Its note about running as root
# is left out: a build machine's script runs so, and the checks are the same.
lintian --fail-on error,warning --display-info "${debs[@]}" 2>&1 | { grep -v 'running with root privileges' || true; }
printf '%s\n' "${debs[@]}"
