#!/usr/bin/env bash
# Lumiroll's blur, whole switch, monitor copies, prepared lock and host start beside its peers —
# libvips in-process and its command line, ImageMagick, Pillow and OpenCV — on the same generated
# inputs, contenders interleaved round by round, each figure the median of its rounds, with the ratio
# to the fastest peer (below 1: Lumiroll is faster), the ratio to the limit (decode plus encode alone)
# and each contender's accuracy against the pipeline done exactly in float64. Not part of the test
# run; bench/compare.py does the work.
#
#   bench/compare.sh      # ROUNDS=7, THREADS=$(nproc) for "all threads", CORE=last core for
#                         # "1 thread", JOBS=4 build jobs, PARTS=blur,switch,host (any of them)
set -euo pipefail
cd "$(dirname "$0")/.."
PY=/usr/bin/python3  # Debian's: the one python3-pil and python3-opencv are installed for

need=()
command -v vips >/dev/null || need+=(libvips-tools)
command -v convert >/dev/null || need+=(imagemagick)
command -v taskset >/dev/null || need+=(util-linux)
[ -x /usr/bin/time ] || need+=(time)
$PY -c 'import PIL' 2>/dev/null || need+=(python3-pil)
$PY -c 'import cv2, numpy' 2>/dev/null || need+=(python3-opencv python3-numpy)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${need[@]}"
fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j "${JOBS:-4}" --target lumiroll lumiroll_measure vips_peer >/dev/null
exec $PY bench/compare.py
