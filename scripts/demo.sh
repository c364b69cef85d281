#!/usr/bin/env bash
# The demo: set-up, build, a fresh demo database in demo/demo.db (with its language file
# demo/ger.lng), and real requests to both objects through `sorrel-host invoke`; then the
# demo site on http://127.0.0.1:8080/ (another port with SORREL_DEMO_PORT) until Ctrl-C:
# nginx logs the demo users in (their generated passwords are printed) and `sorrel-host
# serve` runs in browser mode behind it. Debug logs go to demo/log/.
#
#   scripts/demo.sh              on the embedded database (demo/demo.db)
#   scripts/demo.sh --postgres   on PostgreSQL: a throw-away cluster (tests/db/odbc/pg_cluster.sh)
#                                with the reference database made by `sorrel-host demo-db
#                                --odbc`; stopped and removed when the demo ends
set -euo pipefail
cd "$(dirname "$0")/.."
backend=embedded
[ "${1:-}" = "--postgres" ] && backend=postgres
scripts/setup.sh
scripts/build.sh
host=build/sorrel-host

rm -rf demo
mkdir -p demo/log demo/docs
root="$(pwd)/demo"
# The embedded demo database; on PostgreSQL only for its language file demo/ger.lng.
"$host" --log-dir demo/log demo-db demo/demo.db
if [ "$backend" = postgres ]; then
  info="$root/pg-cluster.txt"
  tests/db/odbc/pg_cluster.sh start "$info"
  trap 'tests/db/odbc/pg_cluster.sh stop "$info"' EXIT
  trap 'exit 130' INT TERM  # so that the cluster goes on Ctrl-C too
  pg_dir="$(sed -n 2p "$info")"
  constr="$(sed -n 1p "$info")"  # the cluster trusts its socket: no password
  "$host" --log-dir demo/log demo-db --odbc "$constr"
  database="postgresql:///sorreltest?host=$pg_dir&user=sorrel"
  query() { psql "$database" -AtX -F ' | ' -c "$1"; }
else
  constr="Data Source=$root/demo.db"
  database="$root/demo.db"
  query() { sqlite3 -separator ' | ' demo/demo.db "$1"; }
fi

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
echo "== WebUtls: the document \"Quality manual: v2\" into demo/docs/, its path deciphered"
web_page='{"put":"ConStr","value":"'"$constr"'"},{"put":"userid","value":"20150101000000001"},
  {"put":"ip","value":"127.0.0.1"},{"put":"DocumentID","value":"20150201000000003"}'
path_secret="$(echo '{"progid":"Sorrel.WebUtls","steps":['"$web_page"',
  {"call":"GetDoc","args":["'"$root"'/docs/",""]}]}' | "$host" --log-dir demo/log invoke |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["results"][-1]["value"])')"
echo "GetDoc answered: $path_secret"
run '{"progid":"Sorrel.WebUtls","steps":[{"call":"DecryptString","args":["'"$path_secret"'"]}]}'
ls -l demo/docs/

echo
echo "== WebUtls: check out the handbook, edit it, check it in, read the new draft"
run '{"progid":"Sorrel.WebUtls","steps":[
  {"call":"checkout","args":["'"$constr"'","'"$root"'/docs/","20150201000000001","",
   "20150101000000001","127.0.0.1","",""]}]}'
checked_out="$(ls demo/docs/*'[20150201000000001]'*)"
printf 'Quality handbook\r\n\r\nEdited in the demo.\r\n' > "$checked_out"
run '{"progid":"Sorrel.WebUtls","steps":[
  {"call":"checkin","args":["'"$constr"'","20150201000000001","'"$(pwd)/$checked_out"'",
   "20150101000000001","","127.0.0.1","Edited in the demo",""]}]}'
run '{"progid":"Sorrel.WebUtls","steps":['"${web_page/20150201000000003/20150201000000001}"',
  {"call":"GetDraft","args":["'"$root"'/docs/draft-",""]}]}'
echo "draft file:"; cat demo/docs/draft-Quality_handbook.txt; echo

echo
echo "== WebUtls: thumbnails of the plant photo into demo/docs/thumbs/: 400 high made from the"
echo "   content (view event \"webimage\"), 80 high from the stored thumbnail, then 400 again"
echo "   answered from the folder"
thumb() {
  echo '{"progid":"Sorrel.WebUtls","steps":[{"call":"GetThumbnail","args":["'"$constr"'",
    "'"$root"'/docs/","20150201000000008","'"$1"'","20150101000000001","127.0.0.1",""]}]}' |
    "$host" --log-dir demo/log invoke |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["results"][-1]["value"])'
}
for height in 400 "" 400; do
  secret="$(thumb "$height")"
  echo; echo "GetThumbnail with height \"$height\" answered: $secret"
  run '{"progid":"Sorrel.WebUtls","steps":[{"call":"DecryptString","args":["'"$secret"'"]}]}'
done
ls -l --time-style=+%T.%N demo/docs/thumbs/
query "select EventType, Hash, EventDescription from DocumentEvents where Hash = 'webimage'"

echo
echo "== dm: the next question of Anna's test run, her ticks, and the result so far"
dm_page='{"put":"ConStr","value":"'"$constr"'"},{"put":"IP","value":"127.0.0.1"},
  {"put":"UserID","value":"20150101000000001"},{"put":"DocumentID","value":"20150201000000001"},
  {"put":"TestID17","value":"20150301000000001"},{"put":"TestID","value":0}'
run '{"progid":"UlxQuizbox.dm","steps":['"$dm_page"',
  {"call":"TestPerform","args":["","","","",0]},
  {"get":"QuestionCurrent"},{"get":"TestQuota"},{"get":"SumKorrekt"},{"get":"SumFragen"}]}'

echo
echo "== WebUtls: the approval of the \"Hygiene plan\": Ben (approver 1), the extended approvers"
echo "   Frieda and Gustav, Dora (approver 2), Emil (approver 3); Hanna publishes"
plan=20150201000000006
cleaning=20150201000000007
approval_page() {  # user document
  echo '{"put":"ConStr","value":"'"$constr"'"},{"put":"rhLngFile","value":"'"$root"'/ger.lng"},
  {"put":"userid","value":"'"$1"'"},{"put":"ip","value":"127.0.0.1"},{"put":"DocumentID","value":"'"$2"'"}'
}
approval_step() {  # user document member: what the user may do, then the step with a mail
  run '{"progid":"Sorrel.WebUtls","steps":['"$(approval_page "$1" "$2")"',
  {"call":"GetActionApprove","args":[]},
  {"call":"'"$3"'","args":[1,0,0,"Bitte prüfen"]}]}'
}
# The document's status, its events and its mails, read from the database.
show_document() {
  echo "status: $(query "select Status from Documents where DocumentID = '$1'")"
  echo "events (type | contact | hash | next action):"
  query "select EventType, ContactID, Hash, NextAction from DocumentEvents where DocumentID = '$1' order by EventID"
  echo "mails (template | to | subject):"
  query "select TemplateID, MailTo, Subject from Mails where DocumentID = '$1' order by MailID"
}
run '{"progid":"Sorrel.WebUtls","steps":['"$(approval_page 20150101000000002 $plan)"',
  {"call":"getNextAction","args":[20,"","",""]}]}'
approval_step 20150101000000002 $plan docApprove
approval_step 20150101000000006 $plan docMultiApprove
approval_step 20150101000000007 $plan docMultiApprove
approval_step 20150101000000004 $plan docApprove2
approval_step 20150101000000005 $plan docApprove3
show_document $plan

echo
echo "== WebUtls: the function list of the hygiene plan for Ben (approver), Hanna (publisher)"
echo "   and a user who holds no function"
for user in 20150101000000002 20150101000000008 20150101000000099; do
  run '{"progid":"Sorrel.WebUtls","steps":['"$(approval_page $user $plan)"',
  {"call":"docFunctions","args":[]}]}'
done

echo
echo "== WebUtls: the \"Cleaning plan\" rejected at each step (the creator gets the mail, the"
echo "   status stays), and approved on after each rejection"
for step in "20150101000000002 docApprove" "20150101000000006 docMultiApprove" \
            "20150101000000007 docMultiApprove" "20150101000000004 docApprove2" \
            "20150101000000005 docApprove3" "20150101000000008"; do
  set -- $step
  run '{"progid":"Sorrel.WebUtls","steps":['"$(approval_page "$1" $cleaning)"',
  {"call":"docReject","args":[1,0,0,"Bitte überarbeiten"]}]}'
  if [ $# -eq 2 ]; then approval_step "$1" $cleaning "$2"; fi
done
show_document $cleaning

# Errors: a member that fails at the boundary, and a request naming a member that does not exist.
echo
echo "== errors"
run '{"progid":"Sorrel.WebUtls","steps":[{"call":"Info","args":["one"]}]}'
run '{"progid":"sorrel.webutls","steps":[{"get":"NoSuchMember"}]}'

# ---- The demo site in browser mode, behind a front server that logs people in -----------
# nginx (scripts/front-server.sh) does basic authentication with generated passwords and
# names the user to `sorrel-host serve --identity browser`, which listens on loopback only
# and believes the user header only from 127.0.0.1.
echo
echo "== serve: the demo site behind nginx with a login; Ctrl-C stops both"
scripts/install-packages.sh nginx openssl
mkdir -p demo/uploads
served_database="$([ "$backend" = postgres ] && echo "$constr" || echo demo/demo.db)"
"$host" --log-dir demo/log serve --listen 127.0.0.1 --port 0 --identity browser \
  --trusted-proxy 127.0.0.1 --database "$served_database" --root demo --static site \
  --files demo/docs --upload-folder demo/uploads --body-limit 20000000 \
  --access-log demo/log/access.log > demo/serve.out &
serve_pid=$!
front_pid=""
stop_demo() {
  kill $front_pid $serve_pid 2>/dev/null || true
  [ "$backend" = postgres ] && tests/db/odbc/pg_cluster.sh stop "$info"
  return 0
}
trap stop_demo EXIT
trap 'exit 130' INT TERM
for _ in $(seq 100); do grep -q "serving on" demo/serve.out 2>/dev/null && break; sleep 0.1; done
backend_port="$(sed -n 's/^sorrel-host: serving on http:\/\/[^:]*:\([0-9]*\)\/$/\1/p' demo/serve.out)"
[ -n "$backend_port" ] || { echo "serve did not start:"; cat demo/serve.out; exit 1; }
port="${SORREL_DEMO_PORT:-8080}"
scripts/front-server.sh demo/front "127.0.0.1:$port" "$backend_port" &
front_pid=$!
for _ in $(seq 100); do [ -s demo/front/nginx.pid ] && break; sleep 0.1; done
echo
echo "The demo site: http://127.0.0.1:$port/  (log in as one of these demo users)"
echo
echo "  user     password      role"
while read -r user password; do
  case "$user" in
    anna) role="creator and publisher of the demo documents" ;;
    ben) role="approver 1" ;;
    carla) role="central pre-approver (she pre-approved the plans)" ;;
    frieda|gustav) role="extended approver of the hygiene and cleaning plans" ;;
    dora) role="approver 2 of the plans" ;;
    emil) role="approver 3 of the plans" ;;
    hanna) role="publisher of the plans" ;;
    *) role="" ;;
  esac
  printf '  %-8s %-13s %s\n' "$user" "$password" "$role"
done < demo/front/users.txt
echo
echo "serve's access log: demo/log/access.log; Ctrl-C stops the demo"
wait -n "$serve_pid" "$front_pid"
