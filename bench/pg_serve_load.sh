#!/usr/bin/env bash
# GetDoc of a 100 KiB document and TestPerform through sorrel-host serve, at 1 and 16
# clients, on the embedded database and on PostgreSQL (a throw-away cluster of
# tests/db/odbc/pg_cluster.sh), through one host and through two (two serve processes, the
# clients split between them), all in the same run. Figures only; errors are counted.
#
#   bench/pg_serve_load.sh BUILD_DIR [SECONDS]   (default 10 s per run; about 3 min)
# BUILD_DIR built with -DSORREL_BUILD_BENCH=ON (for bench/serve-load).
set -euo pipefail
build=$(cd "${1:?usage: pg_serve_load.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
info="$work/pg-cluster.txt"
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  "$here/tests/db/odbc/pg_cluster.sh" stop "$info"
  rm -rf "$work"
}
trap cleanup EXIT
host=$build/sorrel-host
load=$build/bench/serve-load

# The same 100 KiB content for the quality handbook in both databases.
python3 - "$work/content" <<'PY'
import sys
lines = [f"{i:06d} Quality handbook, section {i % 97}: every step is recorded.\n" for i in range(2000)]
open(sys.argv[1], "wb").write("".join(lines).encode()[:100 * 1024])
PY
"$host" demo-db "$work/demo.db" >/dev/null
"$here/tests/db/odbc/pg_cluster.sh" start "$info"
pg_constr=$(sed -n 1p "$info")
pg_uri="postgresql:///sorreltest?host=$(sed -n 2p "$info")&user=sorrel"
"$host" demo-db --odbc "$pg_constr" >/dev/null
python3 - "$work/content" "$work/demo.db" "$pg_uri" <<'PY'
import hashlib, sqlite3, subprocess, sys, zlib
data = open(sys.argv[1], "rb").read()
packed, digest = zlib.compress(data), hashlib.md5(data).hexdigest().upper()
with sqlite3.connect(sys.argv[2]) as db:
    db.execute("update DocumentPublished set DocumentBinary=?, SizeOrg=?, SizeComp=?, Hash=? "
               "where DocumentID='20150201000000001'", (packed, len(data), len(packed), digest))
subprocess.run(["psql", sys.argv[3], "-qX", "-c",
                f"update DocumentPublished set DocumentBinary='\\x{packed.hex()}'::bytea, SizeOrg={len(data)}, "
                f"SizeComp={len(packed)}, Hash='{digest}' where DocumentID='20150201000000001'"], check=True)
PY

requests() {  # NAME CONSTR: the two request files
  cat > "$work/getdoc-$1.json" <<JSON
{"progid":"Sorrel.WebUtls","steps":[{"put":"ConStr","value":"$2"},
 {"put":"userid","value":"20150101000000001"},{"put":"ip","value":"127.0.0.1"},
 {"put":"DocumentID","value":"20150201000000001"},{"call":"GetDoc","args":["$work/docs-$1/",""]}]}
JSON
  cat > "$work/testperform-$1.json" <<JSON
{"progid":"UlxQuizbox.dm","steps":[{"put":"ConStr","value":"$2"},{"put":"IP","value":"127.0.0.1"},
 {"put":"UserID","value":"20150101000000001"},{"put":"DocumentID","value":"20150201000000001"},
 {"put":"TestID17","value":"20150301000000001"},{"put":"TestID","value":0},
 {"call":"TestPerform","args":["","","","",0]}]}
JSON
  mkdir -p "$work/docs-$1"
}
requests embedded "Data Source=$work/demo.db"
requests postgresql "$pg_constr"

start_server() {  # NAME DATABASE: the port goes into $work/port-NAME
  local out="$work/serve-$1.out"
  "$host" serve --port 0 --threads 32 --database "$2" --root "$work" --access-log /dev/null > "$out" &
  servers+=($!)  # not in a subshell, so that cleanup stops it
  for _ in $(seq 100); do grep -q "serving on" "$out" && break; sleep 0.1; done
  sed -n 's/.*127\.0\.0\.1:\([0-9]*\)\/.*/\1/p' "$out" > "$work/port-$1"
}
start_server emb_a "$work/demo.db"
start_server emb_b "$work/demo.db"
start_server pg_a "$pg_constr"
start_server pg_b "$pg_constr"
emb_a=$(cat "$work/port-emb_a")
emb_b=$(cat "$work/port-emb_b")
pg_a=$(cat "$work/port-pg_a")
pg_b=$(cat "$work/port-pg_b")

# One run: the clients split over the ports given; prints "requests errors rps" summed.
run() {  # BODY CLIENTS PORT...
  local body=$1 clients=$2
  shift 2
  local per=$(( clients / $# )) pids=() i=0
  for port in "$@"; do
    "$load" "$port" "$body" "$per" "$seconds" > "$work/run-$i.json" &
    pids+=($!)
    i=$((i + 1))
  done
  wait "${pids[@]}"
  python3 - "$work" "$i" <<'PY'
import json, sys
runs = [json.load(open(f"{sys.argv[1]}/run-{i}.json")) for i in range(int(sys.argv[2]))]
print(sum(r["requests"] for r in runs), sum(r["errors"] for r in runs), round(sum(r["rps"] for r in runs), 1))
PY
}

for backend in embedded postgresql; do
  if [ "$backend" = embedded ]; then a=$emb_a; b=$emb_b; else a=$pg_a; b=$pg_b; fi
  "$load" "$a" "$work/getdoc-$backend.json" 1 1 >/dev/null  # warm-up: the file is written once
  for request in getdoc testperform; do
    for clients in 1 16; do
      echo "$backend $request clients=$clients one-host: $(run "$work/$request-$backend.json" "$clients" "$a")"
      [ "$clients" -gt 1 ] &&
        echo "$backend $request clients=$clients two-hosts: $(run "$work/$request-$backend.json" "$clients" "$a" "$b")"
    done
  done
done
echo "(requests errors req/s; ${seconds} s per run; load average: $(cut -d' ' -f1-3 /proc/loadavg))"
