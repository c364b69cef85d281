// SqliteDatabase: one open SQLite connection with the T-SQL functions of this system.
//
// Statement texts pass through TranslateTsql before they are prepared. Values are bound as
// parameters ("?"): texts and blobs without a copy (the caller's values outlive the step),
// blobs held by a BlobSource as zero-filled blobs of their length that a posted row then
// fills piece by piece with incremental blob writes, in the same transaction; date-times as "yyyy-mm-dd hh:nn:ss.zzz". Query results are read completely into a
// ResultSet: integers as Integer, reals as Float, texts as Text (as DateTime when the column
// is declared DATETIME and holds a valid date), blobs as Blob, each copied once.
//
// Shared through shared_ptr: the row writers of updatable results hold a weak reference and
// fail cleanly once the connection is gone. A database opened under an InterruptScope can be
// stopped by that scope's Interrupter from another thread. One thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/result_set.h"
#include "db/sqlite/sqlite_handles.h"
#include "db/sqlite/statement_cache.h"
#include "db/statement_interrupt.h"
#include "db/sqlite/tsql_dialect.h"
#include "db/sqlite/writer_gate.h"
#include "db/value.h"

namespace sorrel {
class Env;
}

namespace sorrel::db {

class SqliteDatabase : public std::enable_shared_from_this<SqliteDatabase> {
 public:
  enum class OpenMode { kExisting, kCreate };

  // Opens the file for reading and writing. kExisting fails when the file does not exist
  // (it is never created by accident); kCreate makes it. Throws DatabaseError. kExisting
  // takes a connection closed clean before when there is one (IdleConnections), and every
  // connection is offered to them when its database object goes.
  static std::shared_ptr<SqliteDatabase> Open(const std::string& file, OpenMode mode, Env& env,
                                              std::string host_name);

  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Runs one SELECT. With for_update, a result whose columns all come from one table that
  // has a primary key, and that holds every key column, can be edited and posted back (an
  // UPDATE of the changed columns by key); any other result is read-only.
  std::unique_ptr<ResultSet> Query(const std::string& sql, const std::vector<Value>& binds = {},
                                   bool for_update = false);
  // Runs one SELECT whose rows are written back into `table`, found by the key columns (names
  // of result columns that are also the table's). Changed columns must be columns of table.
  // A posted row is written in one write transaction; before_post, when given, runs first
  // in that transaction (what must change together with the row), and only for a row that
  // has changes.
  using BeforePost = std::function<void(SqliteDatabase&)>;
  std::unique_ptr<ResultSet> QueryForUpdate(const std::string& sql, const std::vector<Value>& binds,
                                            const std::string& table,
                                            const std::vector<std::string>& key_columns,
                                            BeforePost before_post = nullptr);
  // Runs work in one write transaction taken at its start (BEGIN IMMEDIATE: no other
  // connection writes between its reads and its writes), committed when work returns and
  // rolled back when it throws. Inside a transaction already open on this connection, work
  // runs in a savepoint of it. Waits for other writers up to the busy timeout.
  void InWriteTransaction(const std::function<void()>& work);
  // Runs work in one read transaction (BEGIN: one snapshot of the database for all its
  // statements, taking no write lock); inside a transaction already open, work just runs.
  void InReadTransaction(const std::function<void()>& work);
  // Runs one SELECT that hands out a large blob of `table`: the result column named like
  // `blob_column` must hold the rowid of the row whose blob it stands for (NULL for none),
  // and in the result it holds that blob instead, read with SQLite's incremental blob I/O
  // while the query's read transaction is still open. Selecting the blob itself would have
  // SQLite assemble it in a buffer of its own and the result copy it again; this way it is
  // copied once, from the database pages into the result. A blob of LargeValueThreshold()
  // bytes or more is not read here: the result holds a SqliteBlobSource that reads it in
  // pieces when it is consumed. The result is read-only.
  std::unique_ptr<ResultSet> QueryWithBlob(const std::string& sql, const std::vector<Value>& binds,
                                           const std::string& table, const std::string& blob_column);
  // The blob of column in the row rowid of table, opened for reading or writing; a blob open
  // for reading holds a read transaction until it is closed. Throws DatabaseError.
  BlobHandle OpenBlob(const std::string& table, const std::string& column, int64_t rowid,
                      bool for_writing);
  // Copies a blob piece by piece into a zero-filled blob of the same length (see
  // ProcedureContext::CopyBlob). Throws DatabaseError, also when the lengths differ.
  void CopyBlob(const std::string& from_table, int64_t from_rowid, const std::string& to_table,
                int64_t to_rowid, const std::string& column);
  // Throws DatabaseError (prefixed by context) unless rc of a blob call is SQLITE_OK.
  void CheckBlobResult(int rc, const std::string& context);
  // Runs one statement with bound values; rows it may return are ignored.
  void Exec(const std::string& sql, const std::vector<Value>& binds = {});
  // Runs every statement of the text, without bound values.
  void ExecScript(const std::string& sql);

  int64_t LastInsertRowId() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int Changes() const;

  Env& env() const { return *functions_->env; }
  const std::string& host_name() const { return functions_->host_name; }

 private:
  SqliteDatabase(Env& env, std::string host_name, std::string file);

  StatementHandle Prepare(const std::string& translated_sql, const char** tail = nullptr);
  // The statement of a T-SQL text, kept by the connection (translated and prepared once).
  StatementCache::Lease PrepareKept(const std::string& sql);
  void Bind(sqlite3_stmt* statement, const std::vector<Value>& binds);
  // Every row of the statement; each row goes through complete_row (when given) before the
  // next step, while the statement still holds its read transaction.
  std::vector<Row> ReadRows(sqlite3_stmt* statement,
                            const std::function<void(Row&)>& complete_row = nullptr);
  // The blob (or text) of one row's column, straight from the table: whole, or from
  // LargeValueThreshold() bytes on as a SqliteBlobSource that reads it in pieces later.
  Value ReadBlob(const std::string& table, const std::string& column, int64_t rowid);
  // The writer of a result read straight from one keyed table, or none.
  RowWriter SingleTableWriter(sqlite3_stmt* statement);
  // Writes the changed columns of a row, by key; table_columns[i] names the table column of
  // result column i ("" when it is none).
  RowWriter KeyedWriter(std::string table, std::vector<std::string> table_columns,
                        std::vector<int> key_indexes, BeforePost before_post = nullptr);
  // Writes the blobs of the row rowid of table that the UPDATE just made room for (values held
  // by a BlobSource are bound as zero-filled blobs of their length), piece by piece.
  void FillBlobs(const std::string& table, int64_t rowid,
                 const std::vector<std::pair<std::string, const Value*>>& blobs);
  // Runs work after `begin`, then `commit`; on an error runs `rollback` when a transaction
  // is still open, and lets the error go on.
  void InTransaction(const char* begin, const char* commit, const std::vector<const char*>& rollback,
                     const std::function<void()>& work);
  // Runs a statement text as it stands (no T-SQL translation, no values).
  void ExecRaw(const char* sql);
  // Steps the statement until it is done, in this process's turn to write when it writes a
  // transaction of its own.
  void StepToEnd(sqlite3_stmt* statement);
  // StepToEnd for an UPDATE ... RETURNING rowid: the rowid of the (last) row it changed.
  int64_t StepReturningRowId(sqlite3_stmt* statement);
  // The turn to write for a statement that writes outside an open transaction (its own
  // transaction ends with its last step); no turn for others.
  WriterGate::Turn TurnToWrite(sqlite3_stmt* statement);

  // Enrols with the calling thread's interrupter, if it has one.
  void EnrolForInterrupt();

  std::string file_;  // as given to Open
  WriterGate& writer_gate_;  // of file_
  SqliteHandle db_;
  StatementCache statements_;  // declared after db_: finalized before it closes
  std::unique_ptr<TsqlFunctionContext> functions_;  // what db_'s functions read
  std::shared_ptr<Interrupter> interrupter_;
  int interrupt_ticket_ = 0;
};

}  // namespace sorrel::db
