// The library's count of live objects and class-factory locks, which DllCanUnloadNow asks.
//
// Every automation object counts itself from construction to destruction; LockServer(TRUE)
// and LockServer(FALSE) count the locks. The class factories themselves are static and do
// not count. Thread-safe: objects of apartment-model servers live on many threads.
#pragma once

namespace sorrel::com {

void ObjectCreated();
void ObjectDestroyed();
void LockModule();
void UnlockModule();
// True when no object is alive and no lock is held.
bool ModuleCanUnload();

}  // namespace sorrel::com
