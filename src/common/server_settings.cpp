/*
 * Caches server settings read from the database on first use. Each setting sits in a field where
 * -1, empty text or false marks it as not read yet. Getters query through Read, which needs cn_
 * and throws Error without it, mostly by way of CachedInt, CachedText and CachedFlag. The numbered
 * rows of SetServerList go through GetServerListValue, which creates a row that is missing.
 * Setters call SetServerListValue before they change the field, and ResetOptions returns the
 * fields it lists to not read, so their getters query again.
 */
#include "common/server_settings.h"

#include "common/document_codes.h"
#include "common/sql_quote.h"
#include "common/sql_tools.h"
#include "common/div_utls.h"
#include "db/connection.h"
#include "frame/error.h"

namespace sorrel {
namespace {

// Column selectors for GetServerListValue and SetServerListValue: 1 uses cVal and 2 uses iVal.
constexpr int kTextColumn = 1;
constexpr int kIntegerColumn = 2;

std::string FileMaskStatement(int status) {
  return "select FileMask from DocumentFileMask where docStatus= " + std::to_string(status);
}

}  // namespace

TServerSettings::TServerSettings() { ResetOptions(); }

// Only the fields listed here go back to their not-read marks, and their getters query again on
// the next call.
void TServerSettings::ResetOptions() {
  for (int32_t* field :
       {&FSetSeparationOfDuty, &FSetJobs, &FSetCPA, &FSetApprover2, &FSetApprover3, &FSetPDF,
        &FSetLMRD, &FSetBeispieldoku, &FSetShowProcesses, &FSetDocValidTo, &FSetExtSecSettings,
        &FSetDocProtection, &FSetUseThreads, &FFlags, &FCheckWorkstationID,
        &FCheckSessionAndUser, &FLinkPropsFromDoc, &FQuizboxValidInDays,
        &FQuizboxRemindMeInDays, &FWatchedFolder, &FMultiFunctions, &FJobShowContact,
        &FJobDocType, &FQuizboxAutoCreateTask, &FQuizboxEnabled, &Fzt3Enabled, &FPDFClient,
        &FCommentsShowOnDocOpen, &FULXTouch, &FMSWordCopyStyle, &FMSWordCopyFormatStyle,
        &FKvpActive}) {
    *field = -1;
  }
  for (std::string* field : {&FUrlWeb, &FFoldersLocked, &FLinkStyle, &FUrlPort80, &FLngDB,
                             &FdocFmtDraft, &FdocFmtPublished, &FdocFmtWithdrawn,
                             &FdocFmtArchive, &FdocFmtExpired}) {
    field->clear();
  }
  // False is also the not-read mark of these three flags.
  FSetProjectsActive = false;
  FSetQMInfo500 = false;
  FsetHistoryMark = false;
}

// ---- reading patterns -------------------------------------------------------------------

std::string TServerSettings::Read(const std::string& sql) {
  // Every cached getter queries through here, so a missing connection raises Error rather than
  // giving an empty answer.
  if (cn_ == nullptr) throw Error("TServerSettings: no connection");
  return SQLGetString(*cn_, sql);
}

int32_t TServerSettings::CachedInt(int32_t& field, const std::string& sql) {
  // -1 marks a value as not read, so a setting whose stored value is -1 is queried again on each
  // call.
  if (field == -1) field = StrToInt(Read(sql));
  return field;
}

const std::string& TServerSettings::CachedText(std::string& field, const std::string& sql) {
  // An empty result stays empty, so a setting stored as empty text is queried again on every call.
  if (field.empty()) field = Read(sql);
  return field;
}

bool TServerSettings::CachedFlag(bool& field, const std::string& sql) {
  // Only true is cached; while the query reads anything other than "1", each call queries again.
  if (!field) field = Read(sql) == "1";
  return field;
}

int32_t TServerSettings::ListInt(int32_t& field, int number, int32_t default_value) {
  // Reads the iVal of the given row; default_value is what GetServerListValue stores when that row
  // is missing.
  if (field == -1) field = StrToInt(GetServerListValue(kIntegerColumn, number, default_value));
  return field;
}

bool TServerSettings::ListFlag(bool& field, int number) {
  if (!field) field = GetServerListValue(kIntegerColumn, number, 0) == "1";
  return field;
}

void TServerSettings::WriteListInt(int32_t& field, int number, int32_t value) {
  // The row is written before the field is set, so the cache changes only after SetServerListValue
  // returns.
  SetServerListValue(std::to_string(value), kIntegerColumn, number);
  field = value;
}

// ---- the general row, the server row, the environment and the file masks ---------------

bool TServerSettings::GetSetApprover2() {
  return CachedInt(FSetApprover2, "select max(Approver2Enabled) from SetGeneral") == 1;
}
bool TServerSettings::GetSetApprover3() {
  return CachedInt(FSetApprover3, "select max(Prepublished) from SetGeneral") == 1;
}
bool TServerSettings::GetSetCPA() {
  return CachedInt(FSetCPA, "select max(CPAEnabled) from SetGeneral") == 1;
}

bool TServerSettings::GetSetPDF() {
  if (FSetPDF == -1) {
    // FSetPDF becomes 0 before the query, so an empty result or a throwing Read still leaves 0
    // cached, and later calls do not query again.
    FSetPDF = 0;
    const std::string text = Read("select IsNull(PDF,0) from SetGeneral");
    if (!text.empty()) FSetPDF = StrToInt(text);
  }
  return FSetPDF == 1;
}

bool TServerSettings::GetSetLMRD() {
  return CachedInt(FSetLMRD, "select max(LMRD) from SetGeneral") == 1;
}
bool TServerSettings::GetSetBeispieldoku() {
  // Row 6 is read directly instead of through ListInt, so a missing row is not created here.
  return CachedInt(FSetBeispieldoku, "select iVal from SetServerList where id=6") == 1;
}
bool TServerSettings::GetSetSeparationOfDuty() {
  return CachedInt(FSetSeparationOfDuty, "select max(SeparationofDuty) from SetGeneral") == 1;
}
bool TServerSettings::GetSetJobs() {
  return CachedInt(FSetJobs, "select isNull(Jobs,0) from SetGeneral") == 1;
}
bool TServerSettings::GetSetShowProcesses() {
  return CachedInt(FSetShowProcesses, "select IsNull(ShowProcesses,0) from SetGeneral") == 1;
}
bool TServerSettings::GetSetExtSecSettings() {
  return CachedInt(FSetExtSecSettings, "select IsNull(ExtendedSecSettings,0) from SetGeneral") ==
         1;
}
bool TServerSettings::GetSetDocProtection() {
  return CachedInt(FSetDocProtection, "select IsNull(DocProtection,0) from SetGeneral") == 1;
}

bool TServerSettings::GetSetUseThreads() {
  if (FSetUseThreads == -1) {
    if (!IsValidID(FUserID) && cn_ != nullptr) {
      // An invalid user id is only reported on the debug sink; the query below still runs with it.
      cn_->DebugModeMessage("Error - GetSetUseThreads: Invalid UserID");
    }
    try {
      FSetUseThreads = StrToInt(
          Read("select IsNull(UseThreads,0) from SetEnviroment where ContactID = " + Quoted(FUserID)));
    } catch (const std::exception&) {
      // Any failure, including the missing connection Read throws for, caches 0, so threads stay
      // off until ResetOptions.
      FSetUseThreads = 0;
    }
  }
  return FSetUseThreads == 1;
}

bool TServerSettings::GetLinkPropsFromDoc() {
  if (FLinkPropsFromDoc == -1) {
    try {
      FLinkPropsFromDoc = StrToInt(Read("select IsNull(ilDraw,0) from Setgeneral where id=1"));
    } catch (const std::exception&) {
      FLinkPropsFromDoc = 0;
    }
  }
  return FLinkPropsFromDoc == 1;
}

bool TServerSettings::GetSetProjectsActive() {
  if (FFlags == -1) GetFlags();
  // This tests the bit of value 4 in SetGeneral.Flags. FFlags is read once, while
  // FSetProjectsActive is recomputed on every call.
  FSetProjectsActive = (FFlags & 4) != 0;
  return FSetProjectsActive;
}

bool TServerSettings::GetSetQMInfo500() {
  // IsNull(...,1) makes a missing value true; CachedFlag keeps only true, so a stored 0 is read
  // again on each call.
  return CachedFlag(FSetQMInfo500, "select IsNull(QMInfo500,1) from SetServer");
}
bool TServerSettings::GetSetHistoryMark() {
  return CachedFlag(FsetHistoryMark, "select IsNull(MarkHistory,1) from SetServer");
}
int32_t TServerSettings::GetDocValidTo() {
  return CachedInt(FSetDocValidTo, "select IsNull(ValidTo,0) from SetGeneral");
}
int32_t TServerSettings::GetFlags() {
  return CachedInt(FFlags, "select IsNull(Flags,0) from SetGeneral");
}
int32_t TServerSettings::CheckWorkstationID() {
  return CachedInt(FCheckWorkstationID, "select IsNull(CheckWorkstation,1) from SetGeneral");
}
int32_t TServerSettings::CheckSessionAndUser() {
  return CachedInt(FCheckSessionAndUser, "select IsNull(CheckSessionAndUser,1) from SetGeneral");
}

std::string TServerSettings::GetFoldersLocked() {
  if (FFoldersLocked.empty()) {
    FFoldersLocked = Read("select cVal from SetServerList where id=12");
    // An empty result is stored as "n/a", which is not empty, so the query is not repeated.
    if (FFoldersLocked.empty()) FFoldersLocked = "n/a";
  }
  return FFoldersLocked;
}

std::string TServerSettings::GetLinkStyle() {
  return CachedText(FLinkStyle, "select LinkStyle from SetGeneral");
}
std::string TServerSettings::GetCopyLinkStyle() {
  return CachedText(FCopyLinkStyle, "select CopyLinkStyle from Setserver");
}
std::string TServerSettings::GetContactMask() {
  return CachedText(FContactMask, "select ContactMask from Setgeneral");
}
std::string TServerSettings::GetUrlWeb() {
  return CachedText(FUrlWeb, "select max(urlLink) from SetGeneral");
}
std::string TServerSettings::GetUrlPort80() {
  return CachedText(FUrlPort80, "select max(urlPort80) from SetGeneral");
}
std::string TServerSettings::GetDocFmtDraft() {
  return CachedText(FdocFmtDraft, "select max(docFmtDraft) from SetGeneral");
}
std::string TServerSettings::GetDocFmtPublished() {
  return CachedText(FdocFmtPublished, "select max(docFmtPublished) from SetGeneral");
}
std::string TServerSettings::GetDocFmtWithdrawn() {
  return CachedText(FdocFmtWithdrawn, FileMaskStatement(kStatusWithdrawn));
}
std::string TServerSettings::GetDocFmtArchive() {
  return CachedText(FdocFmtArchive, FileMaskStatement(kStatusArchive));
}
std::string TServerSettings::GetDocFmtExpired() {
  return CachedText(FdocFmtExpired, FileMaskStatement(kStatusExpired));
}

std::string TServerSettings::Lng() {
  if (FLngDB.empty()) {
    FLngDB = Read("select Language from SetGeneral");
    // An empty Language column gives "ger", and that text stays cached from then on.
    if (FLngDB.empty()) FLngDB = "ger";
  }
  return FLngDB;
}

bool TServerSettings::WatchedFolder() {
  if (FWatchedFolder == -1) {
    if (cn_ == nullptr) throw Error("TServerSettings: no connection");
    // This counts the active WatchFolders rows and caches the number; any positive count is true.
    FWatchedFolder =
        SQLGetInteger(*cn_, "select isNull(count(*),0) from WatchFolders where Active =1");
  }
  return FWatchedFolder > 0;
}

// ---- the numbered settings list ----------------------------------------------------------

std::string TServerSettings::GetServerListValue(int kind, int number, int32_t default_value) {
  const std::string id = std::to_string(number);
  const std::string select = kind == kTextColumn
                                 ? "select cVal from SetServerList where id = " + id
                                 : "select IsNull(iVal,0) from SetServerList where id = " + id;
  std::string text = Read(select);
  if (!text.empty()) return text;
  // Read above throws without a connection, so cn_ is set when these inserts run. A missing text
  // row is created with only its id and reads as "0".
  if (kind == kTextColumn) {
    SQLExecute(*cn_, "insert into SetServerList (id) values (" + id + ")");
    return "0";
  }
  // With default 0 the row is created with iVal 0 and "0" is returned without a second query. Any
  // other default is inserted and then read back: number 18 with default 1 inserts (18,1) and
  // returns what the row now holds.
  if (default_value == 0) {
    SQLExecute(*cn_, "insert into SetServerList (id, ival) values (" + id + "," + "0" + ")");
    return "0";
  }
  SQLExecute(*cn_, "insert into SetServerList (id, ival) values (" + id + "," +
                       std::to_string(default_value) + ")");
  return Read(select);
}

void TServerSettings::SetServerListValue(const std::string& value, int kind, int number) {
  if (cn_ == nullptr) throw Error("TServerSettings: no connection");
  const char* column = kind == kTextColumn ? "cVal" : "iVal";
  // value goes into the statement as given; the callers in this file pass "0", "1" or a number
  // from std::to_string.
  SQLExecute(*cn_, std::string("update SetServerList set ") + column + " = " + value +
                       " where id = " + std::to_string(number));
}

bool TServerSettings::DocPropsEditPublished() { return ListFlag(FDocPropEditPublished, 1); }
void TServerSettings::SetDocPropsEditPublished(bool value) {
  // Returns without writing when the cached flag already matches value.
  if (value == FDocPropEditPublished) return;
  SetServerListValue(value ? "1" : "0", kIntegerColumn, 1);
  FDocPropEditPublished = value;
}

bool TServerSettings::Beta() { return ListFlag(FBeta, 2); }

bool TServerSettings::DocumentCreateThubnails() { return ListFlag(FDocThumbnailCreate, 3); }
void TServerSettings::SetDocumentCreateThubnails(bool value) {
  SetServerListValue(value ? "1" : "0", kIntegerColumn, 3);
  FDocThumbnailCreate = value;
}

bool TServerSettings::QuizboxAutoCreateTask() { return ListInt(FQuizboxAutoCreateTask, 4, 0) == 1; }
void TServerSettings::SetQuizboxAutoCreateTask(bool value) {
  WriteListInt(FQuizboxAutoCreateTask, 4, value ? 1 : 0);
}

int32_t TServerSettings::JobDocType() { return ListInt(FJobDocType, 11, 0); }

std::string TServerSettings::fmtPowerpoint() {
  // Text column of row 14. The result is not cached, so each call queries, and a missing row is
  // created and reads "0"; the default plays no part for this column.
  const std::string text = GetServerListValue(kTextColumn, 14, 0);
  return text.empty() ? "0" : text;
}

bool TServerSettings::GetZT3Enabled() { return ListInt(Fzt3Enabled, 15, 0) == 1; }

bool TServerSettings::PDFClient() { return ListInt(FPDFClient, 16, 0) == 1; }
void TServerSettings::SetPDFClient(bool value) {
  // Writes only when the cached value differs; while the field is still -1, every value differs,
  // so the first set always writes.
  if (FPDFClient != (value ? 1 : 0)) WriteListInt(FPDFClient, 16, value ? 1 : 0);
}

bool TServerSettings::KvpActive() { return ListInt(FKvpActive, 17, 0) == 1; }
void TServerSettings::SetKvpActive(bool value) {
  if (FKvpActive != (value ? 1 : 0)) WriteListInt(FKvpActive, 17, value ? 1 : 0);
}

// Default 1: when row 18 is missing it is created with iVal 1, so the quiz box counts as enabled.
bool TServerSettings::QuizboxEnabled() { return ListInt(FQuizboxEnabled, 18, 1) == 1; }
void TServerSettings::SetQuizboxEnabled(bool value) {
  WriteListInt(FQuizboxEnabled, 18, value ? 1 : 0);
}

int32_t TServerSettings::QuizboxValidInDays() { return ListInt(FQuizboxValidInDays, 19, 0); }
void TServerSettings::SetQuizboxValidInDays(int32_t value) {
  WriteListInt(FQuizboxValidInDays, 19, value);
}

int32_t TServerSettings::QuizboxRemindMeInDays() { return ListInt(FQuizboxRemindMeInDays, 20, 0); }
void TServerSettings::SetQuizboxRemindMeInDays(int32_t value) {
  WriteListInt(FQuizboxRemindMeInDays, 20, value);
}

// Any positive iVal counts, unlike the == 1 tests of the other rows.
bool TServerSettings::JobShowContact() { return ListInt(FJobShowContact, 21, 0) > 0; }
bool TServerSettings::CommentsShowOnDocOpen() { return ListInt(FCommentsShowOnDocOpen, 22, 0) == 1; }
bool TServerSettings::GetULXTouch() { return ListInt(FULXTouch, 23, 0) == 1; }

bool TServerSettings::MultiFunctions() { return ListInt(FMultiFunctions, 26, 0) == 1; }
void TServerSettings::SetMultiFunctions(bool value) {
  WriteListInt(FMultiFunctions, 26, value ? 1 : 0);
}

int32_t TServerSettings::MSWordCopyStyle() { return ListInt(FMSWordCopyStyle, 28, 0); }
void TServerSettings::SetMSWordCopyStyle(int32_t value) { FMSWordCopyStyle = value; }

int32_t TServerSettings::MSWordCopyFormatStyle() { return ListInt(FMSWordCopyFormatStyle, 29, 0); }

}  // namespace sorrel
