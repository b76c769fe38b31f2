#!/usr/bin/env bash
# The formatter is a gate: fails, naming the files, when any C++ file of the
# tree differs from .clang-format. The version is pinned, since another
# release of the formatter lays out the same code differently.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
command -v "$formatter" >/dev/null || { echo "format-check: $formatter is missing (scripts/setup.sh installs it)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! "$formatter" --dry-run -Werror "${files[@]}" 2>/tmp/format-check.$$; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' /tmp/format-check.$$ | cut -d: -f1 | sort -u | sed 's/^/format-check: differs from .clang-format: /' >&2
  rm -f /tmp/format-check.$$
  echo "format-check: run: git ls-files '*.cpp' '*.h' | xargs $formatter -i" >&2
  exit 1
fi
rm -f /tmp/format-check.$$
echo "format-check: ${#files[@]} files as .clang-format lays them out"
