#!/usr/bin/env bash
# The browser test: a fresh demo database, `sorrel-host serve` with the demo site on a free
# port of 127.0.0.1, the site driven in headless Chromium, then SIGTERM and a clean exit.
# Screenshots go to BUILD_DIR/browser/.
#   tests/browser/run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(cd "${1:-build}" && pwd)"
work="$build/browser"
rm -rf "$work/demo" "$work/access.log" && mkdir -p "$work/demo/docs" "$work/demo/log"

# playwright-core only (no browser download): Debian's chromium drives the pages.
cp tests/browser/package.json tests/browser/package-lock.json tests/browser/site_test.mjs "$work/"
(cd "$work" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

"$build/sorrel-host" demo-db "$work/demo/demo.db" >/dev/null
"$build/sorrel-host" --log-dir "$work/demo/log" serve --port 0 --database "$work/demo/demo.db" \
  --root "$work/demo" --static site --files "$work/demo/docs" --site-user 20150101000000001 \
  --access-log "$work/access.log" > "$work/serve.out" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q "serving on" "$work/serve.out" 2>/dev/null && break
  sleep 0.1
done
url="$(sed -n 's/^sorrel-host: serving on //p' "$work/serve.out")"
[ -n "$url" ] || { echo "the server did not start"; cat "$work/serve.out"; exit 1; }

node "$work/site_test.mjs" "$url" "$work"

kill -TERM "$server"
wait "$server"
trap - EXIT
echo "server stopped cleanly on SIGTERM; $(wc -l < "$work/access.log") requests in $work/access.log"
