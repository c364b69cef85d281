#!/usr/bin/env bash
# sorrel-host's package on a throw-away bookworm root, used as an administrator uses it:
# the older build installed, the demo database made and the configuration edited, the
# upgrade, then `sorrel-host serve` started as its unit starts it (the unit's ExecStart,
# User, Group, UMask and NoNewPrivileges; no systemd runs in a chroot), checked from this
# machine over HTTP, stopped with SIGTERM; then removal and purge. Needs root.
#   tests/package/service_in_root.sh BASE_TGZ OLDER_DEB DEB
set -euo pipefail
base="$1" old_deb="$2" deb="$3"
root="$(mktemp -d /tmp/sorrel-root.XXXXXX)"
server=""
failures=0

# The server first (it holds /dev/shm), then the mounts; the root is deleted only when no
# mount is left in it, and never across into another file system.
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  local mount
  for mount in "$root/dev/shm" "$root/proc"; do
    if mountpoint -q "$mount"; then umount "$mount" || umount -l "$mount" || true; fi
  done
  if grep -q " $root/" /proc/mounts; then
    echo "left $root: still mounted" >&2
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
# Unattended, as an administrator's automation runs apt: an edited conffile is kept.
apt_in_root() {
  in_root env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o Dpkg::Use-Pty=0 \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "$@"
}
expect() {  # expect DESCRIPTION COMMAND...: one line "ok" or "FAIL" per check
  local what="$1"
  shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
mode_of() { in_root stat -c '%a %U:%G' "$1"; }

tar -C "$root" -xzf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/dev/shm"
mount -t proc proc "$root/proc"
mount -t tmpfs tmpfs "$root/dev/shm"
cp "$old_deb" "$root/tmp/older.deb"
cp "$deb" "$root/tmp/sorrel-host.deb"

echo "-- the older build, the demo database, an edited configuration"
apt_in_root update
apt_in_root install /tmp/older.deb >/dev/null
conf="$root/etc/sorrel/sorrel-host.conf"
port=$((20000 + RANDOM % 30000))
sed -i "s/^port = 8080$/port = $port/" "$conf"
in_root sorrel-host demo-db /var/lib/sorrel/sorrel.db >/dev/null
in_root sh -c 'chown sorrel:sorrel /var/lib/sorrel/sorrel.db* /var/lib/sorrel/ger.lng'

echo "-- the upgrade"
apt_in_root install /tmp/sorrel-host.deb >/dev/null
expect "the edited port is kept across the upgrade" grep -q "^port = $port$" "$conf"
expect "/var/lib/sorrel is 0750 sorrel:sorrel" test "$(mode_of /var/lib/sorrel)" = "750 sorrel:sorrel"
expect "/var/lib/sorrel/docs is 0750 sorrel:sorrel" test "$(mode_of /var/lib/sorrel/docs)" = "750 sorrel:sorrel"
expect "/var/log/sorrel is 2770 sorrel:sorrel" test "$(mode_of /var/log/sorrel)" = "2770 sorrel:sorrel"

echo "-- root's sorrel-host invoke writes the debug log first"
docs=/var/lib/sorrel/docs/
get_doc='{"progid":"Sorrel.WebUtls","steps":[
  {"put":"ConStr","value":"Data Source=/var/lib/sorrel/sorrel.db"},
  {"put":"userid","value":"20150101000000001"},{"put":"DocumentID","value":"20150201000000003"},
  {"call":"GetDoc","args":["'$docs'",""]}]}'
log=/var/log/sorrel/ulxdebug64.log
echo "$get_doc" | in_root sorrel-host invoke >/dev/null
expect "root's log file stays writable for the group sorrel" test "$(mode_of $log)" = "660 root:sorrel"
rm -f "$root$docs"*
lines_before=$(cat "$root$log" 2>/dev/null | wc -l)

echo "-- sorrel-host serve as the unit starts it"
unit="$root/lib/systemd/system/sorrel-host.service"
unit_value() { sed -n "s/^$1=//p" "$unit"; }
exec_start="$(unit_value ExecStart)"
expect "the unit sets UMask 0027" test "$(unit_value UMask)" = "0027"
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  setpriv --reuid="$(unit_value User)" --regid="$(unit_value Group)" --init-groups --no-new-privs \
  sh -c "umask $(unit_value UMask); exec $exec_start" > "$root/tmp/serve.out" 2>&1 &
server=$!
url="http://127.0.0.1:$port"
for _ in $(seq 100); do curl -sf "$url/health" >/dev/null 2>&1 && break; sleep 0.1; done
expect "health" test "$(curl -sf "$url/health")" = '{"status":"ok"}'

answer="$(curl -sf -X POST -H 'Content-Type: application/json' --data "$get_doc" "$url/invoke" || true)"
answered_without_error() { [ -n "$answer" ] && ! grep -q '"error"' <<<"$answer"; }
expect "GetDoc through /invoke answers without error" answered_without_error
written="$(ls "$root$docs")"
expect "GetDoc wrote the document into the document folder" test -n "$written"
expect "the document is the service's, private (0640 sorrel:sorrel)" \
  test "$(mode_of "$docs$written")" = "640 sorrel:sorrel"
curl -sf "$url/files/$(printf %s "$written" | sed 's/ /%20/g')" -o "$root/tmp/fetched" || true
expect "/files/ serves the written document" cmp -s "$root/tmp/fetched" "$root$docs$written"
expect "the service appended to root's debug log" test "$(wc -l < "$root$log")" -gt "$lines_before"
as_nobody() { in_root setpriv --reuid=nobody --regid=nogroup --clear-groups "$@" >/dev/null 2>&1; }
others_locked_out() { ! as_nobody cat /var/lib/sorrel/sorrel.db && ! as_nobody ls /var/lib/sorrel/docs && ! as_nobody cat "$log"; }
expect "another user reads neither database, documents nor logs" others_locked_out
expect "the site's build script is not served" test "$(curl -s -o /dev/null -w '%{http_code}' "$url/make-config.py")" = 404

# The document page fills its list from /config.js, which the server makes from its
# configuration; Chromium runs the page's scripts and prints the resulting document.
dom="$(chromium --headless --no-sandbox --disable-gpu --virtual-time-budget=5000 --dump-dom "$url/" 2>/dev/null || true)"
documents=$( (printf %s "$dom" | grep -o 'data-id="[0-9]*"' || true) | wc -l)
expect "the demo site's document list is filled ($documents documents)" test "$documents" -ge 2

kill -TERM "$server"
status=0
wait "$server" || status=$?
server=""
expect "SIGTERM: exit 0" test "$status" -eq 0

echo "-- removal and purge"
apt_in_root remove sorrel-host >/dev/null
expect "remove leaves the configuration files (state rc)" \
  test "$(in_root dpkg-query -W -f='${db:Status-Status}' sorrel-host)" = config-files
expect "remove keeps the edited configuration" grep -q "^port = $port$" "$conf"
purge_out="$(apt_in_root purge sorrel-host 2>&1)"
status="$(in_root dpkg-query -W -f='${db:Status-Status}' sorrel-host 2>/dev/null || true)"
purged() { ! grep -q 'Unable to locate' <<<"$purge_out" && { [ -z "$status" ] || [ "$status" = not-installed ]; }; }
expect "apt-get purge after remove finds the package and purges it" purged
expect "purge removes /etc/sorrel and /var/log/sorrel" test ! -e "$root/etc/sorrel" -a ! -e "$root/var/log/sorrel"
data_kept_and_said() { [ -f "$root/var/lib/sorrel/sorrel.db" ] && grep -q 'kept /var/lib/sorrel' <<<"$purge_out"; }
expect "purge keeps /var/lib/sorrel with the data, and says so" data_kept_and_said
expect "purge keeps the user that owns the kept data" test -n "$(in_root getent passwd sorrel)"

echo
if [ "$failures" -ne 0 ]; then echo "service in root: $failures checks failed"; cat "$root/tmp/serve.out"; exit 1; fi
echo "service in root: every check passed"
