// document_file: the steps the members that write a document into a file for the page share
// (checkout, GetDoc, GetDraft, GetPDF and GetHistory): the extension with its fall-back, the
// description as a safe name, and the hand-out that logs the file, runs the worker and answers
// the path (or the worker's error) enciphered. The name is fitted to the file system by
// FitNameToFileSystem (codecs/file_name.h) around the member's own composition of the path.
//
// The statement texts are those of the members; every id reaches SQL quoted. Stateless; the
// connection and log are used by one thread at a time, as their object is.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/variant.h"

namespace sorrel {

class DebugLog;
namespace db {
class Connection;
}

// The extension `table` holds for the document ("DocumentDrafts" or "DocumentPublished"), or
// the one of "Documents" when that is empty ("" when neither has one).
std::string DocumentExtension(db::Connection& cn, const char* table,
                              const std::string& document_id);

// The document's description from "Documents" as a safe file name (SafeName).
std::string DocumentSafeName(db::Connection& cn, const std::string& document_id);

// Writes `log_lines` to the log, then write(target). Answers target, or in its place the
// message of an error that write let through, reduced to 8-bit and enciphered. Never throws
// what write throws.
Variant HandOutDocumentFile(const DebugLog& log, const std::vector<std::string>& log_lines,
                            const std::string& target,
                            const std::function<void(const std::string& target)>& write);

}  // namespace sorrel
