// GuardedArguments: which values of a step the host's guards look at.
//
// The dispatch tables (frame/dispatch_table.h) give every parameter and every written
// property its role; this reads the roles, so the guards cover whatever the tables declare:
// AccessPolicy checks the values naming a database or a place in the file system,
// ActingUserGuard binds the values naming the acting user or the client's address and finds
// the connection and the document of its checks. Pure; thread-safe.
#pragma once

#include <cstddef>
#include <vector>

#include "frame/dispatch_table.h"

namespace sorrel::host {

struct GuardedArgument {
  size_t index = 0;  // position among the step's values (a property write: 0)
  ArgumentRole role = ArgumentRole::kPlain;
};

// kDatabase, kFolder, kFolderPrefix, kFile.
bool NamesDatabaseOrPlace(ArgumentRole role);
// kContact, kClientAddress.
bool NamesIdentity(ArgumentRole role);

// The values of `operation` naming a database or a place, in order.
std::vector<GuardedArgument> DatabasesAndPlacesOf(const Operation& operation);
// The values of `operation` naming the acting user or the client's address, in order.
std::vector<GuardedArgument> IdentityValuesOf(const Operation& operation);
// The position of the first value of `operation` with that role, or -1.
int PositionOfRole(const Operation& operation, ArgumentRole role);

}  // namespace sorrel::host
