#!/usr/bin/env bash
# The demo: set-up, build, a fresh demo database in demo/demo.db, and real requests to the
# WebUtls object through sorrel-host invoke. Debug logs go to demo/log/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
host=build/sorrel-host

mkdir -p demo/log
rm -f demo/demo.db
"$host" --log-dir demo/log demo-db demo/demo.db
db="$(pwd)/demo/demo.db"

run() {
  echo
  echo "request:  $1"
  set +e
  echo "$1" | "$host" --log-dir demo/log invoke
  echo "exit code: $?"
  set -e
}

run '{"progid":"Sorrel.WebUtls","steps":[
  {"put":"ConStr","value":"Data Source='"$db"'"},
  {"put":"userid","value":"20150101000000001"},
  {"put":"DocumentID","value":"20150201000000001"},
  {"put":"ip","value":"127.0.0.1"},
  {"get":"ConStr"},
  {"get":"ErrMsg"},
  {"call":"Info","args":[1]},
  {"call":315,"args":["2"]}]}'

# A member that fails at the boundary, and a request naming a member that does not exist.
run '{"progid":"Sorrel.WebUtls","steps":[{"call":"Info","args":["one"]}]}'
run '{"progid":"sorrel.webutls","steps":[{"get":"NoSuchMember"}]}'
