#!/usr/bin/env bash
# Installs the page's Node packages from the committed lock file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$root/ui/package-lock.json" ]; then
  cd "$root/ui"
  # Skip when node_modules already matches the lock file.
  if [ ! -f node_modules/.package-lock.json ] || ! cmp -s <(sed -n '/"packages"/,$p' package-lock.json | md5sum) node_modules/.tesmora-lock-sum 2>/dev/null; then
    npm ci --no-audit --no-fund
    sed -n '/"packages"/,$p' package-lock.json | md5sum > node_modules/.tesmora-lock-sum
  fi
fi
