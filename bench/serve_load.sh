#!/usr/bin/env bash
# sorrel-host serve under load on 127.0.0.1, bounded in time: GetDoc of a 100 KiB document
# and TestPerform at 1, 4 and 16 clients, GET /health alone, then the checks: no error
# answer, one event row per GetDoc (none lost, none doubled), PRAGMA integrity_check, the
# written file's MD5 equal to the stored hash, RSS of the server at start and end. Against
# the same GetDoc request run in-process (bench/getdoc-inprocess, no HTTP) in the same run.
#
#   bench/serve_load.sh BUILD_DIR [SECONDS_PER_RUN]      (default 20; the whole run ~3 min)
# BUILD_DIR built with -DSORREL_BUILD_BENCH=ON.
set -euo pipefail
build=$(cd "${1:?usage: serve_load.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
host=$build/sorrel-host
load=$build/bench/serve-load
inprocess=$build/bench/getdoc-inprocess

"$host" demo-db "$work/demo.db" >/dev/null
mkdir -p "$work/docs"
# The quality handbook's published content becomes 100 KiB of text; its hash is the MD5.
expected_hash=$(python3 - "$work/demo.db" <<'PY'
import hashlib, sqlite3, sys, zlib
lines = [f"{i:06d} Quality handbook, section {i % 97}: every step is recorded.\n" for i in range(2000)]
data = "".join(lines).encode()[:100 * 1024]
digest = hashlib.md5(data).hexdigest().upper()
with sqlite3.connect(sys.argv[1]) as db:
    db.execute("update DocumentPublished set DocumentBinary=?, SizeOrg=?, SizeComp=?, Hash=? "
               "where DocumentID='20150201000000001'",
               (zlib.compress(data), len(data), len(zlib.compress(data)), digest))
print(digest)
PY
)
constr="Data Source=$work/demo.db"
cat > "$work/getdoc.json" <<JSON
{"progid":"Sorrel.WebUtls","steps":[{"put":"ConStr","value":"$constr"},
 {"put":"userid","value":"20150101000000001"},{"put":"ip","value":"127.0.0.1"},
 {"put":"DocumentID","value":"20150201000000001"},{"call":"GetDoc","args":["$work/docs/",""]}]}
JSON
cat > "$work/testperform.json" <<JSON
{"progid":"UlxQuizbox.dm","steps":[{"put":"ConStr","value":"$constr"},{"put":"IP","value":"127.0.0.1"},
 {"put":"UserID","value":"20150101000000001"},{"put":"DocumentID","value":"20150201000000001"},
 {"put":"TestID17","value":"20150301000000001"},{"put":"TestID","value":0},
 {"call":"TestPerform","args":["","","","",0]}]}
JSON

"$host" serve --port 0 --threads 32 --database "$work/demo.db" --root "$work" \
  --access-log "$work/access.log" > "$work/serve.out" &
server=$!
for _ in $(seq 100); do grep -q "serving on" "$work/serve.out" && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\)\/.*/\1/p' "$work/serve.out")
rss() { awk '/VmRSS/ {print $2}' "/proc/$server/status"; }
events() { sqlite3 "$work/demo.db" "select count(*) from DocumentEvents"; }

"$load" "$port" "$work/getdoc.json" 1 2 >/dev/null   # warm-up: the file is written once
rss_start=$(rss)
events_before=$(events)
getdoc_requests=0
results=()
for clients in 1 4 16; do
  line=$("$load" "$port" "$work/getdoc.json" "$clients" "$seconds")
  results+=("GetDoc      $line")
  getdoc_requests=$((getdoc_requests + $(echo "$line" | python3 -c 'import json,sys; print(json.load(sys.stdin)["requests"])')))
done
rss_busy=$(rss)  # every pool thread and its allocator arena has been in use by now
events_after=$(events)
for clients in 1 4 16; do
  results+=("TestPerform $("$load" "$port" "$work/testperform.json" "$clients" "$seconds")")
done
for clients in 1 16; do
  results+=("health      $("$load" "$port" /dev/null "$clients" "$seconds" /health)")
done
rss_end=$(rss)
kill -TERM "$server"
wait "$server"

integrity=$(sqlite3 "$work/demo.db" "PRAGMA integrity_check")
file_hash=$(md5sum "$work"/docs/*20150201000000001* | cut -d' ' -f1 | tr a-f A-F)
inprocess_events_before=$(events)
SORREL_BENCH_REQUEST="$work/getdoc.json" SORREL_BENCH_DATABASE="$work/demo.db" "$inprocess" --benchmark_format=json > "$work/inprocess.json" 2>/dev/null
inprocess_events=$(( $(events) - inprocess_events_before ))

printf '%s\n' "${results[@]}" > "$work/results.txt"
python3 - "$work/results.txt" "$work/inprocess.json" <<PY
import json, sys
rows = []
for line in open(sys.argv[1]):
    name, data = line.split(None, 1)
    rows.append((name, json.loads(data)))
inproc = json.load(open(sys.argv[2]))["benchmarks"][0]
inproc_ms = inproc["real_time"]
# The in-process requests must do what the server's do, the view event included.
if $inprocess_events < inproc["iterations"]:
    sys.exit(f"in-process GetDoc wrote {$inprocess_events} events in {inproc['iterations']} runs: it did not do the whole work")
print(f"{'request':12s} {'clients':>7s} {'requests':>9s} {'errors':>6s} {'req/s':>9s} {'p50 ms':>8s} {'p99 ms':>8s}")
for name, r in rows:
    print(f"{name:12s} {r['clients']:7d} {r['requests']:9d} {r['errors']:6d} {r['rps']:9.1f} {r['p50_ms']:8.3f} {r['p99_ms']:8.3f}")
getdoc = {r["clients"]: r for name, r in rows if name == "GetDoc"}
http_ms = 1000.0 / getdoc[1]["rps"]  # mean time of one request at 1 client, as the benchmark's mean
print(f"GetDoc mean: in-process {inproc_ms:.3f} ms, over HTTP at 1 client {http_ms:.3f} ms "
      f"({(http_ms / inproc_ms - 1) * 100:+.1f} %)")
print(f"GetDoc at 16 clients / at 1 client: {getdoc[16]['rps'] / getdoc[1]['rps']:.2f} x")
print(f"event rows: {$events_after - $events_before} new for $getdoc_requests GetDoc requests")
print("integrity_check: $integrity; file MD5 $file_hash, stored hash $expected_hash")
print("server RSS: $rss_start KiB after warm-up, $rss_busy KiB after the GetDoc runs, $rss_end KiB at the end")
PY
