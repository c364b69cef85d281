#!/usr/bin/env bash
# Peak memory of sorrel-host serve answering many GetDocs of one large document at once: the
# pages that open the same large drawing together. Each client asks for the document into a
# folder of its own, so that every request reads, expands, hashes and writes it whole. The
# server's peak RSS (VmHWM) is read after the requests, against its RSS after a warm-up
# request of a small document; every file written is compared with the content.
#
#   bench/large_getdoc_serve.sh BUILD_DIR [SIZE_MIB] [CLIENTS] [THRESHOLD]
# SIZE_MIB 200 and CLIENTS 16 by default; THRESHOLD, when given, is the server's large-value
# threshold in bytes (above the document: the whole-buffer path, whose peak follows the
# document times the clients: mind the machine's memory). Needs curl, python3 and sqlite3.
set -euo pipefail
build=$(cd "${1:?usage: large_getdoc_serve.sh BUILD_DIR [SIZE_MIB] [CLIENTS] [THRESHOLD]}" && pwd)
mib=${2:-200}
clients=${3:-16}
threshold=${4:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/large-getdoc-serve.XXXXXX")
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
host=$build/sorrel-host
document=20150201000000001

"$host" demo-db "$work/demo.db" >/dev/null
# Half text-like lines, half random bytes, as bench/large_document_bench.sh.
python3 - "$work/demo.db" "$mib" "$work/content" <<'PY'
import hashlib, random, sqlite3, sys, zlib
path, mib, content_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
r = random.Random(7)
words = "Dokument Freigabe approval version the of and quality manual procedure 2015".split()
half = (mib << 20) // 2
text = bytearray()
while len(text) < half:
    text += (" ".join(r.choice(words) for _ in range(r.randint(4, 14))) + ".\r\n").encode()
data = bytes(text) + r.randbytes((mib << 20) - len(text))
open(content_path, "wb").write(data)
stored = zlib.compress(data, 6)
with sqlite3.connect(path) as db:
    db.execute("update DocumentPublished set DocumentBinary=?, SizeOrg=?, SizeComp=?, Hash=? "
               "where DocumentID='20150201000000001'",
               (stored, len(data), len(stored), hashlib.md5(data).hexdigest().upper()))
PY
expected=$(md5sum "$work/content" | cut -d' ' -f1)
rm "$work/content"

if [[ -n $threshold ]]; then export SORREL_LARGE_VALUE_THRESHOLD=$threshold; fi
"$host" serve --port 0 --threads 32 --time-limit-ms 900000 --database "$work/demo.db" \
  --root "$work" --access-log "$work/access.log" > "$work/serve.out" &
server=$!
for _ in $(seq 100); do grep -q "serving on" "$work/serve.out" && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\)\/.*/\1/p' "$work/serve.out")
status() { awk -v key="$1" '$1 == key ":" {print $2}' "/proc/$server/status"; }

getdoc() {  # DOCUMENT FOLDER: one GetDoc page request
  mkdir -p "$2"
  curl -s -o "$2.answer" -X POST "http://127.0.0.1:$port/invoke" --data-binary @- <<JSON
{"progid":"Sorrel.WebUtls","steps":[{"put":"ConStr","value":"Data Source=$work/demo.db"},
 {"put":"userid","value":"20150101000000001"},{"put":"DocumentID","value":"$1"},
 {"call":"GetDoc","args":["$2/",""]}]}
JSON
}
getdoc 20150201000000002 "$work/warm"  # a small demo document: every part of the path in use once
rss_warm=$(status VmRSS)
start=$(date +%s.%N)
for i in $(seq "$clients"); do getdoc "$document" "$work/client$i" & done
wait $(jobs -p | grep -v "^$server\$") 2>/dev/null || true
end=$(date +%s.%N)
peak=$(status VmHWM)
kill -TERM "$server"
wait "$server" || true

good=0
for i in $(seq "$clients"); do
  file=$(ls "$work/client$i"/* 2>/dev/null | head -1)
  [[ -n $file && $(md5sum "$file" | cut -d' ' -f1) == "$expected" ]] && good=$((good + 1))
done
echo "GetDoc of a $mib MiB document by $clients clients at once through serve" \
  "(threshold ${threshold:-default}): $good of $clients files right;" \
  "wall $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"
echo "server RSS after warm-up $((rss_warm / 1024)) MiB; peak $((peak / 1024)) MiB" \
  "($(((peak - rss_warm) / 1024)) MiB above)"
