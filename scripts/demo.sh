#!/usr/bin/env bash
# Sets up, builds and runs the simulator on its embedded sample device and scenario.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec build/default/bin/lumiroll demo "$@"
