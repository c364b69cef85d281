// A long-running host, as a web server holds the two DLLs: one process that, cycle after
// cycle, creates the objects by ProgID (CoCreateInstance of the registered classes), calls
// them late-bound through IDispatch as a script engine does (names looked up, by-reference
// arguments as VT_BYREF|VT_VARIANT) and releases them. Each cycle: GetDoc of the handbook,
// its check-out, an edit and the check-in, a TestPerform of the handbook's test, and an
// error raised by a member and caught (EXCEPINFO and the thread's error object taken and
// freed, as a script host does). Prints the process's memory (private bytes, bytes in use in
// its heaps, working set) and handle count after the warm-up, at every tenth of the run and
// at the end, and the growth since the warm-up.
//
//   long_run_host.exe FOLDER CONSTR CYCLES [WARMUP]
// FOLDER (with a trailing "\") gets the documents in its sub-folder docs\ (which must exist);
// CONSTR is the pages' connection string (the demo database: embedded or on a server).
// WARMUP defaults to a tenth of CYCLES (at most 1000). Exits 1 at the first wrong answer,
// or when the handle count grew by more than kHandleNoise after the warm-up; 2 on bad usage.

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>
#include <oleauto.h>
#include <psapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

const wchar_t kAnna[] = L"20150101000000001";
const wchar_t kHandbook[] = L"20150201000000001";
const wchar_t kHandbookTest[] = L"20150301000000001";
const wchar_t kAddress[] = L"127.0.0.1";

// Handles the process may gain after the warm-up without a leak (the runtime's own, made
// once on first use). A leak of one per cycle shows as hundreds even in a short run.
constexpr long kHandleNoise = 16;
// How long the process stays after its last sample, so that a wrapper reading its RSS from
// outside finds it still running.
constexpr DWORD kEndPauseMs = 2000;

// An owned VARIANT, cleared when it goes.
struct Value {
  VARIANT v;
  Value() { VariantInit(&v); }
  explicit Value(const std::wstring& text) {
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  explicit Value(LONG number) {
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = number;
  }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value() { VariantClear(&v); }
  std::wstring Text() const {
    return V_VT(&v) == VT_BSTR && V_BSTR(&v) ? std::wstring(V_BSTR(&v), SysStringLen(V_BSTR(&v)))
                                              : std::wstring();
  }
};

// An argument of a call: a value passed as it is, or a reference to a caller's variable
// (what a script passes for a variable, so that out values land in it).
struct Arg {
  Value* value;
  bool by_reference;
};
Arg In(Value& value) { return {&value, false}; }
Arg Ref(Value& value) { return {&value, true}; }

// An object reached late-bound; members by name, as a page names them.
class LateBound {
 public:
  explicit LateBound(const wchar_t* progid) {
    CLSID clsid;
    hr_ = CLSIDFromProgID(progid, &clsid);
    if (SUCCEEDED(hr_)) {
      hr_ = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&object_));
    }
  }
  LateBound(const LateBound&) = delete;
  LateBound& operator=(const LateBound&) = delete;
  ~LateBound() {
    if (object_) object_->Release();
  }
  HRESULT created() const { return hr_; }

  HRESULT Put(const wchar_t* name, const std::wstring& text) {
    Value value(text);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value.v, &named, 1, 1};
    return Invoke(name, DISPATCH_PROPERTYPUT, params, nullptr, nullptr);
  }

  // Calls a method; `result` gets its value; `error` (may be null) its EXCEPINFO, whose texts
  // are then the caller's to free. Without `error`, last_error() keeps the description.
  HRESULT Call(const wchar_t* name, std::initializer_list<Arg> args, Value& result,
               EXCEPINFO* error = nullptr) {
    std::vector<VARIANT> list(args.size());
    size_t i = args.size();
    for (const Arg& arg : args) {  // DISPPARAMS holds the arguments last to first
      VARIANT& slot = list[--i];
      if (arg.by_reference) {
        VariantInit(&slot);
        V_VT(&slot) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&slot) = &arg.value->v;
      } else {
        slot = arg.value->v;  // borrowed: the callee does not free in-arguments
      }
    }
    DISPPARAMS params{list.data(), nullptr, static_cast<UINT>(list.size()), 0};
    VariantClear(&result.v);
    EXCEPINFO own{};
    const HRESULT hr = Invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &result.v,
                              error ? error : &own);
    last_error_.assign(own.bstrDescription ? own.bstrDescription : L"");
    SysFreeString(own.bstrSource);
    SysFreeString(own.bstrDescription);
    SysFreeString(own.bstrHelpFile);
    return hr;
  }
  const std::wstring& last_error() const { return last_error_; }

 private:
  HRESULT Invoke(const wchar_t* name, WORD flags, DISPPARAMS& params, VARIANT* result,
                 EXCEPINFO* error) {
    if (object_ == nullptr) return hr_;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    return object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, error,
                           nullptr);
  }

  HRESULT hr_ = E_FAIL;
  IDispatch* object_ = nullptr;
  std::wstring last_error_;
};

struct Run {
  std::wstring folder;  // with docs\ inside
  std::wstring constr;
  long cycle = 0;
};

bool Fail(const Run& run, const char* what, long detail = 0, const std::wstring& message = {}) {
  std::string text(message.size() * 3 + 1, '\0');
  text.resize(WideCharToMultiByte(CP_UTF8, 0, message.c_str(), static_cast<int>(message.size()),
                                  text.data(), static_cast<int>(text.size()), nullptr, nullptr));
  std::printf("FAIL at cycle %ld: %s (0x%08lX) %s\n", run.cycle, what,
              static_cast<unsigned long>(detail), text.c_str());
  return false;
}

bool WriteText(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == text.size();
}

bool SetUp(LateBound& w, const Run& run) {
  return SUCCEEDED(w.Put(L"ConStr", run.constr)) && SUCCEEDED(w.Put(L"userid", kAnna)) &&
         SUCCEEDED(w.Put(L"ip", kAddress)) && SUCCEEDED(w.Put(L"DocumentID", kHandbook));
}

// The path an enciphered answer of GetDoc or checkout names.
std::wstring Decrypt(LateBound& w, Value& secret) {
  Value path;
  if (FAILED(w.Call(L"DecryptString", {In(secret)}, path))) return std::wstring();
  return path.Text();
}

bool GetDoc(LateBound& w, const Run& run) {
  Value docs(run.folder + L"docs\\"), type(L""), secret;
  const HRESULT hr = w.Call(L"GetDoc", {In(docs), In(type)}, secret);
  if (FAILED(hr)) return Fail(run, "GetDoc", hr, w.last_error());
  if (Decrypt(w, secret).empty()) return Fail(run, "GetDoc named no file");
  return true;
}

// Check-out, an edit of the file (a new text each cycle) and the check-in.
bool CheckOutAndIn(LateBound& w, const Run& run) {
  Value constr(run.constr), docs(run.folder + L"docs\\"), document(kHandbook), type(L""),
      user(kAnna), address(kAddress), debug(L""), error(L""), secret;
  HRESULT hr = w.Call(L"checkout", {In(constr), In(docs), In(document), In(type), In(user),
                                    In(address), In(debug), Ref(error)},
                      secret);
  if (FAILED(hr) || !error.Text().empty()) {
    return Fail(run, "checkout", hr, FAILED(hr) ? w.last_error() : error.Text());
  }
  const std::wstring path = Decrypt(w, secret);
  const std::string text = "Quality handbook\r\nEdited in cycle " + std::to_string(run.cycle) + "\r\n";
  if (path.empty()) return Fail(run, "checkout named no file");
  if (!WriteText(path, text)) return Fail(run, "the checked-out file", GetLastError(), path);
  Value file(path), folder(L""), comment(L"long run"), answer;
  VariantClear(&error.v);
  hr = w.Call(L"checkin", {In(constr), In(document), In(file), In(user), Ref(folder),
                           In(address), In(comment), Ref(error)},
              answer);
  if (FAILED(hr) || V_VT(&answer.v) != VT_I4 || V_I4(&answer.v) != 0 || !error.Text().empty()) {
    return Fail(run, "checkin", FAILED(hr) ? hr : V_I4(&answer.v),
                FAILED(hr) ? w.last_error() : error.Text());
  }
  return true;
}

// A member's error, caught as a page catches it: the EXCEPINFO's texts and the thread's
// error object are the caller's to free.
bool ErrorCaught(LateBound& w, const Run& run) {
  Value not_a_number(L"one"), result;
  EXCEPINFO error{};
  const HRESULT hr = w.Call(L"Info", {In(not_a_number)}, result, &error);
  const bool ok = hr == DISP_E_EXCEPTION && error.scode == static_cast<SCODE>(0x8000FFFF) &&
                  error.bstrDescription != nullptr;
  SysFreeString(error.bstrSource);
  SysFreeString(error.bstrDescription);
  SysFreeString(error.bstrHelpFile);
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) == S_OK && info) info->Release();
  return ok || Fail(run, "Info(\"one\") did not raise the conversion error", hr);
}

bool TestPerform(const Run& run) {
  LateBound d(L"UlxQuizbox.dm");
  if (FAILED(d.created())) return Fail(run, "CreateObject UlxQuizbox.dm", d.created());
  if (FAILED(d.Put(L"ConStr", run.constr)) || FAILED(d.Put(L"IP", kAddress)) ||
      FAILED(d.Put(L"UserID", kAnna)) || FAILED(d.Put(L"DocumentID", kHandbook)) ||
      FAILED(d.Put(L"TestID17", kHandbookTest)) || FAILED(d.Put(L"TestID", L"0"))) {
    return Fail(run, "dm properties");
  }
  Value question(L""), answer1(L""), answer2(L""), answer3(L""), answer_id(0L), result;
  const HRESULT hr = d.Call(L"TestPerform", {Ref(question), Ref(answer1), Ref(answer2),
                                             Ref(answer3), Ref(answer_id)},
                            result);
  if (FAILED(hr) || question.Text().empty()) return Fail(run, "TestPerform", hr, d.last_error());
  return true;
}

bool Cycle(const Run& run) {
  LateBound w(L"Sorrel.WebUtls");
  if (FAILED(w.created())) return Fail(run, "CreateObject Sorrel.WebUtls", w.created());
  if (!SetUp(w, run)) return Fail(run, "WebUtls properties");
  return GetDoc(w, run) && CheckOutAndIn(w, run) && ErrorCaught(w, run) && TestPerform(run);
}

struct Sample {
  long cycle = 0;
  double seconds = 0;
  unsigned long long private_bytes = 0;
  unsigned long long heap_bytes = 0;
  unsigned long long working_set = 0;
  unsigned long handles = 0;
  int next_descriptor = -1;
};

// The C runtime's lowest free file descriptor (the process shares one msvcrt with the DLLs):
// it climbs when descriptors are left open, even where their Windows handles were closed.
int NextFreeDescriptor() {
  const int fd = _wopen(L"NUL", _O_RDONLY);
  if (fd >= 0) _close(fd);
  return fd;
}

// Committed private pages, counted region by region: what "private bytes" is, for systems
// whose GetProcessMemoryInfo leaves PrivateUsage 0 (wine does).
unsigned long long CommittedPrivateBytes() {
  unsigned long long total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* address = nullptr;
       VirtualQuery(address, &region, sizeof region) == sizeof region;
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

// Bytes in use in all the process's heaps: the finest measure of a leak of allocations.
unsigned long long HeapBytesInUse() {
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  unsigned long long total = 0;
  for (DWORD i = 0; i < count && i < 256; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

// The process's entries in the system's handle table: for systems whose
// GetProcessHandleCount answers 0 (wine does).
unsigned long HandlesInSystemTable() {
  struct Entry {
    ULONG owner;
    BYTE type;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
  };
  struct Table {
    ULONG count;
    Entry entries[1];
  };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
  if (query == nullptr) return 0;
  std::vector<char> buffer(1 << 16);
  ULONG needed = 0;
  LONG status;
  while ((status = query(kSystemHandleInformation, buffer.data(),
                         static_cast<ULONG>(buffer.size()), &needed)) == kLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status < 0) return 0;
  const Table* table = reinterpret_cast<const Table*>(buffer.data());
  const ULONG self = GetCurrentProcessId();
  unsigned long own = 0;
  for (ULONG i = 0; i < table->count; ++i) own += table->entries[i].owner == self;
  return own;
}

Sample Measure(long cycle, ULONGLONG start) {
  Sample s;
  s.cycle = cycle;
  s.seconds = static_cast<double>(GetTickCount64() - start) / 1000.0;
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
    s.private_bytes = memory.PrivateUsage;
    s.working_set = memory.WorkingSetSize;
  }
  if (s.private_bytes == 0) s.private_bytes = CommittedPrivateBytes();
  s.heap_bytes = HeapBytesInUse();
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  s.handles = handles != 0 ? handles : HandlesInSystemTable();
  s.next_descriptor = NextFreeDescriptor();
  return s;
}

// One line per sample; the wrapper script reads the wine process's RSS at each.
void Print(const char* label, const Sample& s) {
  std::printf(
      "%s cycle %ld: %.1f s, private %llu KiB, heap in use %llu KiB, working set %llu KiB, "
      "handles %lu, next C runtime descriptor %d\n",
      label, s.cycle, s.seconds, s.private_bytes / 1024, s.heap_bytes / 1024, s.working_set / 1024,
      s.handles, s.next_descriptor);
  std::fflush(stdout);
}

long long KiBGrowth(unsigned long long from, unsigned long long to) {
  return (static_cast<long long>(to) - static_cast<long long>(from)) / 1024;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4 || argc > 5 || _wtol(argv[3]) <= 0) {
    std::printf("usage: long_run_host FOLDER CONSTR CYCLES [WARMUP]\n");
    return 2;
  }
  Run run{argv[1], argv[2]};
  const long cycles = _wtol(argv[3]);
  const long warmup = argc == 5 ? _wtol(argv[4]) : (cycles / 10 < 1000 ? cycles / 10 : 1000);
  const long step = (cycles - warmup) / 10 > 0 ? (cycles - warmup) / 10 : 1;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const ULONGLONG start = GetTickCount64();
  Sample warm = Measure(0, start);
  bool ok = true;
  for (run.cycle = 1; ok && run.cycle <= cycles; ++run.cycle) {
    ok = Cycle(run);
    if (run.cycle == warmup) Print("warm-up", warm = Measure(run.cycle, start));
    if (run.cycle > warmup && (run.cycle - warmup) % step == 0 && run.cycle < cycles) {
      Print("at", Measure(run.cycle, start));
    }
  }
  const Sample end = Measure(run.cycle - 1, start);
  Print("end", end);
  Sleep(kEndPauseMs);  // the wrapper reads the live process's RSS at the end line
  CoFreeUnusedLibraries();
  CoUninitialize();
  if (!ok) return 1;
  const double measured = end.seconds - warm.seconds;
  const long handle_growth = static_cast<long>(end.handles) - static_cast<long>(warm.handles);
  std::printf(
      "growth after the warm-up (%ld cycles, %.1f per second): private %+lld KiB, heap in use "
      "%+lld KiB, working set %+lld KiB, handles %+ld\n",
      end.cycle - warm.cycle, measured > 0 ? (end.cycle - warm.cycle) / measured : 0.0,
      KiBGrowth(warm.private_bytes, end.private_bytes), KiBGrowth(warm.heap_bytes, end.heap_bytes),
      KiBGrowth(warm.working_set, end.working_set), handle_growth);
  if (handle_growth > kHandleNoise) {
    std::printf("FAIL: the handle count grew by %ld\n", handle_growth);
    return 1;
  }
  std::printf("long_run_host: %ld cycles passed\n", end.cycle);
  return 0;
}
