#!/usr/bin/env bash
# Sets up, builds and runs every test through ctest. --sanitize: the unit tests under ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/test.sh [--sanitize]"
preset=default
for arg in "$@"; do
  case "$arg" in
    --sanitize) preset=asan ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "scripts/test.sh: unknown argument '$arg'" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done
scripts/setup.sh
jobs=${JOBS:-$(nproc)}  # JOBS: fewer on a shared machine
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
