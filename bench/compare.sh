#!/usr/bin/env bash
# Lumiroll's blur and whole switch side by side with its peers — the vips command line (libvips-tools),
# ImageMagick, Pillow and OpenCV — on the same generated inputs and the same thread counts. Every time
# is the fastest of REPS runs, printed with its ratio to the fastest peer (below 1: Lumiroll is faster);
# the blur's accuracy against an exact float64 Gaussian is printed in dB and levels, and the switch's
# peak memory from /usr/bin/time. Not part of the test run.
#
#   bench/compare.sh            # REPS=5, THREADS=$(nproc) for "all threads", JOBS=6 build jobs
# The command-line peers pay for reading and writing files: their figures are the command minus the
# same command copying the file (vips copy, convert without the blur).
set -euo pipefail
cd "$(dirname "$0")/.."
REPS=${REPS:-5}
ALL=${THREADS:-$(nproc)}
PY=/usr/bin/python3  # Debian's: the one python3-pil and python3-opencv are installed for

need=()
command -v vips >/dev/null || need+=(libvips-tools)
command -v convert >/dev/null || need+=(imagemagick)
[ -x /usr/bin/time ] || need+=(time)
$PY -c 'import PIL' 2>/dev/null || need+=(python3-pil)
$PY -c 'import cv2, numpy' 2>/dev/null || need+=(python3-opencv python3-numpy)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j "${JOBS:-6}" --target lumiroll_measure imaging_bench switch_bench >/dev/null
measure=build/bench/bin/lumiroll_measure

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
$PY bench/peers.py make-inputs "$work"
vips copy "$work/photo.png" "$work/photo.v"

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); all threads = $ALL; fastest of $REPS"
echo

ms() { printf '%s' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0.001) d = 0.001; printf "%.3f", d }'; }
smallest() { printf '%s\n' "$@" | sort -g | head -1; }

copy=$($measure copy "$work/photo.png" 50)
vips_io=$($PY bench/peers.py time-cmd "$REPS" vips copy "$work/photo.v" "$work/copy.v")
im_io=$($PY bench/peers.py time-cmd "$REPS" convert "$work/photo.ppm" "$work/copy.ppm")
echo "copy of the 1242x2208 RGB buffer: $copy ms"
echo "(subtracted from the command-line peers: vips copy $vips_io ms, convert $im_io ms)"
echo

printf '%-28s %10s %8s %16s\n' "blur 1242x2208 RGB" "ms" "ratio" "accuracy"
declare -A lumi
for t in 1 "$ALL"; do
  for r in 2 5 40; do
    l=$($measure blur "$work/photo.png" "$work/l.png" "$r" "$t" "$REPS")
    lumi[$r,$t]=$l
    la=$($PY bench/peers.py accuracy "$work/photo.png" "$work/l.png" "$r" linear)
    o=$($PY bench/peers.py blur-opencv "$work/photo.png" "$work/o.png" "$r" "$t" "$REPS")
    oa=$($PY bench/peers.py accuracy "$work/photo.png" "$work/o.png" "$r" levels)
    v=$(minus "$($PY bench/peers.py time-cmd "$REPS" vips gaussblur "$work/photo.v" "$work/v.v" "$r" --vips-concurrency="$t")" "$vips_io")
    vips copy "$work/v.v" "$work/v.png"
    va=$($PY bench/peers.py accuracy "$work/photo.png" "$work/v.png" "$r" levels)
    m=$(minus "$($PY bench/peers.py time-cmd "$REPS" convert -limit thread "$t" "$work/photo.ppm" -blur "0x$r" "$work/m.ppm")" "$im_io")
    ma=$($PY bench/peers.py accuracy "$work/photo.png" "$work/m.ppm" "$r" levels)
    peers=("$o" "$v" "$m")
    if [ "$t" = 1 ]; then
      p=$($PY bench/peers.py blur-pillow "$work/photo.png" "$work/p.png" "$r" "$REPS")
      pa=$($PY bench/peers.py accuracy "$work/photo.png" "$work/p.png" "$r" levels)
      peers+=("$p")
    fi
    best=$(smallest "${peers[@]}")
    echo "radius $r, $t thread(s):"
    row() { printf '  %-26s %10s %8s   %s\n' "$1" "$2" "$(ratio "$2" "$best")" "$3"; }
    row "Lumiroll (linear light)" "$l" "$(awk '{printf "%.1f dB, worst %.2f inside, %.2f at the edges", $1, $2, $3}' <<<"$la")"
    row "OpenCV GaussianBlur" "$o" "$(awk '{printf "%.1f dB, worst %.2f inside, %.2f at the edges", $1, $2, $3}' <<<"$oa")"
    row "libvips gaussblur (CLI)" "$v" "$(awk '{printf "%.1f dB, worst %.2f inside, %.2f at the edges", $1, $2, $3}' <<<"$va")"
    row "ImageMagick -blur (CLI)" "$m" "$(awk '{printf "%.1f dB, worst %.2f inside, %.2f at the edges", $1, $2, $3}' <<<"$ma")"
    [ "$t" = 1 ] && row "Pillow GaussianBlur" "$p" "$(awk '{printf "%.1f dB, worst %.2f inside, %.2f at the edges", $1, $2, $3}' <<<"$pa")"
  done
done
echo
echo "Lumiroll, radius 40 against radius 2: 1 thread $(ratio "${lumi[40,1]}" "${lumi[2,1]}"), $ALL threads $(ratio "${lumi[40,$ALL]}" "${lumi[2,$ALL]}")"
echo "Lumiroll, radius 40 on 1 thread against the copy: $(ratio "${lumi[40,1]}" "$copy") times"
echo

# Peak resident memory (MB) of one run of a command.
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f", $1 / 1024}'; }

echo "whole switch: 12 MP JPEG (4000x3000) fitted into 1242x2208, blurred at 40, written as JPEG q90"
printf '  %-26s %10s %8s %10s %8s\n' "" "ms" "ratio" "peak MB" "ratio"
for t in 1 "$ALL"; do
  l=$(LUMIROLL_IMAGE_THREADS=$t $measure switch "$work/camera.jpg" "$work/l.jpg" 1242 2208 40 "$REPS")
  lm=$(LUMIROLL_IMAGE_THREADS=$t peak $measure switch "$work/camera.jpg" "$work/l.jpg" 1242 2208 40 1)
  o=$($PY bench/peers.py switch-opencv "$work/camera.jpg" "$work/o.jpg" 1242 2208 40 "$t" "$REPS")
  om=$(peak $PY bench/peers.py switch-opencv "$work/camera.jpg" "$work/o.jpg" 1242 2208 40 "$t" 1)
  vcmd=(sh -c "vips thumbnail '$work/camera.jpg' '$work/t.v' 1242 --height 2208 --size down --vips-concurrency=$t &&
               vips gaussblur '$work/t.v' '$work/b.v' 40 --vips-concurrency=$t &&
               vips jpegsave '$work/b.v' '$work/v.jpg' --Q 90 --vips-concurrency=$t")
  v=$($PY bench/peers.py time-cmd "$REPS" "${vcmd[@]}")
  vm=0
  for step in "vips thumbnail $work/camera.jpg $work/t.v 1242 --height 2208 --size down --vips-concurrency=$t" \
              "vips gaussblur $work/t.v $work/b.v 40 --vips-concurrency=$t" \
              "vips jpegsave $work/b.v $work/v.jpg --Q 90 --vips-concurrency=$t"; do
    # shellcheck disable=SC2086
    s=$(peak $step)
    vm=$(awk -v a="$vm" -v b="$s" 'BEGIN { print (b > a) ? b : a }')
  done
  mcmd=(convert -limit thread "$t" -define jpeg:size=2484x1864 "$work/camera.jpg" -resize 1242x2208 -blur 0x40 -quality 90 "$work/m.jpg")
  m=$($PY bench/peers.py time-cmd "$REPS" "${mcmd[@]}")
  mm=$(peak "${mcmd[@]}")
  names=("OpenCV" "vips CLI (3 commands)" "ImageMagick")
  times=("$o" "$v" "$m")
  mems=("$om" "$vm" "$mm")
  if [ "$t" = 1 ]; then
    p=$($PY bench/peers.py switch-pillow "$work/camera.jpg" "$work/p.jpg" 1242 2208 40 "$REPS")
    pm=$(peak $PY bench/peers.py switch-pillow "$work/camera.jpg" "$work/p.jpg" 1242 2208 40 1)
    names+=("Pillow"); times+=("$p"); mems+=("$pm")
  fi
  best=$(smallest "${times[@]}")
  leanest=$(smallest "${mems[@]}")
  echo " $t thread(s):"
  printf '  %-26s %10s %8s %10s %8s\n' "Lumiroll" "$l" "$(ratio "$l" "$best")" "$lm" "$(ratio "$lm" "$leanest")"
  for i in "${!names[@]}"; do
    printf '  %-26s %10s %8s %10s %8s\n' "${names[$i]}" "${times[$i]}" "$(ratio "${times[$i]}" "$best")" "${mems[$i]}" \
      "$(ratio "${mems[$i]}" "$leanest")"
  done
done
echo
echo "Lumiroll alone (Google Benchmark): a lock with the photo prepared ahead, and a pick in a 100,000-photo album"
build/bench/bin/switch_bench --benchmark_min_time=0.5 2>&1 | grep -E '^BM_|Run on|Code measured' || true
