/*
 * Picks out, from an operation's parameter list, the positions whose role names a database, a
 * file-system place, the acting user or the client's address. The guards then check only those
 * values. Both list functions share one filter loop, and PositionOfRole finds a single role.
 */
#include "host/guarded_arguments.h"

namespace sorrel::host {
namespace {

template <typename Predicate>
std::vector<GuardedArgument> ArgumentsWhere(const Operation& operation, Predicate wanted) {
  std::vector<GuardedArgument> arguments;
  for (size_t i = 0; i < operation.params.size(); ++i) {
    // Positions are kept in parameter order, each with its role.
    if (wanted(operation.params[i].role)) arguments.push_back({i, operation.params[i].role});
  }
  return arguments;
}

}  // namespace

bool NamesDatabaseOrPlace(ArgumentRole role) {
  using enum ArgumentRole;
  return role == kDatabase || role == kFolder || role == kFolderPrefix || role == kFile;
}

bool NamesIdentity(ArgumentRole role) {
  return role == ArgumentRole::kContact || role == ArgumentRole::kClientAddress;
}

std::vector<GuardedArgument> DatabasesAndPlacesOf(const Operation& operation) {
  return ArgumentsWhere(operation, NamesDatabaseOrPlace);
}

std::vector<GuardedArgument> IdentityValuesOf(const Operation& operation) {
  return ArgumentsWhere(operation, NamesIdentity);
}

int PositionOfRole(const Operation& operation, ArgumentRole role) {
  for (size_t i = 0; i < operation.params.size(); ++i) {
    if (operation.params[i].role == role) return static_cast<int>(i);
  }
  // No parameter has the role.
  return -1;
}

}  // namespace sorrel::host
