// What a component runtime and an early-bound caller see of the two DLLs, beyond what a
// script can reach: the entry points, the class factory, reference counting and
// DllCanUnloadNow, QueryInterface, GetIDsOfNames, Invoke with typed by-reference arguments,
// refused argument kinds, and the error information.
//
//   entry_points_test.exe SORREL_DLL QUIZBOX_DLL DATABASE_FILE
// Loads the DLLs by path (no registration needed). Prints each failed check and exits 1 when
// there was one.

// <windows.h> before the other Windows headers, which rely on its types.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Counted by Check. It decides the exit code and, in wmain, whether any test runs after loading.
int g_failures = 0;

// The detail is printed as 8 hex digits, so an HRESULT, a Win32 error or a plain value all show in
// one form.
void Check(bool ok, const char* what, long detail = 0) {
  if (ok) return;
  ++g_failures;
  std::printf("FAIL: %s (0x%08lX)\n", what, static_cast<unsigned long>(detail));
}

// The class ids of the two served classes and the interface id of Idm, passed to DllGetClassObject
// and CreateInstance below.
const CLSID kWebUtls = {
    0xE7AA3042, 0xAB91, 0x468C, {0xA9, 0xA9, 0x45, 0x6A, 0x5B, 0x9E, 0x02, 0x6C}};
const CLSID kDm = {0xC311EDB1, 0x61EB, 0x43A8, {0x8C, 0x55, 0x9D, 0x28, 0x17, 0xFD, 0xE3, 0xAB}};
const IID kIdm = {0x565D9F7C, 0xDF70, 0x4951, {0xA0, 0x26, 0xCA, 0xE9, 0xC5, 0x2C, 0xE2, 0x5F}};

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();

// A loaded DLL and its two exported entry points. Both pointers stay null when loading fails.
struct Library {
  HMODULE module = nullptr;
  GetClassObject get_class_object = nullptr;
  CanUnloadNow can_unload_now = nullptr;
};

// Loads the DLL by its path and resolves both entry points. The cast goes through void* between
// the address GetProcAddress returns and the typed pointer.
Library Load(const wchar_t* path) {
  Library lib;
  lib.module = LoadLibraryW(path);
  Check(lib.module != nullptr, "LoadLibrary", static_cast<long>(GetLastError()));
  // Returns early so GetProcAddress is never called on a null module.
  if (lib.module == nullptr) return lib;
  lib.get_class_object = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(lib.module, "DllGetClassObject")));
  lib.can_unload_now = reinterpret_cast<CanUnloadNow>(
      reinterpret_cast<void*>(GetProcAddress(lib.module, "DllCanUnloadNow")));
  Check(lib.get_class_object && lib.can_unload_now, "the entry points are exported");
  return lib;
}

// Resolves one name. A failed lookup gives DISPID_UNKNOWN, so comparing it against an expected id
// fails the check.
DISPID IdOf(IDispatch* object, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  return SUCCEEDED(hr) ? id : DISPID_UNKNOWN;
}

// A property put needs exactly one named argument with the id DISPID_PROPERTYPUT, which is why
// this call uses one named and one total argument.
HRESULT Put(IDispatch* object, DISPID id, VARIANT value) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  return object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

// Wraps text as a VT_BSTR variant. The caller frees the string with VariantClear.
VARIANT Text(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = SysAllocString(text);
  return v;
}

VARIANT Int(LONG value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

// Gets the class factory, creates an IDispatch object and releases the factory at once. Without
// HRESULT checks, a failure at either step shows only as a null result.
IDispatch* NewObject(const Library& lib, REFCLSID clsid) {
  IClassFactory* factory = nullptr;
  lib.get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  IDispatch* object = nullptr;
  if (factory) {
    factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
    factory->Release();
  }
  return object;
}

// Each DLL refuses the other's class and clears the out pointer. The factory gives no IDispatch
// and refuses aggregation. DllCanUnloadNow follows both the lock count and live objects, and the
// object answers ISupportErrorInfo for Idm and refuses a foreign interface. The first
// can_unload_now check needs no object created before this function.
void TestEntryPoints(const Library& dm, const Library& sorrel) {
  // The out pointer starts non-null, so the check below proves the DLL cleared it.
  void* out = reinterpret_cast<void*>(1);
  Check(dm.get_class_object(kWebUtls, IID_IClassFactory, &out) == CLASS_E_CLASSNOTAVAILABLE,
        "Quizbox.dll does not serve WebUtls");
  Check(out == nullptr, "the out object is cleared for another class");
  Check(sorrel.get_class_object(kDm, IID_IClassFactory, &out) == CLASS_E_CLASSNOTAVAILABLE,
        "Sorrel.dll does not serve dm");
  Check(dm.get_class_object(kDm, IID_IDispatch, &out) == E_NOINTERFACE,
        "the factory lacks IDispatch");
  Check(dm.can_unload_now() == S_OK, "nothing alive: DllCanUnloadNow S_OK");

  IClassFactory* factory = nullptr;
  HRESULT hr = dm.get_class_object(kDm, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  Check(hr == S_OK && factory != nullptr, "the class factory", hr);
  if (factory == nullptr) return;
  IUnknown* inner = nullptr;
  // Passing an outer unknown, here the factory itself, asks for aggregation.
  Check(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown,
                                reinterpret_cast<void**>(&inner)) == CLASS_E_NOAGGREGATION,
        "aggregation refused");
  // A server lock alone keeps the library loaded, and releasing it lets it go.
  factory->LockServer(TRUE);
  Check(dm.can_unload_now() == S_FALSE, "a lock holds the library");
  factory->LockServer(FALSE);
  Check(dm.can_unload_now() == S_OK, "the lock released");

  IDispatch* object = nullptr;
  // The object is requested under the Idm interface id rather than IID_IDispatch and kept as an
  // IDispatch pointer.
  hr = factory->CreateInstance(nullptr, kIdm, reinterpret_cast<void**>(&object));
  Check(hr == S_OK && object != nullptr, "CreateInstance under the interface id of Idm", hr);
  // Releasing the factory before the next check leaves the object as the only thing holding the
  // library.
  factory->Release();
  if (object == nullptr) return;
  Check(dm.can_unload_now() == S_FALSE, "a live object holds the library");
  ISupportErrorInfo* support = nullptr;
  object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support));
  Check(support != nullptr && support->InterfaceSupportsErrorInfo(kIdm) == S_OK,
        "ISupportErrorInfo for Idm");
  if (support) support->Release();
  IUnknown* other = nullptr;
  Check(object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&other)) ==
                E_NOINTERFACE &&
            other == nullptr,
        "QueryInterface of a foreign interface");
  object->Release();
  Check(dm.can_unload_now() == S_OK, "the last Release destroys the object");
}

// Uses a dm object through raw IDispatch: names resolve without regard to case, and no type
// information is offered. A failing method fills EXCEPINFO and the thread's error object. After
// the properties are set, the object answers a call with typed by-reference arguments and refuses
// wrong argument counts and kinds.
void TestDispatch(const Library& dm, const std::wstring& database) {
  IDispatch* object = NewObject(dm, kDm);
  Check(object != nullptr, "a dm object");
  if (object == nullptr) return;
  Check(IdOf(object, L"testperform") == 318, "GetIDsOfNames without regard to case");
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  DISPID id = 0;
  Check(object->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id) == DISP_E_UNKNOWNNAME &&
            id == DISPID_UNKNOWN,
        "DISP_E_UNKNOWNNAME");
  // The count starts at 7, so the check sees it written as 0.
  UINT count = 7;
  Check(object->GetTypeInfoCount(&count) == S_OK && count == 0, "no type information");

  // An error at the boundary: a method without a connection.
  EXCEPINFO excepinfo{};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  // Method 317 is called before any connection string is set, which forces an error at the
  // boundary.
  HRESULT hr =
      object->Invoke(317, IID_NULL, 0, DISPATCH_METHOD, &none, &result, &excepinfo, nullptr);
  Check(hr == DISP_E_EXCEPTION, "TestResult without ConStr: DISP_E_EXCEPTION", hr);
  Check(excepinfo.scode == static_cast<SCODE>(0x8000FFFF), "EXCEPINFO scode E_UNEXPECTED",
        excepinfo.scode);
  Check(excepinfo.bstrSource && wcscmp(excepinfo.bstrSource, L"UlxQuizbox.dm") == 0,
        "EXCEPINFO source");
  Check(excepinfo.bstrDescription && SysStringLen(excepinfo.bstrDescription) > 0,
        "EXCEPINFO description");
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over the thread's error object, which the Release below ends.
  Check(GetErrorInfo(0, &info) == S_OK && info != nullptr, "the thread's error object");
  if (info) {
    GUID guid{};
    info->GetGUID(&guid);
    Check(IsEqualGUID(guid, kIdm), "the error names Idm");
    info->Release();
  }
  // The EXCEPINFO strings belong to the caller. SysFreeString does nothing for a null one such as
  // an unset help file.
  SysFreeString(excepinfo.bstrSource);
  SysFreeString(excepinfo.bstrDescription);
  SysFreeString(excepinfo.bstrHelpFile);

  // 302 takes the connection string built from the database path given on the command line.
  Check(Put(object, 302, Text((L"Data Source=" + database).c_str())) == S_OK, "put ConStr");
  Put(object, 304, Text(L"20150101000000001"));
  Put(object, 305, Text(L"20150201000000001"));
  Put(object, 312, Text(L"20150301000000001"));
  VARIANT small;
  VariantInit(&small);
  V_VT(&small) = VT_UI1;
  V_UI1(&small) = 0;
  // A one-byte unsigned variant is accepted for a property written as text elsewhere.
  Check(Put(object, 306, small) == S_OK, "put TestID as VT_UI1");

  // TestPerform with typed references: VT_BYREF|VT_BSTR for the texts, VT_BYREF|VT_I4 for
  // AnswerID; the out values arrive in the caller's own variables, in their own types.
  BSTR texts[4] = {SysAllocString(L"in"), SysAllocString(L""), SysAllocString(L""),
                   SysAllocString(L"")};
  LONG answer_id = -5;
  // DISPPARAMS holds arguments in reverse. args[0] is the fifth argument, AnswerID; the loop puts
  // texts[0] in args[4], the first argument, and texts[3] in args[1].
  VARIANT args[5];
  V_VT(&args[0]) = VT_BYREF | VT_I4;
  V_I4REF(&args[0]) = &answer_id;
  for (int i = 0; i < 4; ++i) {
    V_VT(&args[4 - i]) = VT_BYREF | VT_BSTR;
    V_BSTRREF(&args[4 - i]) = &texts[i];
  }
  DISPPARAMS params{args, nullptr, 5, 0};
  // The method and property-get flags are combined, which both forms of call accept.
  hr = object->Invoke(318, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result,
                      nullptr, nullptr);
  Check(hr == S_OK, "TestPerform", hr);
  // AnswerID starts at -5, so 4 can only come from the callee writing through the pointer.
  Check(answer_id == 4, "AnswerID written into the VT_I4 variable", answer_id);
  // texts[0] was "in". The callee replaced the string behind the reference, and the loop below
  // frees whatever each slot now holds.
  Check(wcscmp(texts[0], L"What is checked out?") == 0, "Question written into the BSTR variable");
  Check(V_VT(&result) == VT_EMPTY, "TestPerform with a question left returns empty");
  for (BSTR text : texts) SysFreeString(text);

  // Refusals of the frame and of the conversion.
  VARIANT three[3] = {Int(1), Int(2), Int(3)};
  DISPPARAMS too_many{three, nullptr, 3, 0};
  // 99 is a value the callee must overwrite, so 0 afterwards shows it named the argument.
  UINT arg_error = 99;
  Check(object->Invoke(320, IID_NULL, 0, DISPATCH_METHOD, &too_many, nullptr, nullptr,
                       &arg_error) == DISP_E_BADPARAMCOUNT,
        "DISP_E_BADPARAMCOUNT");
  VARIANT in1[1];
  VariantInit(&in1[0]);
  V_VT(&in1[0]) = VT_BSTR;
  V_BSTR(&in1[0]) = SysAllocString(L"seven");
  DISPPARAMS zuka{in1, nullptr, 1, 0};
  // Text that is no number, given to 301, is refused at argument index 0, the only one.
  Check(object->Invoke(301, IID_NULL, 0, DISPATCH_METHOD, &zuka, nullptr, nullptr, &arg_error) ==
                DISP_E_TYPEMISMATCH &&
            arg_error == 0,
        "zuka(\"seven\"): DISP_E_TYPEMISMATCH at argument 0");
  VariantClear(&in1[0]);
  VARIANT two[2];
  VariantInit(&two[0]);
  // The object sits at index 0, which is the last of the two arguments to 320. It is refused there
  // by type, not by count.
  V_VT(&two[0]) = VT_UNKNOWN;
  V_UNKNOWN(&two[0]) = object;
  two[1] = Int(4);
  DISPPARAMS save{two, nullptr, 2, 0};
  arg_error = 99;
  Check(object->Invoke(320, IID_NULL, 0, DISPATCH_METHOD, &save, nullptr, nullptr, &arg_error) ==
                DISP_E_TYPEMISMATCH &&
            arg_error == 0,
        "an object argument: DISP_E_TYPEMISMATCH at its index");
  // A property put on 307 of this object is refused as a missing member.
  Check(object->Invoke(307, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, nullptr, nullptr, nullptr) ==
            DISP_E_MEMBERNOTFOUND,
        "a read-only property refuses a write");
  VariantClear(&result);
  object->Release();
  // Every object made in this function has been released, so the library may unload.
  Check(dm.can_unload_now() == S_OK, "all objects gone");
}

// ErrMsg keeps whatever variant it is given: each kind goes in and comes back out.
void TestValueKinds(const Library& sorrel) {
  IDispatch* object = NewObject(sorrel, kWebUtls);
  Check(object != nullptr, "a WebUtls object");
  if (object == nullptr) return;
  // The uppercase name resolves to the same id, 307.
  const DISPID err_msg = IdOf(object, L"ERRMSG");
  Check(err_msg == 307, "ErrMsg is 307");
  struct Case {
    const char* what;
    VARTYPE in_type;
    VARTYPE out_type;  // what comes back
  };
  VARIANT in;
  // An unsigned byte comes back widened to VT_I2, and 200 fits. An omitted argument (VT_ERROR with
  // DISP_E_PARAMNOTFOUND) comes back as VT_EMPTY.
  const Case cases[] = {{"VT_EMPTY", VT_EMPTY, VT_EMPTY}, {"VT_NULL", VT_NULL, VT_NULL},
                        {"VT_I1", VT_I1, VT_I1},          {"VT_UI1 as VT_I2", VT_UI1, VT_I2},
                        {"VT_I2", VT_I2, VT_I2},          {"VT_I4", VT_I4, VT_I4},
                        {"VT_R8", VT_R8, VT_R8},          {"VT_BOOL", VT_BOOL, VT_BOOL},
                        {"VT_DATE", VT_DATE, VT_DATE},    {"VT_BSTR", VT_BSTR, VT_BSTR},
                        {"an omitted argument as empty", VT_ERROR, VT_EMPTY}};
  // Text with an embedded NUL, an umlaut and a character beyond 16 bits (a surrogate pair).
  const wchar_t text[] = L"a\0\u00E4\U0001F600";
  // On Windows wchar_t has 16 bits, so the array holds a, NUL, the umlaut, two surrogate units and
  // the terminator: 6 units, giving a length of 5. The explicit length keeps the embedded NUL,
  // where wcslen would stop at 1.
  const UINT text_length = sizeof(text) / sizeof(wchar_t) - 1;
  for (const Case& c : cases) {
    VariantInit(&in);
    V_VT(&in) = c.in_type;
    switch (c.in_type) {
      case VT_I1: V_I1(&in) = -100; break;
      case VT_UI1: V_UI1(&in) = 200; break;
      case VT_I2: V_I2(&in) = -30000; break;
      case VT_I4: V_I4(&in) = 2000000000; break;
      case VT_R8: V_R8(&in) = 0.1; break;
      case VT_BOOL: V_BOOL(&in) = VARIANT_TRUE; break;
      case VT_DATE: V_DATE(&in) = 42000.5; break;
      case VT_BSTR: V_BSTR(&in) = SysAllocStringLen(text, text_length); break;
      case VT_ERROR: V_ERROR(&in) = DISP_E_PARAMNOTFOUND; break;
      default: break;
    }
    Check(Put(object, err_msg, in) == S_OK, c.what);
    VARIANT out;
    VariantInit(&out);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const HRESULT hr =
        object->Invoke(err_msg, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
    Check(hr == S_OK && V_VT(&out) == c.out_type, c.what, V_VT(&out));
    bool same = true;
    switch (c.in_type) {
      case VT_I1: same = V_I1(&out) == -100; break;
      case VT_UI1: same = V_I2(&out) == 200; break;
      case VT_I2: same = V_I2(&out) == -30000; break;
      case VT_I4: same = V_I4(&out) == 2000000000; break;
      case VT_R8: same = V_R8(&out) == 0.1; break;
      case VT_BOOL: same = V_BOOL(&out) == VARIANT_TRUE; break;
      case VT_DATE: same = V_DATE(&out) == 42000.5; break;
      case VT_BSTR:
        // Length and wmemcmp compare all 5 units, so the embedded NUL and the surrogate pair must
        // survive the round trip.
        same = SysStringLen(V_BSTR(&out)) == text_length &&
               wmemcmp(V_BSTR(&out), text, text_length) == 0;
        break;
      default: break;
    }
    Check(same, c.what);
    VariantClear(&in);
    VariantClear(&out);
  }

  // A reference to a variable: read through it; a reference to an object is refused.
  LONG number = 77;
  VariantInit(&in);
  V_VT(&in) = VT_BYREF | VT_I4;
  V_I4REF(&in) = &number;
  // A by-reference number is read through the pointer. Nothing is allocated, so the VariantInit
  // below needs no VariantClear first.
  Check(Put(object, err_msg, in) == S_OK, "VT_BYREF|VT_I4");
  VariantInit(&in);
  V_VT(&in) = VT_DISPATCH;
  V_DISPATCH(&in) = object;
  // An object variant is refused with DISP_E_TYPEMISMATCH.
  Check(Put(object, err_msg, in) == DISP_E_TYPEMISMATCH, "VT_DISPATCH refused");
  object->Release();
}

// Apartment-model objects on several threads at once: each thread its own apartment and
// objects, created, called and released many times; the library's count of live objects must
// come back to nothing. Prints the rate of create-call-release cycles.
void TestThreads(const Library& sorrel) {
  // 4 threads x 300 cycles = 1200 create-call-release cycles. At 600 ms elapsed, the printed rate
  // is 1000 x 1200 / 600 = 2000 per second.
  constexpr int kThreads = 4;
  constexpr int kCycles = 300;
  // Shared by all threads. lib is only read, and failures is changed only with
  // InterlockedIncrement, since the threads run at once.
  struct Work {
    const Library* lib;
    LONG failures;
  } work{&sorrel, 0};
  // The lambda captures nothing, so it converts to the plain function pointer CreateThread takes.
  // Its state comes only through the argument.
  const auto run = [](void* argument) -> DWORD {
    Work& w = *static_cast<Work*>(argument);
    // Each thread enters its own single-threaded apartment before creating objects, and leaves it
    // after its last Release.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (int i = 0; i < kCycles; ++i) {
      IDispatch* object = NewObject(*w.lib, kWebUtls);
      bool ok = object != nullptr;
      if (object) {
        // The text is unique per thread and cycle, so an answer crossed between threads fails the
        // comparison.
        const std::wstring plain =
            L"thread " + std::to_wstring(GetCurrentThreadId()) + L" " + std::to_wstring(i);
        VARIANT arg = Text(plain.c_str());
        VARIANT secret;
        VariantInit(&secret);
        DISPPARAMS one{&arg, nullptr, 1, 0};
        // Member 4 turns the text into a second value, and member 3 must turn that value back into
        // the same text.
        ok = object->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &one, &secret, nullptr, nullptr) ==
             S_OK;
        VARIANT back;
        VariantInit(&back);
        DISPPARAMS again{&secret, nullptr, 1, 0};
        // When the first call failed, the short circuit skips the second, so ok stays false.
        ok = ok &&
             object->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &again, &back, nullptr, nullptr) ==
                 S_OK &&
             V_VT(&back) == VT_BSTR && plain == V_BSTR(&back);
        VariantClear(&arg);
        VariantClear(&secret);
        VariantClear(&back);
        object->Release();
      }
      if (!ok) InterlockedIncrement(&w.failures);
    }
    CoUninitialize();
    return 0;
  };
  const ULONGLONG start = GetTickCount64();
  HANDLE threads[kThreads];
  for (HANDLE& thread : threads) {
    thread = CreateThread(nullptr, 0, run, &work, 0, nullptr);
  }
  // TRUE waits until every thread has ended before the time is taken.
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  const ULONGLONG elapsed = GetTickCount64() - start;
  for (HANDLE thread : threads) CloseHandle(thread);
  Check(work.failures == 0, "every cycle on every thread answered its own text", work.failures);
  // After all threads end, no object may still hold the library.
  Check(sorrel.can_unload_now() == S_OK, "no object left after the threads");
  std::printf(
      "threads: %d x %d create-encipher-decipher-release cycles in %llu ms (%.0f per second)\n",
      kThreads, kCycles, elapsed,
      elapsed ? 1000.0 * kThreads * kCycles / static_cast<double>(elapsed) : 0.0);
}

}  // namespace

// Expects exactly three paths. A wrong count exits with 2, which is kept apart from 1 for failed
// checks.
int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::printf("usage: entry_points_test SORREL_DLL QUIZBOX_DLL DATABASE_FILE\n");
    return 2;
  }
  // The main thread enters an apartment too, since the tests below create and call objects on it.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const Library sorrel = Load(argv[1]);
  const Library dm = Load(argv[2]);
  // The tests run only when both DLLs and all four entry points loaded. TestEntryPoints goes first
  // because it expects no dm object alive.
  if (g_failures == 0) {
    TestEntryPoints(dm, sorrel);
    TestDispatch(dm, argv[3]);
    TestValueKinds(sorrel);
    TestThreads(sorrel);
  }
  CoUninitialize();
  // When all pass, the format has no conversion, and printf ignores the extra argument.
  std::printf(
      g_failures == 0 ? "entry_points_test: all passed\n" : "entry_points_test: %d failed\n",
      g_failures);
  return g_failures == 0 ? 0 : 1;
}
