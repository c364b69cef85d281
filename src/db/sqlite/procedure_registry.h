// ProcedureRegistry: the stored procedures of the embedded database, as C++ handlers.
//
// Each procedure has a name (compared through BareProcedureName, without regard to case: the
// ";1" suffix and the "dbo." prefix do not matter), its declared parameters from position 1
// (what fetching the parameter list returns, after "@RETURN_VALUE" at position 0) and a
// handler. The backend hands the handler the declared list with the caller's values put in by
// position and converted to the declared types; positions the caller did not send are NULL.
//
// A handler works through its ProcedureContext: queries and statements with bound values on
// the calling connection, a result whose rows write back into a table, the Env's clock and
// the calling connection's host_name(). The backend runs every handler in one write
// transaction taken at its start, so two procedures never interleave their reads and writes
// and ids read as max + 1 cannot collide; a handler that throws changes nothing. It returns the return value and, when open_result
// is asked, its result set; a handler that returns no set gives the caller an empty set with
// no columns (opening succeeds; reading any field fails as an unknown field).
//
// A registry is filled once and then only read: reading is thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/procedure.h"
#include "db/result_set.h"
#include "db/value.h"

namespace sorrel {
class Env;
}

namespace sorrel::db {

class SqliteDatabase;

class ProcedureContext {
 public:
  explicit ProcedureContext(SqliteDatabase& database) : database_(database) {}

  std::unique_ptr<ResultSet> Query(const std::string& sql, const std::vector<Value>& binds = {});
  void Exec(const std::string& sql, const std::vector<Value>& binds = {});
  // A result that hands out a large blob of `table` without SQLite's own copy of it: the
  // result column named like `blob_column` holds the rowid of the row whose blob it stands
  // for (NULL for none) and is replaced by that blob (see SqliteDatabase::QueryWithBlob).
  std::unique_ptr<ResultSet> QueryWithBlob(const std::string& sql, const std::vector<Value>& binds,
                                           const std::string& table, const std::string& blob_column);
  // A result whose edited rows are written into `table`, found by the key columns (result
  // columns named like the table's). Edited columns must be columns of the table. A posted
  // row is written in one write transaction, after before_post (when given) has run in it
  // with a context of its own: what must change together with the row, or not at all.
  using BeforePost = std::function<void(ProcedureContext&)>;
  std::unique_ptr<ResultSet> QueryForUpdate(const std::string& sql, const std::vector<Value>& binds,
                                            const std::string& table,
                                            const std::vector<std::string>& key_columns,
                                            BeforePost before_post = nullptr);
  // Copies the blob of `column` in the row from_rowid of from_table, piece by piece, into
  // the same column of the row to_rowid of to_table, which must hold a zero-filled blob of
  // its length (zeroblob(length(...)), as the last column of its record): a large content
  // copied without SQLite holding it whole.
  void CopyBlob(const std::string& from_table, int64_t from_rowid, const std::string& to_table,
                int64_t to_rowid, const std::string& column);
  int64_t LastInsertRowId() const;
  int Changes() const;

  Env& env() const;
  // The clock now as the database stores date-times ("yyyy-mm-dd hh:nn:ss.zzz").
  std::string Now() const;
  // host_name() of the calling connection.
  const std::string& host_name() const;

 private:
  SqliteDatabase& database_;
};

using ProcedureHandler = std::function<ProcedureOutcome(
    ProcedureContext& context, const std::vector<ParamInfo>& params, bool open_result)>;

struct ProcedureDefinition {
  std::string name;               // as stored, e.g. "uspEventLog;1"
  std::vector<ParamInfo> params;  // "@RETURN_VALUE" at position 0, then the declared order
  ProcedureHandler handler;
  bool reads_only = false;        // runs in a read transaction, not a write transaction
};

class ProcedureRegistry {
 public:
  // Declares a procedure; parameters from position 1. Throws std::logic_error when the name
  // is taken.
  void Add(std::string name, std::vector<ParamInfo> params, ProcedureHandler handler);
  // Declares a procedure that only reads. It runs in a read transaction (one snapshot for
  // all its statements) instead of the write lock, so it neither waits for writers nor
  // holds them up. A write in its handler would fail when another connection wrote first.
  void AddReader(std::string name, std::vector<ParamInfo> params, ProcedureHandler handler);
  // The procedure of that name, or nullptr.
  const ProcedureDefinition* Find(std::string_view name) const;
  size_t size() const { return procedures_.size(); }

 private:
  std::vector<ProcedureDefinition> procedures_;
};

// Declaration helpers: an input parameter ("@Name", type, text size).
ParamInfo InParam(std::string name, ParamType type, int size = 0);
inline ParamInfo TextParam(std::string name, int size) {
  return InParam(std::move(name), ParamType::kText, size);
}
inline ParamInfo IntParam(std::string name) { return InParam(std::move(name), ParamType::kInt32); }

// The value of the parameter "@Name" (without regard to case) of a handler's list. Throws
// DatabaseError when the procedure declares no such parameter.
const Value& Arg(const std::vector<ParamInfo>& params, std::string_view name);

// The procedures that every embedded database opened from a connection string answers. The
// database layer holds none of its own: the host chooses them (the reference database's
// library installs its own) once at start, before any connection opens. Until then, and with
// nullptr, every procedure call fails as unknown. The registry must outlive all connections.
void SetEmbeddedProcedures(const ProcedureRegistry* registry);
const ProcedureRegistry& EmbeddedProcedures();

}  // namespace sorrel::db
