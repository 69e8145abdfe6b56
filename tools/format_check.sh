#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format makes of it, and
# prints the first lines of each difference. Run from anywhere inside the repository.
#
#   tools/format_check.sh          check every tracked .cpp and .h
#   tools/format_check.sh --fix    format them in place instead
set -euo pipefail
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
cd "$root"
format=clang-format-14
command -v "$format" >/dev/null || { echo "format check: $format is not installed" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
# Nothing to look at means nothing was checked.
[ ${#files[@]} -gt 0 ] || { echo "format check: no C++ files found" >&2; exit 1; }
if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n20 "$format" -i
  exit 0
fi
# --dry-run names every place that would change ("file:line:col: error: code should be
# clang-formatted"), a few files to a call, on every core.
out=$(printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n10 "$format" --dry-run --Werror 2>&1) && status=0 || status=$?
mapfile -t differ < <(printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ "$status" -ne 0 ] || [ ${#differ[@]} -gt 0 ]; then
  for f in "${differ[@]}"; do
    echo "== $f"
    "$format" "$f" | diff -u "$f" - | sed -n '3,20p' || true
  done
  [ ${#differ[@]} -gt 0 ] || printf '%s\n' "$out" | head -20
  echo "format check: ${#differ[@]} of ${#files[@]} files differ from $format (tools/format_check.sh --fix formats them)"
  exit 1
fi
echo "format check: all ${#files[@]} C++ files as $format makes them"
