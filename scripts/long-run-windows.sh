#!/usr/bin/env bash
# The DLLs in a long-running host under wine: tests/windows/long_run_host.exe creates, calls
# and releases Sorrel.WebUtls and UlxQuizbox.dm objects by ProgID for CYCLES cycles (GetDoc,
# check-out and check-in, TestPerform, an error caught), against each backend named: the
# embedded demo database, and PostgreSQL with the demo rows through wine's odbc32, the
# host's unixODBC and psqlODBC (a throw-away cluster). The program prints its private bytes,
# working set and handle count after the warm-up, at every tenth and at the end; this script
# adds the wine process's RSS read from /proc at each of those lines.
#
#   scripts/long-run-windows.sh CYCLES [embedded] [postgres]   (default: both)
# Builds what is missing (build-win/, and build/ for sorrel-host demo-db); works in a fresh
# wine prefix of its own (build-win/long-run-BACKENDS/prefix). Exits non-zero when a cycle
# answers wrongly, or the handle count or the wineserver's descriptors grow.
set -euo pipefail
cd "$(dirname "$0")/.."
cycles=${1:?usage: $0 CYCLES [embedded] [postgres]}
shift
backends=("$@")
[ ${#backends[@]} -gt 0 ] || backends=(embedded postgres)

[ -x build-win/tests/windows/long_run_host.exe ] || scripts/build-windows.sh
[ -x build/sorrel-host ] || scripts/build.sh
host=$PWD/build/sorrel-host
# One prefix per set of backends: runs on different backends may go on at once.
work=$PWD/build-win/long-run-$(IFS=-; echo "${backends[*]}")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
rm -rf "$work"
mkdir -p "$work"
drive=$WINEPREFIX/drive_c
finish() {
  for backend in "${backends[@]}"; do bench/long_run_database.sh stop "$drive/long-run/$backend" || true; done
  wineserver -k >/dev/null 2>&1 || true
}
trap finish EXIT

echo "wine: a fresh prefix, the DLLs registered"
wineboot -i >>"$work/wine.log" 2>&1
mkdir -p "$drive/long-run"
cp build-win/Sorrel.dll build-win/Quizbox.dll build-win/tests/windows/long_run_host.exe "$drive/long-run/"
wine regsvr32 /s 'C:\long-run\Sorrel.dll' >>"$work/wine.log" 2>&1
wine regsvr32 /s 'C:\long-run\Quizbox.dll' >>"$work/wine.log" 2>&1

# Descriptors wineserver may gain after the warm-up without a leak; a host that reopens its
# database each cycle adds about eight a cycle.
kServerDescriptorNoise=64
rss_of() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
descriptors_of() { find "/proc/$1/fd" -mindepth 1 2>/dev/null | wc -l; }
# The wineserver of this prefix (its folder is named after the prefix's device and inode).
# Its descriptors count too: it keeps the Unix descriptor of every closed handle of a file
# that holds locks (SQLite's database and -shm) while another handle of that file is open, so
# a host that reopens its database each cycle makes it grow until opens fail with "Too many
# open files" (real Windows closes them).
wineserver_of_prefix() {
  local folder p
  folder=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
  for p in $(pgrep wineserver); do
    case "$(readlink "/proc/$p/cwd")" in */"$folder") echo "$p"; return ;; esac
  done
}

# Runs the program on one backend; the program's lines with the wine process's RSS beside.
run_backend() {
  local backend=$1 folder="$drive/long-run/$1" constr
  mkdir -p "$folder/docs"
  constr=$(bench/long_run_database.sh start "$backend" "$host" "$folder")
  [ "$constr" = embedded ] && constr="Data Source=C:\\long-run\\$backend\\demo.db"
  echo "== $backend: $cycles cycles, ConStr $constr"
  echo "   machine load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  # `wine` execs its loader: the background job's pid is the Windows process's own.
  : >"$work/$backend.out"
  wine 'C:\long-run\long_run_host.exe' "C:\\long-run\\$backend\\" "$constr" "$cycles" \
    >"$work/$backend.out" 2>>"$work/wine.log" &
  local pid=$! line rss served warm_rss=0 warm_served=0 grown=0
  while IFS= read -r line; do
    line=${line%$'\r'}
    case "$line" in
      warm-up*|at*|end*)
        rss=$(rss_of "$pid")
        served=$(descriptors_of "$(wineserver_of_prefix)")
        [ "${line%% *}" = warm-up ] && { warm_rss=$rss; warm_served=$served; }
        echo "$line; wine process: RSS $rss KiB, descriptors $(descriptors_of "$pid");" \
          "wineserver descriptors $served"
        if [ "${line%% *}" = end ]; then
          grown=$((served - warm_served))
          echo "after the warm-up: wine process RSS $((rss - warm_rss)) KiB, wineserver descriptors $grown"
        fi ;;
      *) echo "$line" ;;
    esac
  done < <(tail -n +1 -s 0.1 -f --pid="$pid" "$work/$backend.out")
  local status=0
  wait "$pid" || status=$?
  echo "   machine load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  bench/long_run_database.sh stop "$folder"
  [ "$status" -eq 0 ] || { echo "long-run-windows: $backend failed (exit $status)" >&2; exit 1; }
  [ "$grown" -le "$kServerDescriptorNoise" ] ||
    { echo "long-run-windows: $backend: the wineserver's descriptors grew by $grown" >&2; exit 1; }
}

for backend in "${backends[@]}"; do run_backend "$backend"; done
echo "long-run-windows: all passed"
