#!/usr/bin/env bash
# Sets up, builds and makes the Debian package: build/default/package/lumiroll_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=${JOBS:-$(nproc)}  # JOBS: fewer on a shared machine
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
cpack --config build/default/CPackConfig.cmake -B build/default/package >/dev/null
ls build/default/package/lumiroll_*.deb
