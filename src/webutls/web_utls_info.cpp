// Info and CheckIDs: the small members of the WebUtls object.

#include <cstdio>

#include "common/com_server.h"
#include "common/div_utls.h"
#include "frame/error.h"
#include "frame/file_system.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

// The registry looks the object's own ProgID up in this spelling.
constexpr const char* kOwnProgID = "sorrel.WebUtls";

// The local last-write date of the file as "yyyymmdd". Throws Error when there is no file.
std::string FileDateText(const std::string& file) {
  const std::optional<LocalDateTime> written = LastWriteTimeOf(file);
  if (!written) {
    throw Error("Info: no file date for the server file \"" + file +
                "\" (not registered or not present)");
  }
  char text[40];
  std::snprintf(text, sizeof(text), "%04d%02d%02d", written->year, written->month, written->day);
  return text;
}

}  // namespace

Variant TWebUtls::Info(const Variant& what) {
  const std::string file = GetComServerFile(env_, kOwnProgID);
  // Null equals no number; any other variant must convert to one.
  if (what.IsNull()) return Variant();
  const double number = what.AsDouble();
  if (number == 1) return Variant::Text(file);
  if (number == 2) return Variant::Text(FileDateText(file));
  return Variant();
}

bool TWebUtls::CheckIDs() {
  bool valid = true;
  if (!IsValidID(FUserID)) {
    FErrMsg = Variant::Text("Ungültige UserID :" + FUserID);
    valid = false;
  }
  if (!IsValidID(FDocumentID)) {
    FErrMsg = Variant::Text("Ungültige DocumentID:" + FDocumentID);
    valid = false;
  }
  return valid;
}

}  // namespace sorrel
