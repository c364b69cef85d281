/*
 * Keeps two atomic counters, live objects and factory locks, and the module can unload only when
 * both are zero.
 */
#include "com/module_lock.h"

#include <atomic>

namespace sorrel::com {
namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

}  // namespace

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }
void LockModule() { ++g_locks; }
void UnlockModule() { --g_locks; }
bool ModuleCanUnload() { return g_objects.load() == 0 && g_locks.load() == 0; }

}  // namespace sorrel::com
