#!/usr/bin/env bash
# Checks that every C++ file under version control is formatted as .clang-format says; with
# --fix, formats them in place. .ci/run runs the check before it builds.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$tool" ] || { echo "check-format: clang-format not found (Debian package clang-format)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
# Outside a git checkout there is nothing to list: say so rather than pass on no files.
[ "${#files[@]}" -gt 0 ] || { echo "check-format: no C++ files listed (run it in a git checkout of the project)" >&2; exit 1; }
if [ "${1:-}" = --fix ]; then
  "$tool" -i "${files[@]}"
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  if ! "$tool" --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=$((bad + 1))
  fi
done
[ "$bad" = 0 ] && echo "check-format: all ${#files[@]} files formatted" || { echo "check-format: $bad of ${#files[@]} files need tools/check-format.sh --fix" >&2; exit 1; }
