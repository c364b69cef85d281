/*
 * Writes a fixed INI-style text of German captions, list entries and messages to a file. The text
 * goes out as one block, so it replaces whatever the file held before.
 */
#include "refdb/demo_language_file.h"

#include <fstream>

#include "frame/error.h"
#include "frame/file_path.h"

namespace sorrel::refdb {
namespace {

// The sections hold key=value lines, each ending in CR LF. The "%:Company:" in Welcome is stored
// as written; nothing here expands it.
constexpr const char* kDemoLanguageText =
    "[Common]\r\n"
    "LanguageName=Deutsch\r\n"
    "\r\n"
    "[Main]\r\n"
    "Company=Muster GmbH\r\n"
    "\r\n"
    "[Captions]\r\n"
    "Notify Central Pre Approver with mail=Zentralen Vorprüfer per Mail benachrichtigen\r\n"
    "Notify approver with mail=Genehmiger per Mail benachrichtigen\r\n"
    "Notify next approver with mail=Nächsten Genehmiger per Mail benachrichtigen\r\n"
    "Notify approver 2 with mail=Genehmiger 2 per Mail benachrichtigen\r\n"
    "Notify approver 3 with mail=Genehmiger 3 per Mail benachrichtigen\r\n"
    "Notify publisher with mail=Freigeber per Mail benachrichtigen\r\n"
    "Welcome=Willkommen bei %:Company:\r\n"
    "\r\n"
    "[Lists]\r\n"
    "Creator=Ersteller\r\n"
    "PreApprover=Zentraler Vorprüfer\r\n"
    "Approver1=Genehmiger 1\r\n"
    "ApproverExtended=Weiterer Genehmiger\r\n"
    "Approver2=Genehmiger 2\r\n"
    "Approver3=Genehmiger 3\r\n"
    "PublishedBy=Freigegeben von\r\n"
    "\r\n"
    "[Messages]\r\n"
    "Document checked out=Dokument ausgecheckt\r\n"
    "Test passed=Test bestanden\r\n"
    "Test failed=Test nicht bestanden\r\n";

}  // namespace

void WriteDemoLanguageFile(const std::string& path) {
  // Binary mode keeps the CR LF endings byte for byte on every platform, and trunc drops any
  // older, longer content.
  std::ofstream out(Utf8Path(path), std::ios::binary | std::ios::trunc);
  out << kDemoLanguageText;
  out.flush();
  // The flush comes before the check so that a failed write of buffered bytes shows in the stream
  // state. A file that could not be opened fails the same check.
  if (!out) throw Error("Cannot write the demo language file " + path);
}

}  // namespace sorrel::refdb
