#!/usr/bin/env bash
# The Windows release: TarnivoxBackup.exe cross-built for 64-bit Windows
# (static, needing no DLL beyond the system's), a zip holding it with its
# read-me in one folder, and an installer made with NSIS. Everything lands in
# build/windows-release/dist.
#
# Usage: scripts/windows-release.sh [<build folder>]
#
# Given the folder of a configured windows-preset build (the test command
# passes build/windows), it packages that build's program into <folder>/dist
# instead of making a release build of its own: the same sources and tool
# chain, optimised as RelWithDebInfo (-O2) rather than Release, and stripped
# alike, which spares the test run a second cross build of the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh nsis zip

if (($#)); then
  build=${1%/}
  [ -f "$build/CMakeCache.txt" ] || {
    echo "$build holds no configured build" >&2
    exit 1
  }
else
  build=build/windows-release
  # The windows preset's tool chain and flags, as a release without tests.
  cmake --preset windows -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNIVOX_TESTS=OFF >/dev/null
fi
dist=$build/dist
cmake --build "$build" --target TarnivoxBackup -j2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# The version resource wants four numbers.
while [ "$(tr -cd . <<<"$version" | wc -c)" -lt 3 ]; do version=$version.0; done

rm -rf "$dist"
mkdir -p "$dist"
x86_64-w64-mingw32-strip -o "$dist/TarnivoxBackup.exe" "$build/TarnivoxBackup.exe"

# Only DLLs that every Windows has: a C++ runtime or thread library left
# dynamic would make the program fail to start on a machine without it.
allowed="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll shlwapi.dll user32.dll version.dll"
needed=$(x86_64-w64-mingw32-objdump -p "$dist/TarnivoxBackup.exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z')
for dll in $needed; do
  if ! grep -qw -- "$dll" <<<"$allowed"; then
    echo "TarnivoxBackup.exe needs $dll, which Windows does not bring" >&2
    exit 1
  fi
done

# The zip unpacks into one folder of its own, the program with its read-me,
# rather than strewing both into wherever it is unpacked. The read-me gets
# Windows line ends, which every editor there shows as lines.
folder=TarnivoxBackup-$version
stage=$build/release-zip
rm -rf "$stage"
mkdir -p "$stage/$folder"
cp "$dist/TarnivoxBackup.exe" "$stage/$folder/"
sed -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' packaging/windows/README.txt >"$stage/$folder/README.txt"
mkdir -p "$stage/$folder/alerts" && cp packaging/alerts/*.yml "$stage/$folder/alerts/"
(cd "$stage" && zip -q -X -r "$folder-win64.zip" "$folder")
mv "$stage/$folder-win64.zip" "$dist/"
rm -rf "$stage"
makensis -V2 -DVERSION="$version" -DPROGRAM="$PWD/$dist/TarnivoxBackup.exe" \
  -DOUTFILE="$PWD/$dist/TarnivoxBackup-$version-setup.exe" packaging/windows/TarnivoxBackup.nsi

echo "Windows release $version in $dist:"
ls -l "$dist"
