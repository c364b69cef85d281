#!/usr/bin/env bash
# The long-running host loop on Linux: one `sorrel-host serve` answering CYCLES cycles of
# bench/long_run_serve.py (GetDoc, check-out and check-in, an error raised by a member,
# TestPerform) on one database, its RSS and open descriptors after the warm-up, at every tenth
# and at the end; then SIGTERM, and the leaks found in the objects' code when it exits.
#
#   scripts/long-run-linux.sh CYCLES [embedded|postgres] [asan|valgrind|plain]
# asan (the default): build-asan/sorrel-host (AddressSanitizer with LeakSanitizer; its
#   quarantine holds freed memory, so RSS grows until the quarantine is full);
# valgrind: build/sorrel-host under valgrind's memcheck (slow: a few cycles per second);
# plain: build/sorrel-host as it is, for the RSS without a tool's own memory.
# Builds what is missing. Exits non-zero when a cycle answers wrongly, the descriptors grow,
# or a leak is reported.
set -euo pipefail
cd "$(dirname "$0")/.."
cycles=${1:?usage: $0 CYCLES [embedded|postgres] [asan|valgrind|plain]}
backend=${2:-embedded}
tool=${3:-asan}
case "$tool" in
  asan) [ -x build-asan/sorrel-host ] || scripts/build-asan.sh; host=$PWD/build-asan/sorrel-host ;;
  valgrind|plain) [ -x build/sorrel-host ] || scripts/build.sh; host=$PWD/build/sorrel-host ;;
  *) echo "tool: asan, valgrind or plain" >&2; exit 2 ;;
esac
[ "$tool" = valgrind ] && scripts/install-packages.sh valgrind
folder=$(dirname "$host")/long-run-$backend-$tool
rm -rf "$folder"
mkdir -p "$folder/docs"
server=
finish() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  bench/long_run_database.sh stop "$folder" || true
}
trap finish EXIT

constr=$(bench/long_run_database.sh start "$backend" "$host" "$folder")
database=$constr
[ "$constr" = embedded ] && { database=$folder/demo.db; constr="Data Source=$database"; }
launch=("$host")
[ "$tool" = valgrind ] && launch=(valgrind --leak-check=full --show-leak-kinds=definite,indirect
  --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --log-file="$folder/valgrind.log"
  "$host")
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=log_path="$folder/leaks"
"${launch[@]}" serve --listen 127.0.0.1 --port 0 --database "$database" --root "$folder" \
  --files "$folder/docs" --access-log /dev/null --time-limit-ms 120000 \
  >"$folder/serve.out" 2>"$folder/serve.err" &
server=$!
for _ in $(seq 600); do
  grep -q 'serving on' "$folder/serve.out" && break
  kill -0 "$server" 2>/dev/null || { cat "$folder/serve.err" >&2; exit 1; }
  sleep 0.1
done
port=$(sed -n 's|.*serving on http://[^:]*:\([0-9]*\)/.*|\1|p' "$folder/serve.out")
echo "== $backend, $tool: $cycles cycles against serve (pid $server, port $port)"
echo "   machine load before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
python3 bench/long_run_serve.py "$port" "$server" "$constr" "$folder/docs/" "$cycles" || status=$?
echo "   machine load after: $(cut -d' ' -f1-3 /proc/loadavg)"

kill -TERM "$server"
server_status=0
wait "$server" || server_status=$?
server=
echo "serve exited with $server_status"
if [ "$tool" = valgrind ]; then
  sed -n '/HEAP SUMMARY/,$p' "$folder/valgrind.log"
elif [ "$tool" = asan ]; then
  if ls "$folder"/leaks.* >/dev/null 2>&1; then
    grep -h 'SUMMARY\|ERROR' "$folder"/leaks.* || true
    echo "the reports: $folder/leaks.*"
    server_status=1
  else
    echo "LeakSanitizer: no leaks"
  fi
fi
[ "$status" -eq 0 ] && [ "$server_status" -eq 0 ] || { echo "long-run-linux: failed" >&2; exit 1; }
echo "long-run-linux: all passed"
