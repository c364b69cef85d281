#!/usr/bin/env bash
# The demo: set-up, build, a fresh demo database in demo/demo.db (with its language file
# demo/ger.lng), and real requests to both objects through `sorrel-host invoke`.
# Debug logs go to demo/log/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
host=build/sorrel-host

rm -rf demo
mkdir -p demo/log demo/docs
"$host" --log-dir demo/log demo-db demo/demo.db
root="$(pwd)/demo"
constr="Data Source=$root/demo.db"

run() {
  echo
  echo "request:  $1"
  set +e
  echo "$1" | "$host" --log-dir demo/log invoke
  echo "exit code: $?"
  set -e
}

echo
echo "== WebUtls: properties, Info, the identifier check"
run '{"progid":"Sorrel.WebUtls","steps":[
  {"put":"ConStr","value":"'"$constr"'"},
  {"put":"userid","value":"20150101000000001"},
  {"put":"DocumentID","value":"20150201000000001"},
  {"put":"ip","value":"127.0.0.1"},
  {"get":"ConStr"},
  {"get":"ErrMsg"},
  {"call":"Info","args":[1]},
  {"call":315,"args":["2"]}]}'

echo
echo "== WebUtls: language texts and the string cipher"
# The first result of a request, for handing one answer on to the next request.
first_value() {
  "$host" --log-dir demo/log invoke | python3 -c 'import json,sys; print(json.load(sys.stdin)["results"][0]["value"])'
}
secret="$(echo '{"progid":"Sorrel.WebUtls","steps":[{"call":"EnryptString","args":["Grüße aus '"$root"'"]}]}' | first_value)"
run '{"progid":"Sorrel.WebUtls","steps":[
  {"put":"rhLngFile","value":"'"$root"'/ger.lng"},
  {"get":"rhLngFile"},
  {"call":"Lng","args":["Lists","Approver1","Approver 1"]},
  {"call":"DecryptString","args":["'"$secret"'"]}]}'

echo
echo "== dm: the next question of Anna's test run, her ticks, and the result so far"
dm_page='{"put":"ConStr","value":"'"$constr"'"},{"put":"IP","value":"127.0.0.1"},
  {"put":"UserID","value":"20150101000000001"},{"put":"DocumentID","value":"20150201000000001"},
  {"put":"TestID17","value":"20150301000000001"},{"put":"TestID","value":0}'
run '{"progid":"UlxQuizbox.dm","steps":['"$dm_page"',
  {"call":"TestPerform","args":["","","","",0]},
  {"get":"QuestionCurrent"},{"get":"TestQuota"},{"get":"SumKorrekt"},{"get":"SumFragen"}]}'

# Errors: a member that fails at the boundary, and a request naming a member that does not exist.
echo
echo "== errors"
run '{"progid":"Sorrel.WebUtls","steps":[{"call":"Info","args":["one"]}]}'
run '{"progid":"sorrel.webutls","steps":[{"get":"NoSuchMember"}]}'
