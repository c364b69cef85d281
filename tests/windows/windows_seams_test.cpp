// Checks of the Windows platform seams, run under wine by scripts/test-windows.sh: clock,
// folders, debug log, time-stamp ids across processes, share modes ("in use"), kept database
// connections, replacing opens, path delimiter and the ANSI code page. Prints one line per failed check and exits 1
// when any failed. "claim <name> <count> <file>" is the child mode of the time-stamp check.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/atomic_file.h"
#include "codecs/file_name.h"
#include "codecs/file_tools.h"
#include "codecs/posix_file.h"
#include "common/codepage.h"
#include "common/debug_log.h"
#include "db/sqlite/moved_file.h"
#include "frame/env.h"
#include "frame/file_path.h"
#include "frame/file_system.h"
#include "frame/module_file.h"
#include "frame/time_stamp_sequence.h"
#include "frame/wide_text.h"

namespace sorrel {
namespace {

int g_failures = 0;

#define CHECK(condition)                                                        \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::printf("FAILED %s:%d: %s\n", __FILE__, __LINE__, #condition);       \
      ++g_failures;                                                             \
    }                                                                           \
  } while (0)

// A fresh folder under the temporary folder, with a name holding non-ASCII characters, so
// every check also goes through the UTF-8 to UTF-16 path.
std::string FreshFolder(const std::string& name, const std::string& ending = "-\xC3\xA4\xE2\x82\xAC") {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::string folder =
      WideToUtf8(temp) + name + "-" + std::to_string(GetCurrentProcessId()) + ending + "\\";
  std::error_code ignored;
  std::filesystem::remove_all(Utf8Path(folder), ignored);  // left by an earlier run
  CHECK(CreateFolderChain(folder));
  return folder;
}

std::string ReadAll(const std::string& path) { return ReadWholeFile(path, size_t{1} << 20); }

void ChecksClock() {
  Env& env = Env::Default();
  const LocalDateTime first = env.Now();
  env.SleepMs(20);
  const LocalDateTime second = env.Now();
  CHECK(first.year >= 2020 && first.month >= 1 && first.month <= 12);
  CHECK(first.millisecond >= 0 && first.millisecond <= 999);
  CHECK(first < second);
  SYSTEMTIME local{};
  GetLocalTime(&local);
  CHECK(second.year == local.wYear && second.day == local.wDay && second.hour == local.wHour);
}

void ChecksFolders() {
  Env& env = Env::Default();
  const std::string program = ProgramFile();
  const std::string host = env.HostFolder();
  // In this program the module that holds the code is the executable itself.
  CHECK(!host.empty() && host.back() == '\\');
  CHECK(program.substr(0, NameStartOf(program)) == host);
  CHECK(FileExists(program));
  CHECK(env.LogFolder() == "c:\\bin\\");
  CHECK(env.ServerFileOf("Sorrel.NoSuchObject").empty());
}

// Sets the default value of a key under HKEY_CLASSES_ROOT, making the key.
void SetClassesRootDefault(const std::wstring& key_path, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// The server file of a ProgID comes from the registry: its class id, then the in-process
// server, else the local server.
void ChecksServerFileLookUp() {
  Env& env = Env::Default();
  const std::wstring clsid = L"{0D7F6C55-1E1B-4C63-9A57-5E7A4AB1C0DE}";
  SetClassesRootDefault(L"Sorrel.SeamsTest\\CLSID", clsid);
  CHECK(env.ServerFileOf("Sorrel.SeamsTest").empty());  // no server key yet
  SetClassesRootDefault(L"CLSID\\" + clsid + L"\\LocalServer32", L"C:\\apps\\local.exe");
  CHECK(env.ServerFileOf("Sorrel.SeamsTest") == "C:\\apps\\local.exe");
  SetClassesRootDefault(L"CLSID\\" + clsid + L"\\InprocServer32", L"C:\\apps\\Gr\u00fc\u00dfe.dll");
  CHECK(env.ServerFileOf("sorrel.seamstest") == "C:\\apps\\Gr\xC3\xBC\xC3\x9F" "e.dll");
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Sorrel.SeamsTest");
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid).c_str());
  CHECK(env.ServerFileOf("Sorrel.SeamsTest").empty());
}

void ChecksDebugLog() {
  Env& env = Env::Default();
  // No "c:\bin" in a fresh wine prefix: logging is off and the folder is not made.
  CHECK(!IsFolder("c:\\bin"));
  DebugLog(env, "seams-test.log").Write("nothing");
  CHECK(!IsFolder("c:\\bin"));
  const std::string folder = FreshFolder("log");
  SetDefaultLogFolder(folder.substr(0, folder.size() - 1));  // the delimiter is added
  CHECK(env.LogFolder() == folder);
  DebugLog(env, "seams-test.log").Write("Gr\xC3\xBC\xC3\x9F" "e");
  const std::string line = ReadAll(folder + "seams-test.log");
  CHECK(line.size() == 19 + 1 + 5 + 2);  // "dd.mm.yyyy hh:nn:ss", blank, text, CR LF
  CHECK(line.substr(20) == Utf8ToCp1252("Gr\xC3\xBC\xC3\x9F" "e") + "\r\n");
  SetDefaultLogFolder("c:\\bin");
}

// The child: claims count stamps at one fixed clock reading and writes them to file.
int ClaimStamps(const std::string& name, int count, const std::string& file) {
  MappedTimeStampSequence ids(Utf8ToWide(name));
  std::ofstream out(Utf8Path(file));
  for (int i = 0; i < count; ++i) out << ids.Claim(1000) << "\n";
  return out ? 0 : 1;
}

HANDLE StartChild(const std::string& arguments) {
  std::wstring command = L"\"" + Utf8ToWide(ProgramFile()) + L"\" " + Utf8ToWide(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

std::vector<long long> StampsOf(const std::string& file) {
  std::vector<long long> stamps;
  std::ifstream in(Utf8Path(file));
  for (long long stamp; in >> stamp;) stamps.push_back(stamp);
  return stamps;
}

void ChecksTimeStampsAcrossProcesses() {
  // ASCII only: the children get the folder through their (ANSI) command line.
  const std::string folder = FreshFolder("ids", "");
  const std::string name = "sorrel-seams-test-" + std::to_string(GetCurrentProcessId());
  constexpr int kCount = 3000;
  MappedTimeStampSequence mine(Utf8ToWide(name));
  const long long first = mine.Claim(1000);
  HANDLE a = StartChild("claim " + name + " " + std::to_string(kCount) + " \"" + folder + "a\"");
  HANDLE b = StartChild("claim " + name + " " + std::to_string(kCount) + " \"" + folder + "b\"");
  CHECK(a != nullptr && b != nullptr);
  if (a == nullptr || b == nullptr) return;
  HANDLE both[] = {a, b};
  CHECK(WaitForMultipleObjects(2, both, TRUE, 120000) == WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
  std::set<long long> all{first};
  for (const char* child : {"a", "b"}) {
    const std::vector<long long> stamps = StampsOf(folder + child);
    CHECK(stamps.size() == kCount);
    for (size_t i = 1; i < stamps.size(); ++i) CHECK(stamps[i] > stamps[i - 1]);
    all.insert(stamps.begin(), stamps.end());
  }
  CHECK(all.size() == 2 * kCount + 1);  // no stamp issued twice across the processes
  CHECK(mine.Claim(1000) == first + 2 * kCount + 1);
}

HANDLE HoldOpen(const std::string& path, DWORD share) {
  return CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A kept SQLite connection is handed out again only while its file is the one at its name.
// SQLite's Windows layer cannot say so (SQLITE_FCNTL_HAS_MOVED); taken as "moved", every
// kept connection was closed and every object opened the database anew. On Windows the open
// file cannot be deleted or replaced, so it is the file at its name while it is open.
void ChecksKeptDatabaseConnections() {
  const std::string file = FreshFolder("kept") + "kept.db";
  sqlite3* db = nullptr;
  CHECK(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
        SQLITE_OK);
  CHECK(sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr) == SQLITE_OK);
  CHECK(!db::OpenFileHasMoved(db));
  CHECK(!DeleteFileW(Utf8ToWide(file).c_str()));  // held open: neither deleted nor replaced
  WriteWholeFile(file + ".new", "another database");
  CHECK(!MoveFileExW(Utf8ToWide(file + ".new").c_str(), Utf8ToWide(file).c_str(),
                     MOVEFILE_REPLACE_EXISTING));
  sqlite3_close(db);
  CHECK(DeleteFileW(Utf8ToWide(file).c_str()));
}

void ChecksShareModes() {
  const std::string folder = FreshFolder("share");
  const std::string doc = folder + "Bericht \xC3\xBC" "ber.docx";
  const std::string pdf = folder + "Plan.PDF";
  WriteWholeFile(doc, "content");
  WriteWholeFile(pdf, "%PDF");
  CHECK(!IsFileInUse(doc));
  CHECK(!IsFileInUse(folder + "missing.docx"));
  HANDLE held = HoldOpen(doc, 0);  // another holder without sharing
  CHECK(held != INVALID_HANDLE_VALUE);
  CHECK(IsFileInUse(doc));
  bool refused = false;
  try {
    ReadAll(doc);
  } catch (const Error& e) {
    refused = std::string(e.what()).find("locked by another process") != std::string::npos;
  }
  CHECK(refused);
  CloseHandle(held);
  CHECK(!IsFileInUse(doc));
  held = HoldOpen(doc, FILE_SHARE_READ | FILE_SHARE_WRITE);  // shared: still not exclusive
  CHECK(IsFileInUse(doc));
  CloseHandle(held);
  held = HoldOpen(pdf, 0);  // viewers keep such files open: never probed
  CHECK(!IsFileInUse(pdf));
  CloseHandle(held);
}

void ChecksReplacingWrites() {
  const std::string folder = FreshFolder("replace");
  const std::string file = folder + "doc.txt";
  WriteWholeFile(file, "a much longer old content");
  WriteWholeFile(file, "new");
  CHECK(ReadAll(file) == "new");  // replaced and cut to the new length
  CHECK(GetFileSizeByName(file) == 3);
  // A second name of the same file (hard link) is replaced, never written through.
  const std::string target = folder + "target.txt";
  const std::string link = folder + "link.txt";
  WriteWholeFile(target, "keep");
  if (CreateHardLinkW(Utf8ToWide(link).c_str(), Utf8ToWide(target).c_str(), nullptr)) {
    WriteWholeFile(link, "through the link?");
    CHECK(ReadAll(target) == "keep");
    CHECK(ReadAll(link) == "through the link?");
  } else {
    std::printf("note: no hard links here, that check is skipped\n");
  }
  WriteFileAtomically(file, "atomic");
  CHECK(ReadAll(file) == "atomic");  // renamed over the existing file
  bool refused = false;
  try {
    WriteWholeFile(folder.substr(0, folder.size() - 1), "x");  // a folder of that name
  } catch (const Error&) {
    refused = true;
  }
  CHECK(refused);
  RemoveFile(file);
  CHECK(!FileExists(file));
  CHECK(!RemoveFile(folder.substr(0, folder.size() - 1)) && IsFolder(folder));
}

void ChecksPaths() {
  CHECK(kPathDelimiter == '\\');
  CHECK(WithTrailingDelimiter("c:\\docs") == "c:\\docs\\");
  CHECK(WithTrailingDelimiter("c:/docs/") == "c:/docs/");
  CHECK(NameStartOf("c:\\a/b\\name.txt") == 7);
  CHECK(IsPlainFileName("Bericht 1.docx"));
  for (const char* name : {"a\\b", "a/b", "c:x", "file.txt:stream", "..", "a\nb"}) {
    CHECK(!IsPlainFileName(name));
  }
  CHECK(WithoutPathCharacters("A:B\\C/D") == "A_B_C_D");
}

void ChecksCodePage() {
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC";  // "Grüße €"
  if (GetACP() == 1252) {
    CHECK(Utf8ToCp1252(text) == "Gr\xFC\xDF" "e \x80");
  }
  CHECK(Cp1252ToUtf8(Utf8ToCp1252(text)) == text);
  CHECK(Utf8ToCp1252("\xE4\xB8\xAD") == "?");  // a CJK character the code page lacks
  CHECK(Utf8ToCp1252("a\xFF" "b") == "a?b");     // invalid UTF-8
}

}  // namespace
}  // namespace sorrel

int main(int argc, char** argv) {
  using namespace sorrel;
  if (argc == 5 && std::string(argv[1]) == "claim") {
    return ClaimStamps(argv[2], std::atoi(argv[3]), argv[4]);
  }
  ChecksClock();
  ChecksFolders();
  ChecksServerFileLookUp();
  ChecksDebugLog();
  ChecksTimeStampsAcrossProcesses();
  ChecksShareModes();
  ChecksKeptDatabaseConnections();
  ChecksReplacingWrites();
  ChecksPaths();
  ChecksCodePage();
  std::printf("%s: %d failed checks (ANSI code page %u)\n", g_failures ? "FAILED" : "passed",
              g_failures, GetACP());
  return g_failures == 0 ? 0 : 1;
}
