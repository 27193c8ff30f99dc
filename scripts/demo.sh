#!/usr/bin/env bash
# Sets up, builds and runs the demo: a sample device used from the browser, until Ctrl-C.
# (`scripts/demo.sh --script` runs the scripted story on the simulator instead.)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec build/default/bin/lumiroll demo "$@"
