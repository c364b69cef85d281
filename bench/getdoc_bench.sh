#!/usr/bin/env bash
# Runs getdoc-bench (GetDoc of a 100 MiB document in-process, in pieces and on the whole-buffer
# path, against the expansion alone, writing the expanded bytes and the MD5 of the written
# file, in the same run) and prints GetDoc's time relative to the MD5 of the file it writes;
# goal: within 1.15 times. Wall-clock and CPU medians are both shown: on a shared
# machine the CPU figure is the steadier one.
# Usage: bench/getdoc_bench.sh BUILD_DIR [WORK_DIR] [REPETITIONS]
# WORK_DIR defaults to a folder on /dev/shm, so that the figures show the members' own work,
# not the disk's flush latency of the view event's commit.
set -euo pipefail
build=${1:?usage: getdoc_bench.sh BUILD_DIR [WORK_DIR] [REPETITIONS]}
work=${2:-/dev/shm/getdoc-bench-$$}
reps=${3:-5}
bench=$(find "$build" -name getdoc-bench -type f -perm -u+x | head -1)
[[ -x $bench ]] || { echo "getdoc-bench not found under $build" >&2; exit 1; }
mkdir -p "$work"
GETDOC_BENCH_DIR=$work "$bench" --benchmark_repetitions="$reps" --benchmark_format=json \
  --benchmark_out="$work/getdoc.json" --benchmark_out_format=json >/dev/null
python3 - "$work/getdoc.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
def median(name, key):
    return next(r[key] for r in runs if r["name"] == f"{name}/real_time_median")
for key, label in (("real_time", "wall"), ("cpu_time", "cpu")):
    getdoc, whole, expand, write, md5 = (median(n, key) for n in (
        "BM_GetDoc", "BM_GetDocWhole", "BM_Expand", "BM_WriteFile", "BM_HashFile"))
    print(f"{label}: GetDoc {getdoc:7.1f} ms (whole-buffer path {whole:7.1f} ms)  expand {expand:6.1f} ms  "
          f"write {write:6.1f} ms  MD5 of the file {md5:6.1f} ms")
    print(f"{label}: GetDoc/MD5 {getdoc / md5:.2f} (goal <= 1.15)  whole-buffer GetDoc/MD5 {whole / md5:.2f}  "
          f"GetDoc/(expand+write) {getdoc / (expand + write):.2f}")
PY
[[ $# -ge 2 ]] || rm -rf "$work"
