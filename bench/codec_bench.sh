#!/usr/bin/env bash
# Times the contents codec (sorrel-zz: one zlib stream at level 6, whole buffers, on
# libdeflate) against `gzip -6` / `gzip -d` and `pigz -z -p1` (zlib format, one thread) on a
# mixed 64 MiB corpus, in the same run, and prints each peer's time relative to ours, then
# the goals: compression at least 2.5 times as fast as `pigz -z -6 -p1` storing no more than
# it (zlib's level 6), expansion at least 1.5 times as fast as `pigz -d -z -p1`.
# Corpus: 16 MiB each of text-like words, random bytes, already compressed data (gzip -9
# of other text) and a repetitive record layout.
# Usage: bench/codec_bench.sh BUILD_DIR [WORK_DIR]   (BUILD_DIR holds bench/sorrel-zz)
# Needs hyperfine, gzip, pigz and python3.
set -euo pipefail
build=${1:?usage: codec_bench.sh BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
mkdir -p "$work"
ours=$(find "$build" -name sorrel-zz -type f -perm -u+x | head -1)
[[ -x $ours ]] || { echo "sorrel-zz not found under $build" >&2; exit 1; }

corpus=$work/codec-corpus.bin
if [[ ! -f $corpus ]]; then
  python3 - "$corpus" <<'PY'
import gzip, random, sys
part = 16 << 20
rng = random.Random(42)
words = ("Dokument Freigabe approval version the of and Prüfung Abteilung quality "
         "manual procedure 2015 contract invoice customer order section chapter").split()
def text(n, seed):
    r = random.Random(seed)
    out, size = [], 0
    while size < n:
        line = " ".join(r.choice(words) for _ in range(r.randint(4, 14))) + ".\r\n"
        out.append(line); size += len(line.encode())
    return "".join(out).encode()[:n]
pieces = [text(part, 1), rng.randbytes(part)]
pieces.append(gzip.compress(text(part * 3, 2), 9)[:part])
record = b"<row id='%08d' status='400' approver='20150101000000001'/>\n"
pieces.append(b"".join(record % i for i in range(part // len(record % 0) + 1))[:part])
open(sys.argv[1], "wb").write(b"".join(pieces))
PY
fi

# Each must restore the corpus before its time means anything.
"$ours" c "$corpus" "$work/ours.zz" && "$ours" d "$work/ours.zz" "$work/ours.out"
gzip -6 -c "$corpus" >"$work/corpus.gz" && gzip -d -c "$work/corpus.gz" >"$work/gzip.out"
pigz -z -6 -p1 -c "$corpus" >"$work/corpus.zz" && pigz -d -z -p1 -c "$work/corpus.zz" >"$work/pigz.out"
for out in ours gzip pigz; do cmp -s "$corpus" "$work/$out.out" || { echo "$out does not round-trip" >&2; exit 1; }; done

hyperfine --warmup 1 --runs 5 --export-json "$work/codec-compress.json" \
  -n sorrel-zz "$ours c $corpus $work/ours.zz" \
  -n "gzip -6" "gzip -6 -c $corpus > $work/corpus.gz" \
  -n "pigz -z -p1" "pigz -z -6 -p1 -c $corpus > $work/corpus.zz" >/dev/null 2>&1
hyperfine --warmup 1 --runs 10 --export-json "$work/codec-expand.json" \
  -n sorrel-zz "$ours d $work/ours.zz $work/ours.out" \
  -n "gzip -d" "gzip -d -c $work/corpus.gz > $work/gzip.out" \
  -n "pigz -d -z -p1" "pigz -d -z -p1 -c $work/corpus.zz > $work/pigz.out" >/dev/null 2>&1

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
sizes = {"sorrel-zz": os.path.getsize(f"{work}/ours.zz"), "gzip -6": os.path.getsize(f"{work}/corpus.gz"),
         "pigz -z -p1": os.path.getsize(f"{work}/corpus.zz")}
for phase in ("compress", "expand"):
    results = json.load(open(f"{work}/codec-{phase}.json"))["results"]
    ours = results[0]["median"]
    print(f"{phase}:")
    for r in results:
        size = sizes.get(r["command"])
        extra = f"  stored {size/2**20:6.2f} MiB" if size else ""
        print(f"  {r['command']:15s} median {r['median']*1000:7.1f} ms  {64/r['median']:6.1f} MiB/s  "
              f"ours/peer {ours/r['median']:.3f}{extra}")
def median(phase, name):
    return next(r["median"] for r in json.load(open(f"{work}/codec-{phase}.json"))["results"] if r["command"] == name)
print("goals:")
print(f"  compression speed, pigz -z -6 -p1 / ours: {median('compress', 'pigz -z -p1') / median('compress', 'sorrel-zz'):.2f}x (goal >= 2.5)")
print(f"  stored size, ours / pigz -z -6 (zlib level 6): {sizes['sorrel-zz'] / sizes['pigz -z -p1']:.4f} (goal <= 1)")
print(f"  expansion speed, pigz -d -z -p1 / ours: {median('expand', 'pigz -d -z -p1') / median('expand', 'sorrel-zz'):.2f}x (goal >= 1.5)")
PY
