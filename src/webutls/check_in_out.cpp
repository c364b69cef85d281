// Check-out, check-in and upload: checkout (UlxDocumentEdit), checkin (UlxDocumentCheckIn,
// the three procedure steps check, start and end), ULXUploadDraft and FileProperties.
// ULXUploadDraft deletes the file handed to it in every outcome; checkin too, except when
// the content could not be stored ("Can not check in - ..." in `error`): then the file is
// the user's only copy of the edits and stays.
//
// Every document id from the page reaches SQL quoted.
#include <exception>
#include <string>

#include "codecs/contents_codec.h"
#include "codecs/file_hash.h"
#include "codecs/file_name.h"
#include "codecs/file_tools.h"
#include "common/connection_string_mask.h"
#include "common/div_utls.h"
#include "common/document_codes.h"
#include "common/new_id_insert.h"
#include "common/sql_quote.h"
#include "common/sql_tools.h"
#include "db/value.h"
#include "frame/automation_date.h"
#include "frame/env.h"
#include "webutls/document_file.h"
#include "webutls/member_helpers.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

using db::Value;

// The folder of documents whose page names none.
constexpr const char* kDefaultFolderID = "20100429102126000";
// The answers of checkin and ULXUploadDraft that the pages rely on.
constexpr int32_t kCarriedOut = 0;
constexpr int32_t kBlockedExtension = 1;
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kAlreadyUploaded = 3;  // ULXUploadDraft: a draft with the same content exists
constexpr int32_t kFileLacksId = 4;      // checkin: the file name lacks the document id

constexpr int32_t kTemplateDraftUploaded = 12;

std::string FolderOrDefault(const Variant& folderid) {
  std::string folder = folderid.AsText();
  return folder.empty() ? kDefaultFolderID : folder;
}

// Why the store step found nothing to store, although the file had passed the refusals: the
// file is gone, empty, 2 GiB or more, or unreadable ("Can not check in - ..." and the file).
std::string NothingStoredReason(const std::string& file) {
  if (!FileExists(file)) return "Can not check in - file not found: " + file;
  const int32_t size = GetFileSizeByName(file);
  if (size == 0) return "Can not check in - file is empty: " + file;
  if (size < 0) return "Can not check in - file is too large (2 GiB or more): " + file;
  return "Can not check in - file could not be read: " + file;
}

// The name of an uploaded document without one of its own: the file's name without its
// extension, "_" read as blanks.
std::string NameFromFile(const std::string& filename) {
  std::string name = ReplaceFirstUncut(ExtractFileName(filename), ExtractFileExt(filename), "");
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  return name;
}

// What the blocked-extension check of checkin and ULXUploadDraft found.
enum class ExtensionCheck { kAllowed, kBlocked, kListUnreadable };

// Reads the list of blocked extensions into `list` (or, when it cannot be read, the error's
// text). A piece of the list counts: ".j" is blocked by ".js"; an empty ext never is. The check
// guards what may be stored, so a list that cannot be read lets nothing through.
ExtensionCheck CheckBlockedExtension(db::Connection& cn, const std::string& ext,
                                     std::string& list) {
  std::string failure;
  if (!SQLTryGetString(cn, "select lower(blockedextensions) from websettings where id=1", list,
                       &failure)) {
    list = failure;
    return ExtensionCheck::kListUnreadable;
  }
  const bool blocked = !ext.empty() && list.find(ext) != std::string::npos;
  return blocked ? ExtensionCheck::kBlocked : ExtensionCheck::kAllowed;
}

std::string UnreadableListReason(const std::string& failure) {
  return "the list of blocked extensions could not be read: " + failure;
}

}  // namespace

// ---- checkout ----------------------------------------------------------------------------

Variant TWebUtls::checkout(const Variant& conn, const Variant& docpath, const Variant& docid,
                           const Variant&, const Variant& contactid, const Variant& ip,
                           const Variant&, Variant& error) {
  const std::string id = docid.AsText();
  RequireIdSafeInFileName(id);  // it goes into the file name; nothing is done before
  cULXSetConnection(conn.AsText());
  const std::string ext = DocumentExtension(cULX, "DocumentDrafts", id);
  // The file is written, and answered, under the full name.
  const std::string target =
      FitNameToFileSystem(DocumentSafeName(cULX, id), [&](std::string_view fitted) {
        return docpath.AsText() + std::string(fitted) + "[" + id + "]" + ext;
      });
  std::string message;
  const Variant answer = HandOutDocumentFile(
      log_,
      {"Checkout - ConnString:" + MaskConnectionPasswords(cULX.ConnectionString()),
       "Checkout - Filename:" + target, "Checkout - Extension:" + ext,
       "Checkout - ContactID:" + contactid.AsText()},
      target, [&](const std::string& file) {
        message = UlxDocumentEdit(file, id, contactid.AsText(), ip.AsText());
      });
  error = Variant::Text(message);
  return answer;
}

std::string TWebUtls::UlxDocumentEdit(const std::string& aDocument, const std::string& aDocID,
                                      const std::string& aContactID, const std::string&) {
  std::string hash;
  try {
    DataSetClose(spDocEdit);
    spDocEdit.SetParam("@DocID", Value::Text(aDocID));
    spDocEdit.SetParam("@ContactID_Login", Value::Text(aContactID));
    spDocEdit.SetParam("@FileName", Value::Text(aDocument));
    spDocEdit.Open();
    if (spDocEdit.ReturnValue() == kCheckedOutElsewhere) {
      // In this answer "DocumentBinary" names the holding workstation.
      const std::string result =
          "Checked out by other workstation: " + spDocEdit.Result().Field("DocumentBinary").AsText();
      spDocEdit.Close();
      return result;
    }
    const db::ResultSet& content = spDocEdit.Result();
    if (StatusOf(content) == kContentFollows) {
      const std::string written = FieldSaveToFile(log_, aDocument, content, "DocumentBinary");
      if (!written.empty() || FileExists(aDocument)) hash = HashOfFile(written, aDocument);
    }
  } catch (const std::exception& e) {
    log_.Write("UlxDocumentEdit: " + std::string(e.what()));
  }
  DataSetClose(spDocEdit);
  LogDocEvent(aContactID, aDocID, "", kEventCheckedOut, hash, "");
  return std::string();
}

// ---- checkin -----------------------------------------------------------------------------

int32_t TWebUtls::checkin(const Variant& conn, const Variant& docid, const Variant& filename,
                          const Variant& userid, Variant& folderid, const Variant& ip,
                          const Variant& msg, Variant& error) {
  const std::string folder = FolderOrDefault(folderid);
  const std::string file = filename.AsText();
  const std::string id = docid.AsText();
  const std::string user = userid.AsText();
  const std::string ext = LowerTrimmed(ExtractFileExt(file));
  log_.Write("CN: " + MaskConnectionPasswords(conn.AsText()));
  log_.Write("Filename: " + file);
  log_.Write("UserID: " + user);
  log_.Write("DocID: " + id);
  log_.Write("Runlevel1");
  cULXSetConnection(conn.AsText());

  std::string list;
  std::string message;
  int32_t result = kCarriedOut;
  const ExtensionCheck extension = CheckBlockedExtension(cULX, ext, list);
  if (extension == ExtensionCheck::kListUnreadable) {
    // Refused like a blocked extension, but the file stays: it is the user's only copy.
    message = "Can not check in - " + UnreadableListReason(list);
    log_.Write(message);
    error = Variant::Text(message);
    return kBlockedExtension;
  }
  if (extension == ExtensionCheck::kBlocked) {
    message = "Blocked extension: " + ext + " - " + list;
    result = kBlockedExtension;
  } else if (!FileExists(file)) {
    message = "File not found: " + file;
    result = kFileNotFound;
  } else if (id.empty() || file.find(id) == std::string::npos) {
    message = "File must contain the ID";
    result = kFileLacksId;
  }
  if (result != kCarriedOut) {
    log_.Write(message);
    DeleteFileIfExists(file);
    error = Variant::Text(message);
    return result;
  }

  log_.Write("Runlevel2");
  CheckInOutcome outcome;
  try {
    outcome = CheckInProtocol(file, id, user, ip.AsText(), 0);
  } catch (const std::exception& e) {
    outcome.message = e.what();
    log_.Write("UlxDocumentCheckIn: " + outcome.message);
  }
  message = outcome.message;
  const std::string comment = msg.AsText();
  if (!comment.empty()) CommentInsert(id, user, comment);
  // A file whose content could not be stored is the user's only copy of the edits.
  if (!outcome.keep_file) DeleteFileIfExists(file);
  folderid = Variant::Text(folder);
  error = Variant::Text(message);
  return kCarriedOut;
}

std::string TWebUtls::UlxDocumentCheckIn(const std::string& aDocument, const std::string& aDocID,
                                         const std::string& aContactID, const std::string& aIP,
                                         int32_t CheckInPublished) {
  return CheckInProtocol(aDocument, aDocID, aContactID, aIP, CheckInPublished).message;
}

TWebUtls::CheckInOutcome TWebUtls::CheckInProtocol(const std::string& aDocument,
                                                   const std::string& aDocID,
                                                   const std::string& aContactID,
                                                   const std::string& aIP,
                                                   int32_t CheckInPublished) {
  log_.Write("Runlevel2.1");
  const std::string refusal = CheckInRefusal(aDocument, aDocID);
  if (!refusal.empty()) {
    log_.Write(refusal);
    return {refusal, false};
  }
  log_.Write("Runlevel2.4");
  const std::string hash = GetFileHash(aDocument);  // "error creating hash" when it cannot
  log_.Write("Runlevel2.5");
  if (CheckInContentUnchanged(aDocument, aDocID, hash, CheckInPublished)) {
    AddActionToLog(kEventCheckedInUnchanged, aDocID, hash, aContactID, aIP);
    return {};
  }
  log_.Write("Runlevel2.6");
  // The hash is stored with the content, so it must describe it.
  const std::string not_stored = hash == kHashErrorText ? NothingStoredReason(aDocument)
                                                        : CheckInStore(aDocument, aDocID);
  if (!not_stored.empty()) {
    log_.Write(not_stored);
    return {not_stored, true};  // no event: nothing was checked in
  }
  log_.Write("Runlevel2.7");
  AddActionToLog(kEventCheckedIn, aDocID, hash, aContactID, aIP);
  return {};
}

std::string TWebUtls::CheckInRefusal(const std::string& aDocument, const std::string& aDocID) {
  const std::string holder =
      SQLGetString(cULX, "select CheckedOutHost from Documents where DocumentID=" + Quoted(aDocID));
  const std::string here = SQLGetString(cULX, "select host_name() as hostname");
  if (!holder.empty() && holder != here) {
    return "Checkin aborted - document checked out on workstation: " + holder + " current: " + here;
  }
  log_.Write("Runlevel2.2");
  if (!FileExists(aDocument)) return "File not found: " + aDocument;
  log_.Write("Runlevel2.3");
  if (IsFileInUse(aDocument)) return "Can not check in - file is in use: " + aDocument;
  return std::string();
}

bool TWebUtls::CheckInContentUnchanged(const std::string& aDocument, const std::string& aDocID,
                                       const std::string& hash, int32_t CheckInPublished) {
  try {
    DataSetClose(spDocCheckIn);
    spDocCheckIn.SetParam("@DocID", Value::Text(aDocID));
    spDocCheckIn.SetParam("@CheckInPublished", Value::Integer(CheckInPublished));
    spDocCheckIn.SetParam("@action", Value::Text("check"));
    spDocCheckIn.SetParam("@filename", Value::Text(aDocument));
    spDocCheckIn.SetParam("@hash", Value::Text(hash));
    spDocCheckIn.Open();
    const bool unchanged = spDocCheckIn.ReturnValue() == kContentUnchanged;
    spDocCheckIn.Close();
    return unchanged;
  } catch (const std::exception& e) {
    log_.Write("spDocCheckIn - check:" + std::string(e.what()));  // the protocol goes on
    return false;
  }
}

std::string TWebUtls::CheckInStore(const std::string& aDocument, const std::string& aDocID) {
  try {
    // "@DocID", "@CheckInPublished", "@filename" and "@hash" keep the check step's values.
    DataSetClose(spDocCheckIn);
    spDocCheckIn.SetParam("@DocID", Value::Text(aDocID));
    spDocCheckIn.SetParam("@action", Value::Text("start"));
    spDocCheckIn.SetParam("@filename", Value::Text(aDocument));
    spDocCheckIn.Open();
    db::ResultSet& row = spDocCheckIn.Result();
    if (row.Eof()) return "Can not check in - document not found: " + aDocID;
    row.EditRow();
    // The answer's "DocumentBinary" is NULL: it holds content only once the file is loaded.
    if (!FileLoadToField(log_, aDocument, row, "DocumentBinary", "SizeOrg", "SizeComp") ||
        row.Field("DocumentBinary").IsNull()) {
      row.CancelRow();
      return NothingStoredReason(aDocument);  // no end step, no event
    }
    row.PostRow();  // writes the content, with its hash, into the table behind the answer
  } catch (const std::exception& e) {
    log_.Write("spDocCheckIn - start:" + std::string(e.what()));
    return "Can not check in - " + std::string(e.what());
  }
  try {
    // The content is stored; the end step releases the check-out.
    spDocCheckIn.Close();
    spDocCheckIn.SetParam("@action", Value::Text("end"));
    spDocCheckIn.Execute();
  } catch (const std::exception& e) {
    log_.Write("spDocCheckIn - start:" + std::string(e.what()));  // the event is still recorded
  }
  return std::string();
}

// ---- ULXUploadDraft ----------------------------------------------------------------------

int32_t TWebUtls::ULXUploadDraft(const Variant& cn, const Variant& filename, const Variant& userid,
                                 Variant& folderid, const Variant& ip, const Variant& msg,
                                 const Variant& docname) {
  const std::string comment = msg.AsText();
  const std::string folder = FolderOrDefault(folderid);
  std::string key = NewTimeStampID(env_);  // the new document's id (another when it is taken)
  const std::string file = filename.AsText();
  const std::string user = userid.AsText();
  const std::string ext = LowerTrimmed(ExtractFileExt(file));
  const std::string hash = GetFileHash(file);
  std::string name = docname.AsText();
  if (name.empty()) name = NameFromFile(file);
  log_.Write("CN: " + MaskConnectionPasswords(cn.AsText()));
  log_.Write("Filename: " + file);
  log_.Write("UserID: " + user);
  log_.Write("Key: " + key);
  log_.Write("DocName: " + name);
  log_.Write("Runlevel1");
  cULXSetConnection(cn.AsText());

  std::string list;
  const ExtensionCheck extension = CheckBlockedExtension(cULX, ext, list);
  if (extension != ExtensionCheck::kAllowed) {
    log_.Write(extension == ExtensionCheck::kBlocked
                   ? "Blocked extension: " + ext + " - " + list
                   : "Upload refused - " + UnreadableListReason(list));
    DeleteFileIfExists(file);
    return kBlockedExtension;
  }
  if (!FileExists(file)) {
    log_.Write("File not found: " + file);
    return kFileNotFound;
  }
  const std::string sql = "select Documentid from DocumentDrafts where hash = " + Quoted(hash);
  log_.Write(sql);
  const std::string existing = SQLGetString(cULX, sql);
  if (IsValidID(existing)) {
    log_.Write("File already uploaded: " + file + " - hash: " + hash + " - ID " + existing);
    DeleteFileIfExists(file);
    return kAlreadyUploaded;
  }

  const bool imported = UploadImport(file, key, folder, user, name, ext);
  log_.Write("starting AddActionToLog");
  AddActionToLog(kEventDraftUploaded, key, hash, user, ip.AsText());
  log_.Write("ending AddActionToLog");
  if (imported) {
    log_.Write("Runlevel2");
    try {
      UlxDocumentCheckIn(file, key, user, ip.AsText(), 0);  // its answer is not used
    } catch (const std::exception& e) {
      log_.Write("UlxDocumentCheckIn: " + std::string(e.what()));
    }
  }
  try {
    ServerCreateMail(key, comment, GetMailTo(key), user, ip.AsText(), kTemplateDraftUploaded, 0, 0,
                     0, EncodeAutomationDate(env_.Now()));
  } catch (const std::exception& e) {
    log_.Write("ULXUploadDraft - Mail: " + std::string(e.what()));
  }
  if (!comment.empty()) CommentInsert(key, user, comment);
  DeleteFileIfExists(file);
  folderid = Variant::Text(folder);
  return kCarriedOut;
}

bool TWebUtls::UploadImport(const std::string& filename, std::string& key,
                            const std::string& folder, const std::string& userid,
                            const std::string& name, const std::string& ext) {
  try {
    log_.Write("starting spDocImport");
    spDocImport.SetParam("@FolderID", Value::Text(folder));
    spDocImport.SetParam("@ContactID_Login", Value::Text(userid));
    spDocImport.SetParam("@Importcode", Value::Text(name));
    spDocImport.SetParam("@Extension", Value::Text(ext));
    spDocImport.SetParam("@CreationDate", Value::DateTime(GetFileDateTime(env_, filename)));
    spDocImport.SetParam("@ImportPublished", Value::Integer(0));
    // Another host may have made a document under the same id in the same millisecond.
    const std::string drawn = key;
    InsertWithNewId(env_, key, [&](const std::string& id) {
      spDocImport.SetParam("@DocumentID", Value::Text(id));
      spDocImport.Execute();
    });
    if (key != drawn) log_.Write("Key: " + key);
    log_.Write("ending spDocImport");
    return true;
  } catch (const std::exception& e) {
    log_.Write("spDocImport: " + std::string(e.what()));
    return false;
  }
}

// ---- FileProperties ----------------------------------------------------------------------

int32_t TWebUtls::FileProperties(const Variant& filename, Variant& extension, Variant& size,
                                 Variant& hash, Variant& path, Variant& msg) {
  try {
    const std::string file = filename.AsText();
    if (!FileExists(file)) {
      msg = Variant::Text("File does not exist: " + file);
      return 1;
    }
    hash = Variant::Text(GetFileHash(file));
    extension = Variant::Text(ExtractFileExt(file));
    path = Variant::Text(ExtractFilePath(file));
    size = Variant::Int32(GetFileSizeByName(file));
    return 0;
  } catch (const std::exception& e) {
    msg = Variant::Text(e.what());
    return 1;
  }
}

}  // namespace sorrel
