/*
 * Wraps ODBC handles so that each is freed by its one owner, and turns failed return codes into
 * exceptions whose text is the handle's diagnostic records. Check reads and joins those records,
 * masks the password, and throws DuplicateKeyError when any record is a key violation. The
 * constructor reports an allocation failure from the parent's records, because the new handle does
 * not exist.
 */
#include "db/odbc/odbc_handles.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "db/odbc/odbc_text_calls.h"
#include "frame/error.h"

namespace sorrel::db {

namespace {

struct DiagnosticRecord {
  std::string state;
  SQLINTEGER native = 0;
  std::string message;
};

std::vector<DiagnosticRecord> DiagnosticRecords(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<DiagnosticRecord> records;
  DiagnosticRecord next;
  // Records are numbered from 1, and the loop stops at the first number OdbcDiagnosticRecord
  // cannot fill. Each push copies the reused record.
  for (SQLSMALLINT record = 1; OdbcDiagnosticRecord(type, handle, record, next.state, next.native, next.message);
       ++record) {
    records.push_back(next);
  }
  return records;
}

// The records as "[state] message", joined by "; ".
std::string JoinedText(const std::vector<DiagnosticRecord>& records) {
  std::string text;
  for (const DiagnosticRecord& record : records) {
    if (!text.empty()) text += "; ";
    text += "[" + record.state + "] " + record.message;
  }
  return text;
}

}  // namespace

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
  const SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
  if (!SQL_SUCCEEDED(rc)) {
    // A null handle keeps the destructor from freeing what was never allocated.
    handle_ = SQL_NULL_HANDLE;
    std::string message = "Cannot allocate an ODBC handle";
    if (parent != SQL_NULL_HANDLE) {
      // A connection's parent is an environment and a statement's is a connection; an environment
      // has no parent, so it gets no diagnostics.
      const SQLSMALLINT parent_type = type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
      message += ": " + DiagnosticText(parent_type, parent);
    }
    throw DatabaseError(message);
  }
}

OdbcHandle::~OdbcHandle() {
  if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
}

OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : type_(other.type_), handle_(std::exchange(other.handle_, SQLHANDLE{})) {}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
  // Without the self check, the handle would be freed and then taken back.
  if (this != &other) {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    type_ = other.type_;
    handle_ = std::exchange(other.handle_, SQLHANDLE{});
  }
  return *this;
}

void OdbcHandle::Check(SQLRETURN rc, std::string_view context, std::string_view secret) const {
  // SQL_NO_DATA, such as the end of the rows, counts as success here.
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return;
  std::string message(context);
  const std::vector<DiagnosticRecord> records = DiagnosticRecords(type_, handle_);
  std::string diagnostics = JoinedText(records);
  if (diagnostics.empty()) diagnostics = "ODBC return code " + std::to_string(rc);
  if (!message.empty()) message += ": ";
  // The whole text is masked, so a password that appears in the context is covered too.
  message = WithoutSecret(message + diagnostics, secret);
  // One matching record among several is enough to make the error a DuplicateKeyError.
  const bool duplicate_key = std::any_of(records.begin(), records.end(), [](const DiagnosticRecord& r) {
    return IsDuplicateKeyRecord(r.state, r.native, r.message);
  });
  if (duplicate_key) throw DuplicateKeyError(message);
  throw DatabaseError(message);
}


std::string DiagnosticText(SQLSMALLINT type, SQLHANDLE handle) {
  return JoinedText(DiagnosticRecords(type, handle));
}

bool IsDuplicateKeyRecord(std::string_view state, SQLINTEGER native, std::string_view message) {
  constexpr SQLINTEGER kSqlServerPrimaryKey = 2627, kSqlServerUniqueIndex = 2601;
  if (state == "23505") return true;
  if (state == "23000" && (native == kSqlServerPrimaryKey || native == kSqlServerUniqueIndex)) return true;
  // This message test applies whatever the state, so any driver whose message carries the phrase
  // counts.
  return message.find("UNIQUE constraint failed") != std::string_view::npos;  // SQLite's driver: HY000
}


std::string WithoutSecret(std::string text, std::string_view secret) {
  if (secret.empty()) return text;
  // The search resumes after the inserted "***", so the replacement itself is never matched. For
  // example, secret "pw" in "pw;pw" gives "***;***".
  for (size_t pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos + 3)) {
    text.replace(pos, secret.size(), "***");
  }
  return text;
}

}  // namespace sorrel::db
