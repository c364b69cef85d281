#!/usr/bin/env bash
# Times GetFileHash (sorrel-md5) against md5sum and `openssl dgst -md5` on one 256 MiB file
# in the same run, and prints each peer's time relative to ours.
# Usage: bench/md5_bench.sh BUILD_DIR [WORK_DIR]   (BUILD_DIR holds bench/sorrel-md5)
# Needs hyperfine and python3. The file sits in the page cache, so this times hashing,
# not the disk.
set -euo pipefail
build=${1:?usage: md5_bench.sh BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
mkdir -p "$work"
ours=$(find "$build" -name sorrel-md5 -type f -perm -u+x | head -1)
[[ -x $ours ]] || { echo "sorrel-md5 not found under $build" >&2; exit 1; }

file=$work/md5-bench-256MiB.bin
[[ -f $file ]] || head -c $((256 << 20)) /dev/urandom >"$file"

# The three must agree before their times mean anything.
a=$("$ours" "$file" | cut -d' ' -f1)
b=$(md5sum "$file" | cut -d' ' -f1 | tr a-f A-F)
c=$(openssl dgst -md5 -r "$file" | cut -d' ' -f1 | tr a-f A-F)
[[ $a == "$b" && $a == "$c" ]] || { echo "digests differ: $a $b $c" >&2; exit 1; }

hyperfine --warmup 2 --runs 10 --export-json "$work/md5-bench.json" \
  -n sorrel-md5 "$ours $file" \
  -n md5sum "md5sum $file" \
  -n openssl "openssl dgst -md5 $file" >/dev/null

python3 - "$work/md5-bench.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours = results["sorrel-md5"]["median"]
size = 256
for name, r in results.items():
    print(f"{name:11s} median {r['median']*1000:7.1f} ms  {size/r['median']:7.1f} MiB/s  "
          f"ours/peer {ours/r['median']:.3f}")
PY
