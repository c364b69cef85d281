#!/usr/bin/env bash
# sorrel-host serve under load on 127.0.0.1, bounded in time: GetDoc of a 100 KiB document
# and TestPerform at 1, 4 and 16 clients, GET /health alone, then the checks: no error
# answer, one event row per GetDoc (none lost, none doubled), PRAGMA integrity_check, the
# written file's MD5 equal to the stored hash, RSS of the server at start and end. Against
# the same GetDoc request run in-process (bench/getdoc-inprocess, no HTTP) in the same run.
#
#   bench/serve_load.sh BUILD_DIR [SECONDS]   (default 20 for each count of clients, in rounds;
#                                             the whole run ~3 min)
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
# The same GetDoc for the server and in-process; only the IP differs, so that the event rows
# of each can be counted apart.
getdoc_request() {
  cat <<JSON
{"progid":"Sorrel.WebUtls","steps":[{"put":"ConStr","value":"$constr"},
 {"put":"userid","value":"20150101000000001"},{"put":"ip","value":"$1"},
 {"put":"DocumentID","value":"20150201000000001"},{"call":"GetDoc","args":["$work/docs/",""]}]}
JSON
}
getdoc_request 127.0.0.1 > "$work/getdoc.json"
getdoc_request 127.0.0.2 > "$work/getdoc-inprocess.json"
cat > "$work/testperform.json" <<JSON
{"progid":"UlxQuizbox.dm","steps":[{"put":"ConStr","value":"$constr"},{"put":"IP","value":"127.0.0.1"},
 {"put":"UserID","value":"20150101000000001"},{"put":"DocumentID","value":"20150201000000001"},
 {"put":"TestID17","value":"20150301000000001"},{"put":"TestID","value":0},
 {"call":"TestPerform","args":["","","","",0]}]}
JSON
events() { sqlite3 "$work/demo.db" "select count(*) from DocumentEvents where EventType = 7 and Host = '$1'"; }

"$host" serve --port 0 --threads 32 --database "$work/demo.db" --root "$work" \
  --access-log "$work/access.log" > "$work/serve.out" &
server=$!
for _ in $(seq 100); do grep -q "serving on" "$work/serve.out" && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\)\/.*/\1/p' "$work/serve.out")
rss() { awk '/VmRSS/ {print $2}' "/proc/$server/status"; }

"$load" "$port" "$work/getdoc.json" 1 2 >/dev/null   # warm-up: the file is written once
rss_start=$(rss)
events_before=$(events 127.0.0.1)

# Each request's runs alternate in rounds (1, 4, 16 clients, then again), SECONDS split
# among them: this machine's speed drifts by tens of percent over minutes, and a ratio of two
# rates is only worth something when both were measured side by side. GetDoc's rounds begin
# with the in-process run, on the database as the server's runs leave it (every GetDoc adds
# an event row, and a larger table makes every insert a little slower). Each run's latencies
# go to a file of their own for the percentiles of all rounds.
rounds=4
per_run=$(( (seconds + rounds - 1) / rounds ))
run() {  # NAME BODY CLIENTS [GET_PATH]
  local line
  line=$(SERVE_LOAD_LATENCIES="$work/latencies-$1-$3" "$load" "$port" "$2" "$3" "$per_run" ${4:-})
  echo "$1 $line" >> "$work/results.txt"
}
for round in $(seq $rounds); do
  SORREL_BENCH_REQUEST="$work/getdoc-inprocess.json" SORREL_BENCH_DATABASE="$work/demo.db" \
    "$inprocess" --benchmark_min_time="$per_run" --benchmark_format=json > "$work/inprocess-$round.json" 2>/dev/null
  for clients in 1 4 16; do run GetDoc "$work/getdoc.json" "$clients"; done
done
rss_busy=$(rss)  # every pool thread and its allocator arena has been in use by now
events_after=$(events 127.0.0.1)
inprocess_events=$(events 127.0.0.2)
for _ in $(seq $rounds); do
  for clients in 1 4 16; do run TestPerform "$work/testperform.json" "$clients"; done
done
for _ in $(seq $rounds); do
  for clients in 1 16; do run health /dev/null "$clients" /health; done
done
rss_end=$(rss)
kill -TERM "$server"
wait "$server"

integrity=$(sqlite3 "$work/demo.db" "PRAGMA integrity_check")
file_hash=$(md5sum "$work"/docs/*20150201000000001* | cut -d' ' -f1 | tr a-f A-F)

python3 - "$work" "$rounds" <<PY
import collections, json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
runs = collections.defaultdict(list)  # (request, clients) -> the rounds' results, in order
for line in open(f"{work}/results.txt"):
    name, data = line.split(None, 1)
    result = json.loads(data)
    runs[(name, result["clients"])].append(result)
inproc = [json.load(open(f"{work}/inprocess-{r}.json"))["benchmarks"][0] for r in range(1, rounds + 1)]
# The in-process requests must do what the server's do, the view event included (the
# benchmark runs some more requests than it reports, to find its count).
if $inprocess_events < sum(b["iterations"] for b in inproc):
    sys.exit(f"in-process GetDoc wrote {$inprocess_events} events: it did not do the whole work")

def percentile(values, p):
    return values[min(len(values) - 1, int(p * len(values)))]

print(f"{'request':12s} {'clients':>7s} {'requests':>9s} {'errors':>6s} {'req/s':>9s} {'p50 ms':>8s} {'p99 ms':>8s}")
rate = {}
for (name, clients), results in runs.items():
    requests = sum(r["requests"] for r in results)
    seconds = sum(r["requests"] / r["rps"] for r in results if r["rps"] > 0)
    latencies = sorted(float(v) for v in open(f"{work}/latencies-{name}-{clients}"))
    rate[(name, clients)] = [r["rps"] for r in results]
    print(f"{name:12s} {clients:7d} {requests:9d} {sum(r['errors'] for r in results):6d} "
          f"{requests / seconds:9.1f} {percentile(latencies, 0.5):8.3f} {percentile(latencies, 0.99):8.3f}")
# The mean time of one request at 1 client, against the in-process mean of the same round.
inproc_ms = [b["real_time"] for b in inproc]
http_ms = [1000.0 / r for r in rate[("GetDoc", 1)]]
added = [http / local - 1 for http, local in zip(http_ms, inproc_ms)]
print(f"GetDoc mean: in-process {statistics.median(inproc_ms):.3f} ms, over HTTP at 1 client "
      f"{statistics.median(http_ms):.3f} ms; the server adds median {statistics.median(added) * 100:+.1f} % "
      f"(rounds: {', '.join(f'{local:.3f} / {http:.3f} ms' for local, http in zip(inproc_ms, http_ms))})")
for name in ("GetDoc", "TestPerform"):
    ratios = [many / one for one, many in zip(rate[(name, 1)], rate[(name, 16)])]
    print(f"{name} at 16 clients / at 1 client: median {statistics.median(ratios):.2f} x "
          f"(rounds: {', '.join(f'{r:.2f}' for r in ratios)})")
getdoc_requests = sum(r["requests"] for r in runs[("GetDoc", 1)] + runs[("GetDoc", 4)] + runs[("GetDoc", 16)])
print(f"event rows: {$events_after - $events_before} new for {getdoc_requests} GetDoc requests")
print("integrity_check: $integrity; file MD5 $file_hash, stored hash $expected_hash")
print("server RSS: $rss_start KiB after warm-up, $rss_busy KiB after the GetDoc runs, $rss_end KiB at the end")
PY
