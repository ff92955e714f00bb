#!/usr/bin/env bash
# Runs our rich-menu picture preparation beside the nearest ImageMagick and libvips command lines
# doing the same job, and prints wall time, peak memory, the chosen output and its PSNR against a
# reference resize. Run by hand (not by the tests):
#
#   bench/compare_image_prep.sh [-n RUNS] [-b BENCH] [-B BEFORE] IMAGE…
#
# -B BEFORE runs a second build of ours (an earlier commit's bench_image_prep) in the same rounds,
# before ours, and prints its time, peak and PSNR in a second table: before and after as medians of
# the same interleaved runs.
#
# The pictures the figures are taken on are generated: `bench_image_prep --write-samples DIR` writes
# them (photo-12mp/48mp .jpg and .png, noise-48mp.png, turned-12mp/48mp.jpg with EXIF orientation 6).
# Peak memory varies between runs of libvips itself (on the 48-megapixel PNGs from about 100 to 170
# MiB): compare several runs.
#
# The job, for each tool: upright the picture (EXIF orientation), cover-crop it to 2500 × 1686 around
# the centre, then — for PNG sources — try PNG, and otherwise walk the JPEG ladder 92, 85 (4:4:4),
# 78, 71, 64, 57, 50, 45, 40, 35 (4:2:0), skipping a rung after a file above 1.6 × the budget, until
# a file fits 1,027,604 bytes. Ours does it in one process (bench_image_prep --once). The peers do
# the decode and resize in one command into their own uncompressed format, then one encode command
# per rung (Huffman tables optimised, metadata stripped); their time is the sum and their peak the
# largest of those processes. The reference resize is ImageMagick's Lanczos on the same crop.
#
# Runs are interleaved (before, ours, ImageMagick, libvips, before, ours, …) so that a busy machine weighs on all
# three alike; times are medians. Installs imagemagick and libvips-tools from Debian when missing.
set -euo pipefail

runs=3
here=$(cd "$(dirname "$0")" && pwd)
bench=""
before=""
usage="usage: $0 [-n RUNS] [-b BENCH] [-B BEFORE] IMAGE…"
while getopts "n:b:B:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) bench=$OPTARG ;;
    B) before=$OPTARG ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
[ -z "$before" ] || [ -x "$before" ] || { echo "$before is not a program" >&2; exit 2; }
if [ -z "$bench" ]; then
  for candidate in "$here/../build/bench/bench_image_prep" "$PWD/build/bench/bench_image_prep"; do
    [ -x "$candidate" ] && bench=$candidate && break
  done
fi
[ -x "$bench" ] || { echo "bench_image_prep not found; build it or pass -b" >&2; exit 2; }

# The Debian programs by their full paths: a wrapper of the same name may stand earlier in PATH.
IM=/usr/bin/convert
IM_COMPARE=/usr/bin/compare
IM_IDENTIFY=/usr/bin/identify
VIPS=/usr/bin/vips
if [ ! -x $IM ] || [ ! -x $VIPS ]; then
  apt-get install -y imagemagick libvips-tools >/dev/null
fi

BUDGET=1027604
SKIP_ABOVE=1644166 # 1.6 × the budget, rounded down: a file larger than this skips a rung
LADDER=(92 85 78 71 64 57 50 45 40 35)
W=2500
H=1686

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Runs a command, adds its wall time (ms) to $t_sum and keeps the largest peak RSS (KiB) in $t_peak.
timed() {
  local start end
  start=$(now_ms)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >"$work/out" 2>"$work/err" || { cat "$work/err" >&2; return 1; }
  end=$(now_ms)
  t_sum=$((t_sum + end - start))
  local rss
  rss=$(tail -1 "$work/rss")
  [ "$rss" -gt "$t_peak" ] && t_peak=$rss
  return 0
}

size_of() { stat -c %s "$1"; }

# The ladder over one peer's intermediate: $1 = encode function name. Sets $chosen, $result.
ladder() {
  local encode=$1 i=0 q sub size
  while :; do
    q=${LADDER[$i]}
    if [ "$q" -ge 85 ]; then sub=444; else sub=420; fi
    "$encode" "$q" "$sub" "$work/peer.jpg"
    size=$(size_of "$work/peer.jpg")
    if [ "$size" -le $BUDGET ]; then chosen="jpeg q$q"; result=$work/peer.jpg; return; fi
    if [ $i -eq $((${#LADDER[@]} - 1)) ]; then chosen="none (q35: $size B)"; result=""; return; fi
    if [ "$size" -gt $SKIP_ABOVE ] && [ $((i + 2)) -lt ${#LADDER[@]} ]; then i=$((i + 2)); else i=$((i + 1)); fi
  done
}

im_jpeg() {
  local factor=1x1
  [ "$2" = 420 ] && factor=2x2
  timed $IM "$work/im.mpc" -sampling-factor $factor -quality "$1" -define jpeg:optimize-coding=true "$3"
}
vips_jpeg() {
  local mode=off
  [ "$2" = 420 ] && mode=on
  timed $VIPS jpegsave "$work/vips.v" "$3" --Q "$1" --optimize-coding --strip --subsample-mode $mode
}

run_ours() { # $1 image, $2 the build (ours unless given)
  t_sum=0 t_peak=0
  timed "${2:-$bench}" --once "$1" "$work/ours.out"
  read -r mime q bytes _ _ <"$work/out"
  chosen="${mime#image/} q$q"
  [ "$mime" = image/png ] && chosen=png
  result=$work/ours.out
}

run_im() { # $1 image, $2 png source?
  t_sum=0 t_peak=0
  timed $IM "$1" -auto-orient -filter Catrom -resize "${W}x${H}^" -gravity center -extent "${W}x${H}" +repage -strip \
    -depth 8 "$work/im.mpc"
  if [ "$2" = yes ]; then
    timed $IM "$work/im.mpc" "$work/peer.png"
    if [ "$(size_of "$work/peer.png")" -le $BUDGET ]; then chosen=png; result=$work/peer.png; return; fi
  fi
  ladder im_jpeg
}

run_vips() { # $1 image, $2 png source?
  t_sum=0 t_peak=0
  timed $VIPS thumbnail "$1" "$work/vips.v" $W --height $H --crop centre --size down
  if [ "$2" = yes ]; then
    timed $VIPS pngsave "$work/vips.v" "$work/peer.png" --strip
    if [ "$(size_of "$work/peer.png")" -le $BUDGET ]; then chosen=png; result=$work/peer.png; return; fi
  fi
  ladder vips_jpeg
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
psnr() { { $IM_COMPARE -metric PSNR "$1" "$work/ref.png" null: 2>&1 || true; } | awk '{ printf "%.2f", $1 }'; }

printf '%-16s %8s %8s %8s %6s %6s | %6s %6s %6s %6s | %-9s %-9s %-9s | %8s %8s %8s | %6s %6s %6s\n' \
  image ours_ms im_ms vips_ms /im /vips ours_M im_M vips_M /vips ours im vips ours_B im_B vips_B \
  psnr_o psnr_i psnr_v
before_rows=()
for image in "$@"; do
  png=no
  [ "$($IM_IDENTIFY -format %m "$image[0]")" = PNG ] && png=yes
  $IM "$image" -auto-orient -filter Lanczos -resize "${W}x${H}^" -gravity center -extent "${W}x${H}" +repage \
    -depth 8 "$work/ref.png"
  declare -a ours_t=() im_t=() vips_t=() before_t=()
  ours_m=0 im_m=0 vips_m=0 before_m=0 before_p=-
  for ((r = 0; r < runs; r++)); do
    if [ -n "$before" ]; then
      run_ours "$image" "$before"
      before_t+=("$t_sum"); [ $t_peak -gt $before_m ] && before_m=$t_peak
      before_q=$chosen before_p=$(psnr "$result")
    fi
    run_ours "$image"
    ours_t+=("$t_sum"); [ $t_peak -gt $ours_m ] && ours_m=$t_peak
    ours_q=$chosen ours_b=$(size_of "$result") ours_p=$(psnr "$result")
    run_im "$image" $png
    im_t+=("$t_sum"); [ $t_peak -gt $im_m ] && im_m=$t_peak
    im_q=$chosen im_b=$([ -n "$result" ] && size_of "$result" || echo -) im_p=$([ -n "$result" ] && psnr "$result" || echo -)
    run_vips "$image" $png
    vips_t+=("$t_sum"); [ $t_peak -gt $vips_m ] && vips_m=$t_peak
    vips_q=$chosen vips_b=$([ -n "$result" ] && size_of "$result" || echo -) vips_p=$([ -n "$result" ] && psnr "$result" || echo -)
  done
  o=$(median "${ours_t[@]}") i=$(median "${im_t[@]}") v=$(median "${vips_t[@]}")
  printf '%-16s %8s %8s %8s %6s %6s | %6s %6s %6s %6s | %-9s %-9s %-9s | %8s %8s %8s | %6s %6s %6s\n' \
    "$(basename "$image")" "$o" "$i" "$v" "$(ratio "$o" "$i")" "$(ratio "$o" "$v")" \
    $((ours_m / 1024)) $((im_m / 1024)) $((vips_m / 1024)) "$(ratio $ours_m $vips_m)" \
    "$ours_q" "$im_q" "$vips_q" "$ours_b" "$im_b" "$vips_b" "$ours_p" "$im_p" "$vips_p"

  if [ -n "$before" ]; then
    b=$(median "${before_t[@]}")
    before_rows+=("$(printf '%-16s %9s %8s %6s | %8s %6s %6s | %-9s %-9s | %6s %6s' "$(basename "$image")" "$b" "$o" \
      "$(ratio "$o" "$b")" $((before_m / 1024)) $((ours_m / 1024)) "$(ratio $ours_m $before_m)" "$before_q" "$ours_q" \
      "$before_p" "$ours_p")")
  fi

  # The same render before and after reduced decoding, at one quality: PSNR against the reference.
  "$bench" --once "$image" "$work/after.jpg" --quality 85 >/dev/null
  "$bench" --once "$image" "$work/before.jpg" --quality 85 --full-decode >/dev/null
  echo "    at q85 against the reference: reduced decode $(psnr "$work/after.jpg") dB," \
    "full decode $(psnr "$work/before.jpg") dB"
done
if [ -n "$before" ]; then
  echo
  echo "before: $before"
  printf '%-16s %9s %8s %6s | %8s %6s %6s | %-9s %-9s | %6s %6s\n' image before_ms ours_ms /before before_M ours_M \
    /before before ours psnr_b psnr_o
  printf '%s\n' "${before_rows[@]}"
fi
