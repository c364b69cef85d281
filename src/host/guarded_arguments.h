// GuardedArguments: which values of a step name a database or a place in the file system.
//
// This is the host's knowledge of the two interfaces: ConStr writes and the connection
// arguments of checkout, checkin, ULXUploadDraft and GetThumbnail name a database; the
// document folders, the files handed to checkin, ULXUploadDraft and FileProperties, and the
// language file name places that a member reads, writes or deletes. Pure; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frame/dispatch_table.h"

namespace sorrel::host {

enum class ArgumentRole {
  kDatabase,      // a connection string
  kFolder,        // a folder the member writes into (it adds the delimiter)
  kFolderPrefix,  // a folder and the start of a file name: files go beside its last "/"
  kFile,          // a file the member reads, writes or deletes
};

struct GuardedArgument {
  size_t index = 0;  // position among the step's values (a property write: 0)
  ArgumentRole role = ArgumentRole::kFile;
};

// The guarded values of one operation of the object with that ProgID; none for the others.
std::vector<GuardedArgument> GuardedArgumentsOf(const std::string& progid, const Operation& operation);

}  // namespace sorrel::host
