// Document retrieval: GetDoc, GetDraft, GetPDF and GetHistory with their workers. The member
// names the file and answers its path enciphered; the worker runs the procedure, expands
// the stored content into the file and records the view event.
//
// Every document or event id from the page reaches SQL quoted. A document id that goes into a
// file name must be fit for one (no folder, no "..", no control character), and the names
// are cut to what the file system takes.
#include <exception>
#include <string>

#include "codecs/contents_codec.h"
#include "codecs/file_hash.h"
#include "codecs/file_name.h"
#include "codecs/file_tools.h"
#include "common/codepage.h"
#include "common/connection_string_mask.h"
#include "common/document_codes.h"
#include "common/sql_quote.h"
#include "common/sql_tools.h"
#include "db/value.h"
#include "frame/file_path.h"
#include "frame/file_system.h"
#include "webutls/document_file.h"
#include "webutls/member_helpers.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

using db::Value;

constexpr const char* kDefaultFileMask = "%n (%id)";

}  // namespace

Variant TWebUtls::GetDoc(const Variant& docpath, const Variant&) {
  RequireIdSafeInFileName(FDocumentID);  // the mask puts it into the file name
  FDocActions->Init(&rh, FDocumentID, FUserID, FIP);  // a failing read fails the call
  const std::string ext = DocumentExtension(cULX, "DocumentPublished", FDocumentID);
  const bool archived = SQLGetInteger(cULX, "select Archive from Documents where DocumentID  = " +
                                                Quoted(FDocumentID)) == 1;
  const int32_t status = archived ? kStatusArchive : FDocActions->Status();
  const std::string name = SafeName(FDocActions->Description());
  // A stored code goes in as it stands, but it does not open folders of its own.
  const std::string code = WithoutPathCharacters(FDocActions->Documentcode());

  std::string mask =
      status == kStatusExpired || status == kStatusWithdrawn || status == kStatusArchive
          ? SQLGetString(cULX, "select FileMask from DocumentFileMask where docStatus=" +
                                   std::to_string(status))
          : SQLGetString(cULX, "select docFmtPublished from SetGeneral where id=1");
  if (mask.empty()) mask = kDefaultFileMask;
  mask = ReplaceFirstUncut(mask, "%id", FDocumentID);

  // Reduced before writing, so that the file written and the path answered agree.
  const std::string target = FitNameToFileSystem(name, [&](std::string_view fitted) {
    const std::string filled =
        ReplaceFirstUncut(ReplaceFirstUncut(mask, "%n", fitted), "%c", code);
    return ReduceTo8Bit(docpath.AsText() + filled + ext);
  });
  return HandOutDocumentFile(
      log_,
      {"ConnString:" + MaskConnectionPasswords(cULX.ConnectionString()), "Filename:" + target,
       "Extension:" + ext, "ContactID:" + FUserID},
      target, [&](const std::string& file) { UlxDocumentView(file, FDocumentID, FUserID, FIP); });
}

void TWebUtls::UlxDocumentView(const std::string& aDocument, const std::string& aDocID,
                               const std::string& aContactID, const std::string& aIP) {
  log_.Write("Runlevel: 1");
  const bool exists = FileExists(aDocument);
  std::string hash;
  if (exists) {
    log_.Write("Getting hash");
    hash = GetFileHash(aDocument);
    log_.Write("hash: " + hash);
  }
  log_.Write("Reading file from server");
  DataSetClose(spDocView);
  spDocView.SetParam("@DocID", Value::Text(aDocID));
  // Without a file no hash is sent. (Keeping the hash of an earlier call on this object, as
  // the parameter would by itself, made the procedure answer "current" for a file that is
  // not there, and nothing was written.)
  spDocView.SetParam("@hddHash", exists ? Value::Text(hash) : Value::Null());
  log_.Write("Runlevel: 2");
  try {
    spDocView.Open();
    log_.Write("Runlevel: 2.1");
  } catch (const std::exception& e) {
    log_.Write("runlevel: 3 " + std::string(e.what()));
  }
  log_.Write("Runlevel: 3.1");
  const db::ResultSet& result = spDocView.Result();  // throws when opening failed
  // A file left as it was keeps the hash taken above; one written anew has the hash of the
  // bytes written, or none when writing failed (then HashOfFile reads what is there).
  if (StatusOf(result) != kNoContentToWrite) {  // else the copy on disk is current and stays
    if (!result.Eof()) hash = FieldSaveToFile(log_, aDocument, result, "DocumentBinary");
    spDocView.Close();
  }
  AddActionToLog(kEventDocumentViewed, aDocID, HashOfFile(hash, aDocument), aContactID, aIP);
}

Variant TWebUtls::GetDraft(const Variant& docpath, const Variant&) {
  const std::string ext = DocumentExtension(cULX, "DocumentDrafts", FDocumentID);
  const std::string target =
      FitNameToFileSystem(DocumentSafeName(cULX, FDocumentID), [&](std::string_view fitted) {
        return docpath.AsText() + std::string(fitted) + ext;
      });
  return HandOutDocumentFile(
      log_, {"Filename:" + target, "Extension:" + ext, "ContactID:" + FUserID}, target,
      [&](const std::string& file) { UlxDocumentDraftView(file, FDocumentID, FUserID, FIP); });
}

void TWebUtls::UlxDocumentDraftView(const std::string& aDocument, const std::string& aDocID,
                                    const std::string& aContactID, const std::string& aIP) {
  for (const std::string& line : {std::string("UlxDocumentDraftView"), aDocument, aDocID,
                                  std::string("Runlevel: 1"), std::string("Reading file from server")}) {
    log_.Write(line);
  }
  DataSetClose(spDocDraftView);
  spDocDraftView.SetParam("@DocID", Value::Text(aDocID));
  log_.Write("Runlevel: 2");
  try {
    spDocDraftView.Open();
    log_.Write("Runlevel: 2.1");
  } catch (const std::exception& e) {
    log_.Write("runlevel: 3 " + std::string(e.what()));
  }
  log_.Write("Runlevel: 3.1");
  const int32_t status = StatusOf(spDocDraftView.Result());  // throws when opening failed
  log_.Write("Status: " + std::to_string(status));
  std::string written;
  try {
    if (status == kContentFollows) {
      const db::ResultSet& result = spDocDraftView.Result();
      if (!result.Eof()) {
        DeleteFileIfExists(aDocument);
        written = FieldSaveToFile(log_, aDocument, result, "DocumentBinary");
      }
      spDocDraftView.Close();
    }
  } catch (const std::exception& e) {
    log_.Write("UlxDocumentDraftView - Error" + std::string(e.what()));
  }
  AddActionToLog(kEventDraftViewed, aDocID, HashOfFile(written, aDocument), aContactID, aIP);
}

Variant TWebUtls::GetPDF(const Variant& docpath) {
  const std::string target =
      FitNameToFileSystem(DocumentSafeName(cULX, FDocumentID), [&](std::string_view fitted) {
        return docpath.AsText() + std::string(fitted) + ".pdf";
      });
  cULX.Open();  // a connection that cannot open fails the call
  return HandOutDocumentFile(
      log_,
      {"ConnString:" + MaskConnectionPasswords(cULX.ConnectionString()), "Filename:" + target,
       "ContactID:" + FUserID, "DocumentID:" + FDocumentID},
      target, [&](const std::string& file) { UlxPDFView(file, FDocumentID, FUserID, FIP); });
}

void TWebUtls::UlxPDFView(const std::string& aDocument, const std::string& aDocID,
                          const std::string& aContactID, const std::string& aIP) {
  DeleteFileIfExists(aDocument);
  DataSetClose(spPDFView);
  spPDFView.SetParam("@DocID", Value::Text(aDocID));
  try {
    spPDFView.Open();
  } catch (const std::exception& e) {
    log_.Write("UlxPDFView: " + std::string(e.what()));
  }
  const db::ResultSet& result = spPDFView.Result();  // throws when opening failed
  std::string written;
  if (StatusOf(result) != kNoContentToWrite) {  // else no rendition is ready: no file then
    if (!result.Eof()) written = FieldSaveToFile(log_, aDocument, result, "DocumentBinary");
    spPDFView.Close();
  }
  AddActionToLog(kEventDocumentViewed, aDocID, HashOfFile(written, aDocument), aContactID, aIP);
}

Variant TWebUtls::GetHistory(const Variant& docpath, const Variant& eventid) {
  std::string folder = WithTrailingDelimiter(docpath.AsText());
  folder += "history";
  folder += kPathDelimiter;
  // A folder that cannot be made is no failure here: fetching the file then fails and is logged.
  if (!IsFolder(folder)) CreateFolderChain(folder);

  const std::string event = eventid.AsText();
  const std::string docid =
      SQLGetString(cULX, "select DocumentID from DocumentBackups where EventID = " + Quoted(event));
  const std::string ext =
      SQLGetString(cULX, "select extension from DocumentBackups where EventID = " + Quoted(event));
  const std::string target =
      FitNameToFileSystem(DocumentSafeName(cULX, docid), [&](std::string_view fitted) {
        return folder + std::string(fitted) + ext;
      });
  if (FileExists(target)) {
    log_.Write("Deleted:" + target);
    DeleteFileIfExists(target);
  }
  return HandOutDocumentFile(
      log_,
      {"ConnString:" + MaskConnectionPasswords(cULX.ConnectionString()), "Filename:" + target,
       "ContactID:" + FUserID},
      target, [&](const std::string& file) { GetHistoryDoc(file, event, FUserID, FIP); });
}

void TWebUtls::GetHistoryDoc(const std::string& aDocument, const std::string& aEventID,
                             const std::string&, const std::string&) {
  try {
    if (!FileExists(aDocument)) {
      DataSetClose(spHistoryFile);
      spHistoryFile.SetParam("@action", Value::Text("file"));
      spHistoryFile.SetParam("@DocID", Value::Text(aEventID));  // the event names the version
      spHistoryFile.Open();
      const db::ResultSet& result = spHistoryFile.Result();
      if (result.Eof() || result.Field("DocumentBinary").ByteSize() == 0) {
        log_.Write("File not saved:" + aDocument);
      } else {
        log_.Write("Saving:" + aDocument);
        FieldSaveToFile(log_, aDocument, result, "DocumentBinary");
        log_.Write("Done saving:" + aDocument);
      }
    }
  } catch (const std::exception& e) {
    log_.Write("GetHistoryDoc:" + std::string(e.what()));
  }
  DataSetClose(spHistoryFile);
}

}  // namespace sorrel
