/*
 * Shared steps for members that write a document into a file for the page: the extension look-up
 * with its fall-back, the description as a safe name, and the hand-out that logs, runs the writer
 * and answers the enciphered path or error.
 */
#include "webutls/document_file.h"

#include <exception>

#include "codecs/file_name.h"
#include "common/debug_log.h"
#include "common/sql_quote.h"
#include "common/sql_tools.h"
#include "webutls/member_helpers.h"

namespace sorrel {

std::string DocumentExtension(db::Connection& cn, const char* table,
                              const std::string& document_id) {
  const std::string where = " where DocumentID = " + Quoted(document_id);
  std::string ext = SQLGetString(cn, std::string("select extension from ") + table + where);
  // An empty extension in the given table, including no matching row there, falls back to the
  // Documents row.
  if (ext.empty()) ext = SQLGetString(cn, "select extension from Documents" + where);
  return ext;
}

std::string DocumentSafeName(db::Connection& cn, const std::string& document_id) {
  return SafeName(SQLGetString(
      cn, "select Description from Documents where DocumentID = " + Quoted(document_id)));
}

Variant HandOutDocumentFile(const DebugLog& log, const std::vector<std::string>& log_lines,
                            const std::string& target,
                            const std::function<void(const std::string& target)>& write) {
  for (const std::string& line : log_lines) log.Write(line);
  std::string answer = target;
  try {
    write(target);
  } catch (const std::exception& e) {
    // The error text takes the place of the path, so the page receives it enciphered and learns of
    // the failure only from that text.
    answer = e.what();
  }
  return Variant::Text(Enciphered(answer));
}

}  // namespace sorrel
