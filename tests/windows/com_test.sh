#!/usr/bin/env bash
# Sorrel.dll and Quizbox.dll as a Windows web server uses them, under wine, in a throw-away
# WINEPREFIX (BUILD_WIN/wine-test/prefix):
#  1. regsvr32 both DLLs (Sorrel.dll from a folder with a blank in its name, so that
#     InprocServer32 holds the short form), the registry entries checked with reg query;
#     Quizbox.dll also per user through DllInstall, and back.
#  2. entry_points_test.exe: the entry points, class factory and IDispatch as a component
#     runtime and an early-bound caller use them (also from four threads at once); then
#     page_test.vbs through cscript: what the pages do, on a copy of the demo database.
#  3. The same answers both ways: each request of requests/*.json through `sorrel-host
#     invoke` on Linux and through the DLLs (a VBScript made by same_answers.py), the
#     canonical answers compared.
#  4. regsvr32 /u both, and the registration gone.
# Usage: tests/windows/com_test.sh [BUILD_WIN [SORREL_HOST]]   (defaults build-win,
# build/sorrel-host). Exits non-zero at the first wrong answer.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_win=$(realpath "${1:-build-win}")
host=$(realpath "${2:-build/sorrel-host}")
here=$PWD/tests/windows
work=$build_win/wine-test

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
rm -rf "$work"
mkdir -p "$work"
drive=$WINEPREFIX/drive_c
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

fail() { echo "com_test: FAIL: $*" >&2; exit 1; }
win() { wine "$@" 2>>"$work/wine.log" | tr -d '\r'; }

sorrel_clsid='{E7AA3042-AB91-468C-A9A9-456A5B9E026C}'
dm_clsid='{C311EDB1-61EB-43A8-8C55-9D2817FDE3AB}'

echo "== a fresh WINEPREFIX"
wineboot -i >>"$work/wine.log" 2>&1
mkdir -p "$drive/Program Files/Sorrel" "$drive/sorrel/bin" "$drive/bin"
cp "$build_win/Sorrel.dll" "$drive/Program Files/Sorrel/"
cp "$build_win/Quizbox.dll" "$drive/sorrel/bin/"
sorrel_dll='C:\Program Files\Sorrel\Sorrel.dll'
quizbox_dll='C:\sorrel\bin\Quizbox.dll'

# The demo database and its language file, once; each part below works on its own copy.
"$host" demo-db "$work/demo.db" >/dev/null
fresh_folder() {  # Linux folder of a new copy of the demo database, with docs/
  rm -rf "$1" && mkdir -p "$1/docs" && cp "$work/demo.db" "$work/ger.lng" "$1/"
}

echo "== regsvr32"
win regsvr32 /s "$sorrel_dll" || fail "regsvr32 Sorrel.dll"
win regsvr32 /s "$quizbox_dll" || fail "regsvr32 Quizbox.dll"
query() { win reg query "$1" 2>/dev/null; }
expect_entry() {  # key, text the key's values must show
  query "$1" | grep -qF -- "$2" || { query "$1" >&2 || true; fail "$1 lacks $2"; }
}
server=$(query "HKCR\\CLSID\\$sorrel_clsid\\InprocServer32" | sed -n 's/^ *(Default) *REG_SZ *//p')
case "$server" in
  *' '*|'') fail "InprocServer32 of Sorrel is not a short path: '$server'" ;;
  *[Ss]orrel.dll) ;;
  *) fail "InprocServer32 of Sorrel is '$server'" ;;
esac
expect_entry "HKCR\\CLSID\\$sorrel_clsid\\InprocServer32" "Apartment"
expect_entry "HKCR\\CLSID\\$sorrel_clsid" "WebUtls Object"
expect_entry "HKCR\\CLSID\\$sorrel_clsid" "Sockets"
expect_entry "HKCR\\CLSID\\$sorrel_clsid" "AppID"
expect_entry "HKCR\\CLSID\\$sorrel_clsid\\ProgID" "Sorrel.WebUtls"
expect_entry "HKCR\\CLSID\\$sorrel_clsid\\TypeLib" "{5D51F4BC-5739-44A0-8FE4-35BD606E6A80}"
expect_entry "HKCR\\CLSID\\$sorrel_clsid\\Version" "1.0"
expect_entry "HKCR\\Sorrel.WebUtls\\Clsid" "$sorrel_clsid"
expect_entry "HKCR\\AppID\\$sorrel_clsid" "WebUtls Object"
expect_entry "HKCR\\CLSID\\$dm_clsid\\InprocServer32" 'C:\sorrel\bin\Quizbox.dll'
expect_entry "HKCR\\UlxQuizbox.dm\\Clsid" "$dm_clsid"
expect_entry "HKCR\\CLSID\\$dm_clsid" "dm Objekt"
if query "HKCR\\CLSID\\$dm_clsid\\InprocServer32" | grep -q ThreadingModel; then
  fail "Quizbox registers a threading model"
fi
query "HKCR\\CLSID\\$sorrel_clsid\\Implemented Categories" | grep -q '{' ||
  fail "Sorrel names no implemented category"

echo "== Quizbox.dll per user (DllInstall)"
user_key="HKCU\\Software\\Classes\\CLSID\\$dm_clsid\\InprocServer32"
win regsvr32 /s /n /i:user "$quizbox_dll" || fail "regsvr32 /n /i:user Quizbox.dll"
expect_entry "$user_key" 'C:\sorrel\bin\Quizbox.dll'
win regsvr32 /s /u /n /i:user "$quizbox_dll" || fail "regsvr32 /u /n /i:user Quizbox.dll"
query "$user_key" >/dev/null && fail "the per-user registration stayed"

echo "== entry_points_test.exe"
fresh_folder "$drive/sorrel/entry"
cp "$build_win/tests/windows/entry_points_test.exe" "$drive/sorrel/"
win 'C:\sorrel\entry_points_test.exe' "$sorrel_dll" "$quizbox_dll" 'C:\sorrel\entry\demo.db' ||
  fail "entry_points_test.exe (exit $?)"

echo "== page_test.vbs"
fresh_folder "$drive/sorrel/page"
# Script files are 8-bit text in the pages' code page.
iconv -f UTF-8 -t CP1252 "$here/page_test.vbs" >"$drive/sorrel/page_test.vbs"
# wine's script host ends a script silently with exit code 0 on an error it does not report,
# so the last line must be there.
win cscript //nologo 'C:\sorrel\page_test.vbs' 'C:\sorrel\page\' "$server" |
  tee "$work/page_test.out" || fail "page_test.vbs (exit $?)"
grep -q "all checks passed" "$work/page_test.out" || fail "page_test.vbs stopped early"

echo "== the same answers as sorrel-host invoke"
fresh_folder "$work/linux"
fresh_folder "$drive/sorrel/compare"
mkdir -p "$work/answers"
for request in "$here"/requests/*.json; do
  name=$(basename "$request" .json)
  python3 "$here/same_answers.py" linux "$request" "$work/linux/" "$host" >"$work/answers/$name.linux"
  python3 "$here/same_answers.py" vbs "$request" 'C:\sorrel\compare\' "C:\\sorrel\\$name.txt" \
    "$drive/sorrel/$name.vbs"
  win cscript //nologo "C:\\sorrel\\$name.vbs" || fail "$name.vbs (exit $?)"
  python3 "$here/same_answers.py" windows "$drive/sorrel/$name.txt" 'C:\sorrel\compare\' \
    >"$work/answers/$name.windows"
  diff -u "$work/answers/$name.linux" "$work/answers/$name.windows" ||
    fail "$name: the DLL answers differently"
  echo "$name: $(wc -l <"$work/answers/$name.linux") answers alike"
done

echo "== regsvr32 /u"
win regsvr32 /s /u "$sorrel_dll" || fail "regsvr32 /u Sorrel.dll"
win regsvr32 /s /u "$quizbox_dll" || fail "regsvr32 /u Quizbox.dll"
for key in "HKCR\\CLSID\\$sorrel_clsid" "HKCR\\Sorrel.WebUtls" "HKCR\\AppID\\$sorrel_clsid" \
           "HKCR\\CLSID\\$dm_clsid" "HKCR\\UlxQuizbox.dm"; do
  query "$key" >/dev/null && fail "$key stayed after regsvr32 /u"
done

echo "com_test: all passed"
