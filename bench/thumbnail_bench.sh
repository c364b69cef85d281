#!/usr/bin/env bash
# Thumbnails of heights 80 and 400 from a 12-megapixel (4000 x 3000) and a 2-megapixel
# (1632 x 1224) photo-like JPEG: TztImages (sorrel-thumb) against vipsthumbnail and
# ImageMagick's `convert -thumbnail`, each timed as a whole process in the same run (wall
# time median, and user + system time, which other load on the machine sways less), with
# peak memory (maximum resident set) and quality.
# Quality: PSNR against ImageMagick's `convert -filter Lanczos -resize WxH!` of the full
# picture, of our resampled pixels before JPEG encoding, and of our quality-90 file next to
# ImageMagick's own Lanczos result encoded at quality 90 (JPEG loss alone caps that figure).
# The photos (a seeded plasma fractal: smooth gradients, with fine grain on top, 4:2:0 at
# quality 92, as cameras write) are made here once and kept in WORK_DIR.
# Usage: bench/thumbnail_bench.sh BUILD_DIR [WORK_DIR] [RUNS]   (BUILD_DIR holds bench/sorrel-thumb)
# Needs hyperfine, libvips-tools, imagemagick, python3 and /usr/bin/time.
set -euo pipefail
build=${1:?usage: thumbnail_bench.sh BUILD_DIR [WORK_DIR] [RUNS]}
work=${2:-$(mktemp -d)}
runs=${3:-10}
mkdir -p "$work"
ours=$(find "$build" -name sorrel-thumb -type f -perm -u+x | head -1)
[[ -x $ours ]] || { echo "sorrel-thumb not found under $build" >&2; exit 1; }
im=/usr/bin/convert  # the real ImageMagick, whatever else is called convert on the PATH
compare=/usr/bin/compare

photo() {  # name width height
  local file=$work/$1.jpg
  [[ -f $file ]] || "$im" -seed 7 -size "$2x$3" plasma:fractal -blur 0x1 -attenuate 0.6 \
    +noise Gaussian -sampling-factor 2x2 -quality 92 "$file"
  echo "$file"
}

psnr() { "$compare" -metric PSNR "$1" "$2" null: 2>&1 || true; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

printf '%-6s %6s %-20s %9s %9s %9s %9s %9s\n' photo height tool "median ms" "ours/tool" \
  "cpu ms" "ours/tool" "peak MiB"
results=()
for spec in "12mp 4000 3000" "2mp 1632 1224"; do
  read -r name width height <<<"$spec"
  in=$(photo "$name" "$width" "$height")
  for h in 80 400; do
    out=$work/$name-$h
    "$ours" "$in" "$h" "$out-ours.jpg" "$out-ours.ppm"
    w=$(( h * width / height ))
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$out.json" \
      -n TztImages "$ours $in $h $out-ours.jpg" \
      -n vipsthumbnail "vipsthumbnail $in --size x$h -o $out-vips.jpg[Q=90]" \
      -n "convert -thumbnail" "$im $in -thumbnail x$h -quality 90 $out-im.jpg" >/dev/null 2>&1
    mem_ours=$(peak_kib "$ours" "$in" "$h" "$out-ours.jpg")
    mem_vips=$(peak_kib vipsthumbnail "$in" --size "x$h" -o "$out-vips.jpg[Q=90]")
    mem_im=$(peak_kib "$im" "$in" -thumbnail "x$h" -quality 90 "$out-im.jpg")
    python3 - "$out.json" "$name" "$h" "$mem_ours" "$mem_vips" "$mem_im" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
mems = sys.argv[4:7]
ours = results[0]["median"]
cpu = lambda r: r["user"] + r["system"]  # mean user + system time: less swayed by other load
for r, mem in zip(results, mems):
    print(f"{sys.argv[2]:6s} {sys.argv[3]:>6s} {r['command']:20s} {r['median']*1000:9.1f} "
          f"{ours/r['median']:9.3f} {cpu(r)*1000:9.1f} {cpu(results[0])/cpu(r):9.3f} "
          f"{int(mem)/1024:9.1f}")
PY
    "$im" "$in" -filter Lanczos -resize "${w}x${h}!" "$out-ref.ppm"
    "$im" "$out-ref.ppm" -quality 90 "$out-ref90.jpg"
    results+=("$name $h ${w}x$h $(psnr "$out-ours.ppm" "$out-ref.ppm") $(psnr "$out-ours.jpg" "$out-ref.ppm") $(psnr "$out-ref90.jpg" "$out-ref.ppm")")
  done
done
echo
echo "PSNR in dB against ImageMagick -filter Lanczos -resize of the full picture:"
printf '%-6s %6s %-9s %14s %14s %16s %8s\n' photo height size "ours, pixels" "ours, Q90" "ImageMagick Q90" "Q90 diff"
for line in "${results[@]}"; do
  read -r name h size raw ours90 im90 <<<"$line"
  printf '%-6s %6s %-9s %14.2f %14.2f %16.2f %+8.2f\n' "$name" "$h" "$size" "$raw" "$ours90" "$im90" \
    "$(python3 -c "print($ours90 - $im90)")"
done
