#!/usr/bin/env bash
# Draws the Windows icon from the desktop icon's drawing, at the sizes the
# system picks from (title bar, task bar, Explorer's views, the installer).
# Run it after changing packaging/linux/org.tarnivox.Backup.svg; the result
# is checked in, so that a build needs neither tool.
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
