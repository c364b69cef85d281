// InsertWithNewId: writes a row under a new time-stamp identifier, and draws another when
// the database already holds one with that key.
//
// The identifiers are unique among the processes of one machine; several machines on one
// database can still meet in the same millisecond, and the later insert must not lose its
// row for that. Thread-safe as NewTimeStampID.
#pragma once

#include <functional>
#include <string>

namespace sorrel {

class Env;

// How often an insert is tried before its duplicate key is passed on.
inline constexpr int kNewIdAttempts = 5;

// id := NewTimeStampID(env) (unless id holds one already, drawn and shown by the caller), then
// insert(id); while that throws DuplicateKeyError, a new id and insert(id) again, at most
// kNewIdAttempts calls in all. Afterwards id holds the id of the last call, also when it
// threw. Every other error, and the last duplicate, propagate.
void InsertWithNewId(Env& env, std::string& id, const std::function<void(const std::string&)>& insert);

}  // namespace sorrel
