#!/usr/bin/env bash
# sorrel-host serve under load on 127.0.0.1, bounded in time: GetDoc of a 100 KiB document
# at 1, 4 and 16 clients, and at 16 clients with 256 idle connections held open beside them
# (bench/idle_connections.py, from 8 addresses, each reopened as soon as the server closes
# it); TestPerform at 1, 4 and 16 clients, GET /health alone; then the checks: no error
# answer, one event row per GetDoc (none lost, none doubled), PRAGMA integrity_check, the
# written file's MD5 equal to the stored hash, RSS of the server at start and end. Against
# the same GetDoc request run in-process (bench/getdoc-inprocess, no HTTP) in the same run,
# and, when PEER_BUILD_DIR is given, against the sorrel-host built there (another version),
# each run of one alternating with the same run of the other, on a database of its own.
#
#   bench/serve_load.sh BUILD_DIR [SECONDS] [PEER_BUILD_DIR]
#       SECONDS: default 20 for each run, split over 4 rounds; the whole run ~4 min, ~8 with
#       a peer. BUILD_DIR built with -DSORREL_BUILD_BENCH=ON (the peer needs only sorrel-host).
set -euo pipefail
build=$(cd "${1:?usage: serve_load.sh BUILD_DIR [SECONDS] [PEER_BUILD_DIR]}" && pwd)
seconds=${2:-20}
peer_build=${3:+$(cd "$3" && pwd)}
work=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
host=$build/sorrel-host
load=$build/bench/serve-load
inprocess=$build/bench/getdoc-inprocess
idle_holder=$(dirname "$0")/idle_connections.py
idle_count=256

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
# Each server has a database and a document folder of its own: "this" is BUILD_DIR's,
# "peer" PEER_BUILD_DIR's.
names=(this)
[ -n "$peer_build" ] && { names+=(peer); cp "$work/demo.db" "$work/demo-peer.db"; }
db_of() { [ "$1" = this ] && echo "$work/demo.db" || echo "$work/demo-$1.db"; }
# The same GetDoc for the server and in-process; only the IP differs, so that the event rows
# of each can be counted apart.
getdoc_request() {  # DATABASE IP DOCS
  cat <<JSON
{"progid":"Sorrel.WebUtls","steps":[{"put":"ConStr","value":"Data Source=$1"},
 {"put":"userid","value":"20150101000000001"},{"put":"ip","value":"$2"},
 {"put":"DocumentID","value":"20150201000000001"},{"call":"GetDoc","args":["$3",""]}]}
JSON
}
getdoc_request "$work/demo.db" 127.0.0.2 "$work/docs/" > "$work/getdoc-inprocess.json"
for name in "${names[@]}"; do
  mkdir -p "$work/docs-$name"
  getdoc_request "$(db_of "$name")" 127.0.0.1 "$work/docs-$name/" > "$work/getdoc-$name.json"
  cat > "$work/testperform-$name.json" <<JSON
{"progid":"UlxQuizbox.dm","steps":[{"put":"ConStr","value":"Data Source=$(db_of "$name")"},{"put":"IP","value":"127.0.0.1"},
 {"put":"UserID","value":"20150101000000001"},{"put":"DocumentID","value":"20150201000000001"},
 {"put":"TestID17","value":"20150301000000001"},{"put":"TestID","value":0},
 {"call":"TestPerform","args":["","","","",0]}]}
JSON
done
events() { sqlite3 "$(db_of "$1")" "select count(*) from DocumentEvents where EventType = 7 and Host = '$2'"; }

# This build runs with its defaults (workers: one per core). The peer is taken to be a
# server with a thread per connection, run as this script ran it before: 32 threads.
declare -A port pid
start_server() {  # NAME BINARY FLAGS...
  local name=$1 binary=$2
  shift 2
  "$binary" serve --port 0 --database "$(db_of "$name")" --root "$work" "$@" \
    --access-log "$work/access-$name.log" > "$work/serve-$name.out" &
  pid[$name]=$!
  servers+=("${pid[$name]}")
  for _ in $(seq 100); do grep -q "serving on" "$work/serve-$name.out" && break; sleep 0.1; done
  port[$name]=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\)\/.*/\1/p' "$work/serve-$name.out")
}
start_server this "$host"
[ -n "$peer_build" ] && start_server peer "$peer_build/sorrel-host" --threads 32
rss() { awk '/VmRSS/ {print $2}' "/proc/${pid[this]}/status"; }

declare -A events_before
for name in "${names[@]}"; do
  "$load" "${port[$name]}" "$work/getdoc-$name.json" 1 2 >/dev/null   # warm-up: the file is written once
  events_before[$name]=$(events "$name" 127.0.0.1)
done
rss_start=$(rss)

# Each request's runs alternate in rounds (1, 4, 16 clients, then again), SECONDS split
# among them: this machine's speed drifts by tens of percent over minutes, and a ratio of two
# rates is only worth something when both were measured side by side. GetDoc's rounds begin
# with the in-process run, on the database as the server's runs leave it (every GetDoc adds
# an event row, and a larger table makes every insert a little slower). Each run's latencies
# go to a file of their own for the percentiles of all rounds.
rounds=4
per_run=$(( (seconds + rounds - 1) / rounds ))
run() {  # SERVER NAME BODY CLIENTS [GET_PATH]
  local line
  line=$(SERVE_LOAD_LATENCIES="$work/latencies-$1-$2-$4" "$load" "${port[$1]}" "$3" "$4" "$per_run" ${5:-})
  echo "$1 $2 $line" >> "$work/results.txt"
}
# The working clients' run with idle connections held open beside it for its whole time.
run_beside_idle() {  # SERVER
  python3 "$idle_holder" "${port[$1]}" "$idle_count" $((per_run + 2)) >> "$work/idle-$1.txt" &
  local holder=$!
  sleep 1
  run "$1" GetDoc+idle "$work/getdoc-$1.json" 16
  wait "$holder"
}
for round in $(seq $rounds); do
  SORREL_BENCH_REQUEST="$work/getdoc-inprocess.json" SORREL_BENCH_DATABASE="$work/demo.db" \
    "$inprocess" --benchmark_min_time="$per_run" --benchmark_format=json > "$work/inprocess-$round.json" 2>/dev/null
  for clients in 1 4 16; do
    for name in "${names[@]}"; do run "$name" GetDoc "$work/getdoc-$name.json" "$clients"; done
  done
  for name in "${names[@]}"; do run_beside_idle "$name"; done
done
rss_busy=$(rss)  # every pool thread and its allocator arena has been in use by now
declare -A events_after
for name in "${names[@]}"; do events_after[$name]=$(events "$name" 127.0.0.1); done
inprocess_events=$(events this 127.0.0.2)
for _ in $(seq $rounds); do
  for clients in 1 4 16; do
    for name in "${names[@]}"; do run "$name" TestPerform "$work/testperform-$name.json" "$clients"; done
  done
done
for _ in $(seq $rounds); do
  for clients in 1 16; do
    for name in "${names[@]}"; do run "$name" health /dev/null "$clients" /health; done
  done
done
rss_end=$(rss)
for name in "${names[@]}"; do
  kill -TERM "${pid[$name]}"
  wait "${pid[$name]}"
done
servers=()

checks=""
for name in "${names[@]}"; do
  checks+="$name: integrity_check $(sqlite3 "$(db_of "$name")" "PRAGMA integrity_check"); "
  checks+="file MD5 $(md5sum "$work"/docs-$name/*20150201000000001* | cut -d' ' -f1 | tr a-f A-F), "
  checks+="stored hash $expected_hash; event rows: $((events_after[$name] - events_before[$name])) new\n"
done

python3 - "$work" "$rounds" "${names[*]}" <<PY
import collections, json, statistics, sys
work, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3].split()
runs = collections.defaultdict(list)  # (server, request, clients) -> the rounds' results, in order
for line in open(f"{work}/results.txt"):
    server, name, data = line.split(None, 2)
    result = json.loads(data)
    runs[(server, name, result["clients"])].append(result)
inproc = [json.load(open(f"{work}/inprocess-{r}.json"))["benchmarks"][0] for r in range(1, rounds + 1)]
# The in-process requests must do what the server's do, the view event included (the
# benchmark runs some more requests than it reports, to find its count).
if $inprocess_events < sum(b["iterations"] for b in inproc):
    sys.exit(f"in-process GetDoc wrote {$inprocess_events} events: it did not do the whole work")

def percentile(values, p):
    return values[min(len(values) - 1, int(p * len(values)))]

print(f"{'server':6s} {'request':12s} {'clients':>7s} {'requests':>9s} {'errors':>6s} {'req/s':>9s} {'p50 ms':>8s} {'p99 ms':>8s}")
rate, p99 = {}, {}
for (server, name, clients), results in runs.items():
    requests = sum(r["requests"] for r in results)
    seconds = sum(r["requests"] / r["rps"] for r in results if r["rps"] > 0)
    latencies = sorted(float(v) for v in open(f"{work}/latencies-{server}-{name}-{clients}"))
    rate[(server, name, clients)] = [r["rps"] for r in results]
    p99[(server, name, clients)] = percentile(latencies, 0.99) if latencies else float("inf")
    print(f"{server:6s} {name:12s} {clients:7d} {requests:9d} {sum(r['errors'] for r in results):6d} "
          f"{requests / seconds if seconds else 0:9.1f} {percentile(latencies, 0.5) if latencies else 0:8.3f} "
          f"{p99[(server, name, clients)]:8.3f}")
# The mean time of one request at 1 client, against the in-process mean of the same round.
inproc_ms = [b["real_time"] for b in inproc]
http_ms = [1000.0 / r for r in rate[("this", "GetDoc", 1)]]
added = [http / local - 1 for http, local in zip(http_ms, inproc_ms)]
print(f"GetDoc mean: in-process {statistics.median(inproc_ms):.3f} ms, over HTTP at 1 client "
      f"{statistics.median(http_ms):.3f} ms; the server adds median {statistics.median(added) * 100:+.1f} % "
      f"(rounds: {', '.join(f'{local:.3f} / {http:.3f} ms' for local, http in zip(inproc_ms, http_ms))})")
for server in names:
    for name in ("GetDoc", "TestPerform"):
        ratios = [many / one for one, many in zip(rate[(server, name, 1)], rate[(server, name, 16)])]
        print(f"{server}: {name} at 16 clients / at 1 client: median {statistics.median(ratios):.2f} x "
              f"(rounds: {', '.join(f'{r:.2f}' for r in ratios)})")
    print(f"{server}: GetDoc p99 at 16 clients with {$idle_count} idle connections beside / without: "
          f"{p99[(server, 'GetDoc+idle', 16)] / p99[(server, 'GetDoc', 16)]:.2f} x; idle holder: "
          + " ".join(line.strip() for line in open(f"{work}/idle-{server}.txt")))
if "peer" in names:
    for name in ("GetDoc", "TestPerform", "health"):
        for clients in (1, 4, 16):
            if (("this", name, clients)) not in rate:
                continue
            ratios = [a / b for a, b in zip(rate[("this", name, clients)], rate[("peer", name, clients)])]
            print(f"{name} at {clients} clients, req/s this / peer: median {statistics.median(ratios):.2f} x "
                  f"(rounds: {', '.join(f'{r:.2f}' for r in ratios)})")
for server in names:
    getdoc_requests = sum(r["requests"] for c in (1, 4, 16) for r in runs[(server, "GetDoc", c)])
    getdoc_requests += sum(r["requests"] for r in runs[(server, "GetDoc+idle", 16)])
    print(f"{server}: {getdoc_requests} GetDoc requests answered")
print("""$(printf "$checks")""")
print("server RSS (this): $rss_start KiB after warm-up, $rss_busy KiB after the GetDoc runs, $rss_end KiB at the end")
PY
