#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what .clang-format makes
# of it, naming the files. Fix with: clang-format -i <file>...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(find src tests bench fuzz tools -type f \( -name '*.cpp' -o -name '*.h' \) -not -path '*/node_modules/*' | sort)
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
  printf '%s\n' "${bad[@]}"
  echo "check-format: ${#bad[@]} file(s) differ from .clang-format"
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
