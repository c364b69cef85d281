#!/usr/bin/env bash
# The browser test: a fresh demo database, `sorrel-host serve --identity browser` on a free
# port of 127.0.0.1 behind the demo's front server (nginx with basic authentication,
# scripts/front-server.sh), the site driven in headless Chromium as three demo users, then
# SIGTERM to both and a clean exit. Screenshots go to BUILD_DIR/browser/.
#   tests/browser/run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(cd "${1:-build}" && pwd)"
work="$build/browser"
rm -rf "$work/demo" "$work/front" "$work/access.log" && mkdir -p "$work/demo/docs" "$work/demo/log" "$work/demo/uploads"
scripts/install-packages.sh nginx openssl curl

# playwright-core only (no browser download): Debian's chromium drives the pages.
cp tests/browser/package.json tests/browser/package-lock.json tests/browser/site_test.mjs "$work/"
(cd "$work" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

"$build/sorrel-host" demo-db "$work/demo/demo.db" >/dev/null
"$build/sorrel-host" --log-dir "$work/demo/log" serve --listen 127.0.0.1 --port 0 \
  --identity browser --trusted-proxy 127.0.0.1 --database "$work/demo/demo.db" \
  --root "$work/demo" --static site --files "$work/demo/docs" \
  --upload-folder "$work/demo/uploads" --access-log "$work/access.log" > "$work/serve.out" &
server=$!
front=""
trap 'kill $front "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q "serving on" "$work/serve.out" 2>/dev/null && break
  sleep 0.1
done
backend="$(sed -n 's/^sorrel-host: serving on http:\/\/[^:]*:\([0-9]*\)\/$/\1/p' "$work/serve.out")"
[ -n "$backend" ] || { echo "the server did not start"; cat "$work/serve.out"; exit 1; }

# A free port for the front server.
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
scripts/front-server.sh "$work/front" "127.0.0.1:$port" "$backend" > "$work/front.out" 2>&1 &
front=$!
for _ in $(seq 100); do
  [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/")" = 401 ] && break
  sleep 0.1
done

node "$work/site_test.mjs" "http://127.0.0.1:$port/" "$work" "$work/front/users.txt"

kill -TERM "$server" "$front"
wait "$server"
wait "$front" || true
trap - EXIT
grep -q " ben POST /invoke Sorrel.WebUtls .*call:docApprove 200 " "$work/access.log" ||
  { echo "the access log does not name ben's approval"; exit 1; }
echo "server stopped cleanly on SIGTERM; $(wc -l < "$work/access.log") requests in $work/access.log"
