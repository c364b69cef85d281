// TServerSettings: the reader of the system's stored configuration.
//
// Each setting has its own getter; a getter reads its value once with one SQL statement on
// `cn`, converts it and keeps it in a cache field, so later calls answer from the object
// (the tables of the statements and caching rules are the contract: every statement text
// below is sent exactly as written). A few settings are written back through the numbered
// settings list "SetServerList". Integer caches use -1 for "not read yet"; text caches the
// empty text; Boolean caches False, which is why a False answer is read again at each call.
//
// Conversion of a text to an integer is strict: an empty or non-numeric text throws
// ConversionError out of the getter and leaves the cache unread, except where a getter says
// otherwise. Failing statements never throw by themselves (the SQL helpers turn them into
// empty text).
//
// Owned by one engine and used by one thread at a time; two objects cache independently.
#pragma once

#include <cstdint>
#include <string>

namespace sorrel {

namespace db {
class Connection;
}

class TServerSettings {
 public:
  TServerSettings();

  // The connection every statement runs on; not owned. REQUIRES: set before any getter.
  void Setcn(db::Connection* connection) { cn_ = connection; }
  db::Connection* cn() const { return cn_; }
  // Contact identifier for the per-contact setting `GetSetUseThreads`.
  const std::string& UserID() const { return FUserID; }
  void SetUserID(std::string user_id) { FUserID = std::move(user_id); }

  // Marks the caches unread, so that settings are read afresh.
  void ResetOptions();

  // The general row, the server row, the per-contact environment and the file masks.
  bool GetSetApprover2();
  bool GetSetApprover3();
  bool GetSetCPA();
  bool GetSetPDF();
  bool GetSetLMRD();
  bool GetSetBeispieldoku();
  bool GetSetSeparationOfDuty();
  bool GetSetJobs();
  bool GetSetShowProcesses();
  bool GetSetExtSecSettings();
  bool GetSetDocProtection();
  bool GetSetUseThreads();
  bool GetLinkPropsFromDoc();
  bool GetSetProjectsActive();
  bool GetSetMultilingual() const { return false; }
  bool GetSetQMInfo500();
  bool GetSetHistoryMark();
  int32_t GetDocValidTo();
  int32_t GetFlags();
  int32_t CheckWorkstationID();
  int32_t CheckSessionAndUser();
  std::string GetFoldersLocked();
  std::string GetLinkStyle();
  std::string GetCopyLinkStyle();
  std::string GetContactMask();
  std::string GetUrlWeb();
  std::string GetUrlPort80();
  std::string GetDocFmtDraft();
  std::string GetDocFmtPublished();
  std::string GetDocFmtWithdrawn();
  std::string GetDocFmtArchive();
  std::string GetDocFmtExpired();
  std::string Lng();
  bool WatchedFolder();

  // The numbered settings list.
  bool DocPropsEditPublished();
  void SetDocPropsEditPublished(bool value);
  bool Beta();
  bool DocumentCreateThubnails();
  void SetDocumentCreateThubnails(bool value);
  bool QuizboxAutoCreateTask();
  void SetQuizboxAutoCreateTask(bool value);
  int32_t JobDocType();
  std::string fmtPowerpoint();
  bool GetZT3Enabled();
  bool PDFClient();
  void SetPDFClient(bool value);
  bool KvpActive();
  void SetKvpActive(bool value);
  bool QuizboxEnabled();
  void SetQuizboxEnabled(bool value);
  int32_t QuizboxValidInDays();
  void SetQuizboxValidInDays(int32_t value);
  int32_t QuizboxRemindMeInDays();
  void SetQuizboxRemindMeInDays(int32_t value);
  bool JobShowContact();
  bool CommentsShowOnDocOpen();
  bool GetULXTouch();
  bool MultiFunctions();
  void SetMultiFunctions(bool value);
  int32_t MSWordCopyStyle();
  void SetMSWordCopyStyle(int32_t value);
  int32_t MSWordCopyFormatStyle();

  // The value of setting `number` of "SetServerList" as text; kind 1 reads the text column
  // "cVal", any other kind the integer column "iVal". A missing row is created (with
  // `default_value` for the integer column) and "0" (or the re-read value) is answered.
  std::string GetServerListValue(int kind, int number, int32_t default_value);
  // Writes `value` unquoted into "cVal" (kind 1) or "iVal" of setting `number`.
  void SetServerListValue(const std::string& value, int kind, int number);

 private:
  std::string Read(const std::string& sql);
  int32_t CachedInt(int32_t& field, const std::string& sql);
  const std::string& CachedText(std::string& field, const std::string& sql);
  bool CachedFlag(bool& field, const std::string& sql);
  int32_t ListInt(int32_t& field, int number, int32_t default_value);
  bool ListFlag(bool& field, int number);
  void WriteListInt(int32_t& field, int number, int32_t value);

  db::Connection* cn_ = nullptr;
  std::string FUserID;

  std::string FFoldersLocked, FLinkStyle, FCopyLinkStyle, FContactMask, FUrlWeb, FUrlPort80,
      FdocFmtDraft, FdocFmtPublished, FdocFmtWithdrawn, FdocFmtArchive, FdocFmtExpired, FLngDB;

  int32_t FSetSeparationOfDuty, FSetJobs, FSetCPA, FSetApprover2, FSetApprover3, FSetPDF,
      FSetLMRD, FSetBeispieldoku, FSetShowProcesses, FSetDocValidTo, FSetExtSecSettings,
      FSetDocProtection, FSetUseThreads, FFlags, FCheckWorkstationID, FCheckSessionAndUser,
      FLinkPropsFromDoc, FQuizboxValidInDays, FQuizboxRemindMeInDays;
  int32_t FWatchedFolder, FMultiFunctions, FJobShowContact;

  bool FSetProjectsActive = false, FSetQMInfo500 = false, FsetHistoryMark = false, FBeta = false,
       FDocThumbnailCreate = false, FDocPropEditPublished = false;

  int32_t FJobDocType, FQuizboxAutoCreateTask, FQuizboxEnabled, Fzt3Enabled, FPDFClient,
      FCommentsShowOnDocOpen, FULXTouch, FMSWordCopyStyle, FMSWordCopyFormatStyle, FKvpActive;
};

}  // namespace sorrel
