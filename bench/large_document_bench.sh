#!/usr/bin/env bash
# Peak memory of the document members on a large document (200 MiB by default), in pieces (as
# a document of this size goes) and on the whole-buffer path of small documents (the
# large-value threshold raised above the document), in the same run. In pieces, the peak is to
# stay the same for every size (goal: at most 64 MiB above a request's baseline); whole, it
# follows the document (the file and its compressed form in memory at once). Each mode also
# shows each request's wall time.
#
# Runs sorrel-host invoke (one process per page request) under /usr/bin/time -v on a demo
# database: ULXUploadDraft (import + check-in of the file), GetDoc (the same content,
# published), checkout, and checkin of an edited copy (backup of the old draft + store).
# Reports each run's "Maximum resident set size", the baseline of a request that touches
# nothing, and the bound. A measurement, not a test: nothing passes or fails.
#
# Usage: bench/large_document_bench.sh BUILD_DIR [WORK_DIR] [SIZE_MIB] [MODES]
# MODES: "pieces whole" by default; "pieces" alone skips the whole-buffer runs.
# Needs /usr/bin/time, sqlite3 and python3.
set -euo pipefail
build=${1:?usage: large_document_bench.sh BUILD_DIR [WORK_DIR] [SIZE_MIB]}
work=${2:-$(mktemp -d)}
mib=${3:-200}
modes=${4:-pieces whole}
host=$(find "$build" -name sorrel-host -type f -perm -u+x | head -1)
[[ -x $host ]] || { echo "sorrel-host not found under $build" >&2; exit 1; }
mkdir -p "$work/docs" "$work/logs"
db=$work/bench.db
rm -f "$db"
"$host" demo-db "$db" > /dev/null
con="Data Source=$db;Workstation ID=bench"
anna=20150101000000001

# Half text-like words (compresses to about a third), half random bytes (does not compress).
corpus=$work/Large_manual.txt
python3 - "$corpus" "$mib" <<'PY'
import random, sys
path, mib = sys.argv[1], int(sys.argv[2])
half = (mib << 20) // 2
words = ("Dokument Freigabe approval version the of and Prüfung Abteilung quality "
         "manual procedure 2015 contract invoice customer order section chapter").split()
r = random.Random(7)
with open(path, "wb") as f:
    written = 0
    while written < half:
        line = (" ".join(r.choice(words) for _ in range(r.randint(4, 14))) + ".\r\n").encode()
        f.write(line); written += len(line)
    while written < mib << 20:  # in pieces: one call makes at most 256 MiB
        piece = r.randbytes(min((mib << 20) - written, 1 << 24)); f.write(piece); written += len(piece)
PY

peak_kib() {  # runs one request file, prints the peak RSS in KiB
  /usr/bin/time -v "$host" --log-dir "$work/logs" invoke < "$1" > "$work/answer.json" 2> "$work/time.txt"
  grep "Maximum resident set size" "$work/time.txt" | awk '{print $NF}'
  grep "Elapsed (wall clock)" "$work/time.txt" | awk '{print $NF}' > "$work/wall-$(basename "$1" .json).txt"
}
request() {  # writes a request of the given steps (JSON text) to a file
  printf '{"progid":"Sorrel.WebUtls","steps":[{"put":"ConStr","value":"%s"},{"put":"userid","value":"%s"},%s]}' \
    "$con" "$anna" "$2" > "$1"
}

measure() {  # the requests of one mode on a fresh database; prints the table
mode=$1
rm -rf "$db" "$db"-* "$work"/docs/*
"$host" demo-db "$db" > /dev/null
request "$work/nothing.json" '{"get":"ErrMsg"}'
baseline=$(peak_kib "$work/nothing.json")

cp "$corpus" "$work/upload.txt"
request "$work/upload.json" "{\"call\":\"ULXUploadDraft\",\"args\":[\"$con\",\"$work/upload.txt\",\"$anna\",\"\",\"\",\"\",\"Large manual\"]}"
upload=$(peak_kib "$work/upload.json")
id=$(sqlite3 "$db" "select DocumentID from Documents where Description = 'Large manual'")
file_bytes=$(stat -c %s "$corpus")
stored_bytes=$(sqlite3 "$db" "select SizeComp from DocumentDrafts where DocumentID = '$id'")
# Publish it (outside these objects): the draft's content becomes the published content.
sqlite3 "$db" "insert into DocumentPublished (DocumentID, Extension, VersNr, DocumentBinary, SizeOrg, SizeComp, Hash)
  select DocumentID, Extension, 1, DocumentBinary, SizeOrg, SizeComp, Hash from DocumentDrafts where DocumentID = '$id'"

request "$work/getdoc.json" "{\"put\":\"DocumentID\",\"value\":\"$id\"},{\"call\":\"GetDoc\",\"args\":[\"$work/docs/\",\"\"]}"
getdoc=$(peak_kib "$work/getdoc.json")
cmp -s "$corpus" "$work/docs/Large_manual ($id).txt" || echo "GetDoc wrote different bytes" >&2
cp "$work/getdoc.json" "$work/getdoc_current.json"
getdoc_current=$(peak_kib "$work/getdoc_current.json")  # the file is current: nothing is read

request "$work/checkout.json" "{\"call\":\"checkout\",\"args\":[\"$con\",\"$work/docs/\",\"$id\",\"\",\"$anna\",\"\",\"\",\"\"]}"
checkout=$(peak_kib "$work/checkout.json")
edited="$work/docs/Large_manual[$id].txt"
printf 'edited\r\n' >> "$edited"
request "$work/checkin.json" "{\"call\":\"checkin\",\"args\":[\"$con\",\"$id\",\"$edited\",\"$anna\",\"\",\"\",\"\",\"\"]}"
checkin=$(peak_kib "$work/checkin.json")
[[ $(sqlite3 "$db" "select SizeOrg from DocumentDrafts where DocumentID = '$id'") == $((file_bytes + 8)) ]] ||
  echo "checkin did not store the edited file" >&2

mib_of() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
bound=$(( (file_bytes + stored_bytes) / 1024 ))
echo "file $(mib_of $((file_bytes / 1024))) MiB, stored (compressed) $(mib_of $((stored_bytes / 1024))) MiB"
echo "bound (file + compressed form): $(mib_of $bound) MiB; baseline of a request: $(mib_of "$baseline") MiB"
printf '%-28s %8s %16s %14s %10s\n' "request" "peak MiB" "above baseline" "peak / bound" "wall"
for name in upload getdoc getdoc_current checkout checkin; do
  kib=${!name}
  printf '%-28s %8s %16s %14s %10s\n' "$name" "$(mib_of "$kib")" "$(mib_of $((kib - baseline)))" \
    "$(awk -v k="$kib" -v b="$bound" 'BEGIN { printf "%.2f", k / b }')" "$(cat "$work/wall-$name.txt" 2>/dev/null)"
done
}

for mode in $modes; do
  if [[ $mode == whole ]]; then export SORREL_LARGE_VALUE_THRESHOLD=4294967295; else unset SORREL_LARGE_VALUE_THRESHOLD; fi
  echo "== $mode"
  measure "$mode"
done
