#!/usr/bin/env bash
# The Windows release: TarnivoxBackup.exe cross-built for 64-bit Windows
# (static, needing no DLL beyond the system's), a zip holding it with its
# read-me and the example nightly task in one folder, and an installer made
# with NSIS that installs the same three files. Everything lands in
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
scripts/setup.sh nsis zip imagemagick librsvg2-bin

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

# Only DLLs that every Windows has (bcrypt.dll, for the checksums, since
# Vista): a C++ runtime or thread library left
# dynamic would make the program fail to start on a machine without it.
allowed="advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll shlwapi.dll user32.dll version.dll"
needed=$(x86_64-w64-mingw32-objdump -p "$dist/TarnivoxBackup.exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z')
for dll in $needed; do
  if ! grep -qw -- "$dll" <<<"$allowed"; then
    echo "TarnivoxBackup.exe needs $dll, which Windows does not bring" >&2
    exit 1
  fi
done

# The zip unpacks into one folder of its own, the program with its read-me
# and the example task, rather than strewing them into wherever it is
# unpacked. The read-me gets Windows line ends, which every editor there
# shows as lines; the task is UTF-16 with a byte-order mark, as the Task
# Scheduler writes its own exports, so that schtasks reads it on every
# Windows.
folder=TarnivoxBackup-$version
stage=$build/release-zip
files=$build/release-files
rm -rf "$stage" "$files"
mkdir -p "$stage/$folder" "$files"
sed -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' packaging/windows/README.txt >"$files/README.txt"
{
  printf '\xff\xfe'
  sed -e '1s/encoding="UTF-8"/encoding="UTF-16"/' -e 's/\r*$/\r/' packaging/windows/TarnivoxBackup-task.xml |
    iconv -f UTF-8 -t UTF-16LE
} >"$files/TarnivoxBackup-task.xml"
# The welcome and finish pages' picture: the program's icon, drawn from its
# drawing, on white, at the size those pages show (164 x 314).
rsvg-convert -w 128 -h 128 packaging/linux/org.tarnivox.Backup.svg -o "$files/icon.png"
convert -size 164x314 xc:white "$files/icon.png" -gravity north -geometry +0+48 -composite \
  -type TrueColor BMP3:"$files/wizard.bmp"
cp "$dist/TarnivoxBackup.exe" "$files/README.txt" "$files/TarnivoxBackup-task.xml" "$stage/$folder/"
# The alerting rules for the metrics (their unit tests are the project's, not
# the user's).
mkdir -p "$stage/$folder/alerts" && cp packaging/alerts/tarnivox-backup.rules.yml "$stage/$folder/alerts/"
(cd "$stage" && zip -q -X -r "$folder-win64.zip" "$folder")
mv "$stage/$folder-win64.zip" "$dist/"
rm -rf "$stage"
makensis -V2 -DVERSION="$version" -DPROGRAM="$PWD/$dist/TarnivoxBackup.exe" -DREADME="$PWD/$files/README.txt" \
  -DTASK="$PWD/$files/TarnivoxBackup-task.xml" -DWIZARD="$PWD/$files/wizard.bmp" \
  -DOUTFILE="$PWD/$dist/TarnivoxBackup-$version-setup.exe" packaging/windows/TarnivoxBackup.nsi
rm -rf "$files"

echo "Windows release $version in $dist:"
ls -l "$dist"
