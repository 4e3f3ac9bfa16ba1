#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what .clang-format makes
# of it, naming the files. Fix with: clang-format -i <file>...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(find src tests bench fuzz tools -type f \( -name '*.cpp' -o -name '*.h' \) -not -path '*/node_modules/*' | sort)
# One clang-format reads many files (starting it costs more than checking a
# file); a few run side by side, each writing its own report, whose lines name
# what differs as "path:line:column: error: ...".
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 100 -P "$(nproc)" sh -c 'exec clang-format --dry-run --Werror "$@" 2>"$(mktemp -p "$0")" >/dev/null' \
    "$reports" || status=$?
report=$(cat "$reports"/*)
mapfile -t bad < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error:' <<<"$report" | cut -d: -f1 | sort -u)
if ((${#bad[@]})); then
  printf '%s\n' "${bad[@]}"
  echo "check-format: ${#bad[@]} file(s) differ from .clang-format"
  exit 1
fi
if ((status)); then
  echo "$report" >&2
  echo "check-format: clang-format failed"
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
