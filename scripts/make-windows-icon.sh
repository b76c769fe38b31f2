#!/usr/bin/env bash
# Draws the Windows icons: the program's from the desktop icon's drawing, at
# the sizes the system picks from (title bar, task bar, Explorer's views, the
# installer), and the path fields' folder picture at the sizes of 100 % to
# 200 % scaling. Run it after changing packaging/linux/org.tarnivox.Backup.svg
# or packaging/windows/Folder.svg; the results are checked in, so that a
# build needs neither tool.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh librsvg2-bin imagemagick
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 20 24 32 40 48 64 256; do
  rsvg-convert -w "$size" -h "$size" packaging/linux/org.tarnivox.Backup.svg -o "$work/$size.png"
  pngs+=("$work/$size.png")
done
convert "${pngs[@]}" packaging/windows/TarnivoxBackup.ico
folders=()
for size in 16 20 24 32; do
  rsvg-convert -w "$size" -h "$size" packaging/windows/Folder.svg -o "$work/folder$size.png"
  folders+=("$work/folder$size.png")
done
convert "${folders[@]}" packaging/windows/Folder.ico
