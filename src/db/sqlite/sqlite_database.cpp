/*
 * Wraps one sqlite3 connection to a file. Open either takes a connection left in IdleConnections
 * or opens a new one, and the destructor hands the handle, the function context and the statement
 * cache back there. Statements are translated from T-SQL, cached by their original text and bound
 * from Values. Rows are read into Values, with large blobs left in the table and read later
 * through SqliteBlobSource. Writes take a per-file WriterGate turn, either per statement or for a
 * whole transaction. Updatable results carry a RowWriter closure that turns an edited row into an
 * UPDATE keyed on the original key values.
 */
#include "db/sqlite/sqlite_database.h"

#include <algorithm>

#include "db/date_time.h"
#include "db/large_value.h"
#include "db/sqlite/sqlite_blob_source.h"
#include "db/sqlite/busy_wait.h"
#include "db/sqlite/idle_connections.h"
#include "frame/ascii_case.h"
#include "frame/automation_date.h"
#include "frame/error.h"
#include "frame/file_system.h"
#include "frame/large_buffer.h"

namespace sorrel::db {
namespace {

// Wraps the name in double quotes and doubles each embedded quote, so that a"b becomes "a""b" and
// can never close the identifier early.
std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Uses the byte count rather than the NUL terminator, so text with embedded NULs survives whole. A
// NULL column gives an empty string.
std::string ColumnText(sqlite3_stmt* statement, int i) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
  return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, i)))
                         : std::string();
}

// Maps the current row's storage class to a Value. Text in a column declared DATETIME becomes a
// DateTime only if ParseIsoDateTime accepts it; any other text is kept as Text.
Value ReadColumn(sqlite3_stmt* statement, int i, bool declared_datetime) {
  switch (sqlite3_column_type(statement, i)) {
    case SQLITE_INTEGER:
      return Value::Integer(sqlite3_column_int64(statement, i));
    case SQLITE_FLOAT:
      return Value::Float(sqlite3_column_double(statement, i));
    case SQLITE_TEXT: {
      std::string text = ColumnText(statement, i);
      if (declared_datetime) {
        if (const auto when = ParseIsoDateTime(text)) return Value::DateTime(EncodeAutomationDate(*when));
      }
      return Value::Text(std::move(text));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
      const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, i));
      // An empty blob can come back as a null pointer, which is read as an empty string.
      return Value::Blob(bytes != nullptr ? std::string(bytes, size) : std::string());
    }
    default:
      // SQLITE_NULL: the default Value.
      return Value();
  }
}

// A value held by a BlobSource is bound as a zero-filled blob of its length, which only a
// posted row fills afterwards (FillBlobs); anywhere else it would store zeros, so it fails.
void BindValue(sqlite3* db, sqlite3_stmt* statement, int index, const Value& value, bool fills_sources) {
  int rc = SQLITE_OK;
  switch (value.kind()) {
    case Value::Kind::kNull:
      rc = sqlite3_bind_null(statement, index);
      break;
    case Value::Kind::kInteger:
      rc = sqlite3_bind_int64(statement, index, value.AsInt64());
      break;
    case Value::Kind::kFloat:
      rc = sqlite3_bind_double(statement, index, value.AsFloat());
      break;
    case Value::Kind::kDateTime: {
      // The text is a local that dies before the step, so SQLITE_TRANSIENT makes SQLite copy it.
      const std::string text = value.AsText();
      rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
    }
    case Value::Kind::kText:  // the value outlives the step: no copy
      rc = sqlite3_bind_text64(statement, index, value.bytes().data(), value.bytes().size(),
                               SQLITE_STATIC, SQLITE_UTF8);
      break;
    case Value::Kind::kBlob:
      if (value.source()) {
        if (!fills_sources) throw DatabaseError("A value held in pieces is stored only by posting a row");
        // Reserves the full length in the row; FillBlobs then writes the bytes in place through a
        // blob handle.
        rc = sqlite3_bind_zeroblob64(statement, index, value.source()->size());
        break;
      }
      rc = sqlite3_bind_blob64(statement, index, value.bytes().data(), value.bytes().size(),
                               SQLITE_STATIC);
      break;
  }
  // Any failed bind, such as an out-of-range index, throws with the connection's error.
  CheckSqlite(db, rc);
}

// The pointers stay valid only while the vector is alive and unchanged.
std::vector<const Value*> Pointers(const std::vector<Value>& values) {
  std::vector<const Value*> out;
  out.reserve(values.size());
  for (const Value& value : values) out.push_back(&value);
  return out;
}

// Parameters are numbered from 1. A mismatch throws before anything is bound: two placeholders
// with three values gives "Statement expects 2 values, got 3".
void BindAll(sqlite3* db, sqlite3_stmt* statement, const std::vector<const Value*>& binds,
             bool fills_sources = false) {
  const int expected = sqlite3_bind_parameter_count(statement);
  if (expected != static_cast<int>(binds.size())) {
    throw DatabaseError("Statement expects " + std::to_string(expected) + " values, got " +
                        std::to_string(binds.size()));
  }
  for (size_t i = 0; i < binds.size(); ++i) BindValue(db, statement, static_cast<int>(i + 1), *binds[i], fills_sources);
}

std::vector<std::string> ColumnNames(sqlite3_stmt* statement) {
  std::vector<std::string> names;
  const int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) names.emplace_back(sqlite3_column_name(statement, i));
  return names;
}

// Before SQLite's first use in the process. SQLite counts every allocation of every
// connection under one process-wide mutex for sqlite3_memory_used, which nothing here reads;
// with a server's requests on every core that mutex is where they queue. (A statement's own
// size, which the statement cache reads, is measured without it.) When SQLite was already
// in use the call is refused and the counting stays: slower, never wrong.
bool ConfigureSqlite() {
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return true;
}

}  // namespace

// The writer gate comes from WriterGate::For(file_), keyed by this file's path. The function
// context keeps env and host name for the T-SQL functions registered on the handle.
SqliteDatabase::SqliteDatabase(Env& env, std::string host_name, std::string file)
    : file_(std::move(file)), writer_gate_(WriterGate::For(file_)) {
  functions_ = std::make_unique<TsqlFunctionContext>();
  functions_->env = &env;
  functions_->host_name = std::move(host_name);
}

SqliteDatabase::~SqliteDatabase() {
  // Before the handle closes or goes to the next owner: an interrupt meant for this owner
  // must never reach it.
  if (interrupter_) interrupter_->Leave(interrupt_ticket_);
  // A later kExisting Open of the same file can take these back and skip both opening and
  // re-registering the functions.
  IdleConnections::Instance().Keep(file_, {std::move(db_), std::move(functions_), std::move(statements_)});
}

// Without a current interrupter nothing is enrolled. The callback captures the raw handle, which
// is why the destructor leaves before the handle moves on.
void SqliteDatabase::EnrolForInterrupt() {
  interrupter_ = CurrentInterrupter();
  if (!interrupter_) return;
  sqlite3* db = db_.get();
  interrupt_ticket_ = interrupter_->Enrol([db] { sqlite3_interrupt(db); });
}

std::shared_ptr<SqliteDatabase> SqliteDatabase::Open(const std::string& file, OpenMode mode,
                                                     Env& env, std::string host_name) {
  // A function-local static, so ConfigureSqlite runs once per process even when threads race to
  // the first Open.
  static const bool configured = ConfigureSqlite();
  (void)configured;
  // kExisting requires the file to exist and kCreate requires it to be absent, so neither mode
  // ever opens what the other is meant for.
  if (mode == OpenMode::kExisting && !EntryExists(file)) {
    throw DatabaseError("Cannot open database \"" + file + "\": the file does not exist");
  }
  if (mode == OpenMode::kCreate && EntryExists(file)) {
    throw DatabaseError("Cannot create database \"" + file + "\": the file exists");
  }
  std::shared_ptr<SqliteDatabase> database(new SqliteDatabase(env, std::move(host_name), file));
  // Only existing files reuse pooled connections; a freshly created file always gets a new handle.
  if (mode == OpenMode::kExisting) {
    if (SqliteConnection kept = IdleConnections::Instance().Take(file); kept.db) {
      // Its functions read the context they were registered with: it gets this owner's state.
      *kept.functions = std::move(*database->functions_);
      database->db_ = std::move(kept.db);
      database->functions_ = std::move(kept.functions);
      database->statements_ = std::move(kept.statements);
      database->EnrolForInterrupt();
      return database;
    }
  }
  sqlite3* raw = nullptr;
  // NOMUTEX turns off SQLite's per-connection locking, which relies on one thread at a time using
  // this connection.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (mode == OpenMode::kCreate) flags |= SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  database->db_.reset(raw);  // closed by the handle even when opening failed
  CheckSqlite(raw, rc, "Cannot open database \"" + file + "\"");
  InstallBusyWait(raw);
  // Many objects write events into one file at once (a server's requests in parallel). In
  // the write-ahead log readers never wait for a writer, and with synchronous NORMAL a
  // commit does not wait for the disk: the write lock is held for microseconds, not for a
  // few fsyncs, so writers rarely meet. A crash can lose the last commits, never the file's
  // consistency. The journal mode stays with the file; made so when it is created. (The
  // last connection to close folds the log back into the file: a server holds one open,
  // HoldDatabaseOpen, so that its requests' connections open and close cheaply.)
  if (mode == OpenMode::kCreate) CheckSqlite(raw, sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr));
  // Set on every new handle because synchronous, unlike journal_mode, is a per-connection setting
  // and is not stored in the file.
  CheckSqlite(raw, sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
  // The functions receive the pointer to functions_, which is why a pooled connection's context
  // object is overwritten in place rather than replaced.
  RegisterTsqlFunctions(raw, database->functions_.get());
  database->EnrolForInterrupt();
  return database;
}

// The handle takes ownership before the check, so a failed prepare still frees it. Text with only
// blanks or comments yields a null statement, which throws.
StatementHandle SqliteDatabase::Prepare(const std::string& translated_sql, const char** tail) {
  // sqlite3_interrupt stops only what runs at that moment; later statements stop here.
  CheckNotInterrupted(interrupter_.get());
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_.get(), translated_sql.c_str(),
                                    static_cast<int>(translated_sql.size()), &raw, tail);
  StatementHandle statement(raw);
  CheckSqlite(db_.get(), rc);
  if (statement == nullptr) throw DatabaseError("The statement text holds no statement");
  return statement;
}

// The cache is keyed by the untranslated text, so a hit skips both translation and preparing. The
// lease is built with the cache and that key.
StatementCache::Lease SqliteDatabase::PrepareKept(const std::string& sql) {
  CheckNotInterrupted(interrupter_.get());
  StatementHandle statement = statements_.Take(sql);
  if (!statement) statement = Prepare(TranslateTsql(sql));
  return StatementCache::Lease(statements_, sql, std::move(statement));
}

// Declared types are checked once per column, before stepping. A step error after some rows throws
// and discards those rows.
std::vector<Row> SqliteDatabase::ReadRows(sqlite3_stmt* statement,
                                          const std::function<void(Row&)>& complete_row) {
  const int count = sqlite3_column_count(statement);
  std::vector<bool> datetime(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* declared = sqlite3_column_decltype(statement, i);
    datetime[static_cast<size_t>(i)] = declared != nullptr && EqualsIgnoringCase(declared, "DATETIME");
  }
  std::vector<Row> rows;
  // Held until the function returns, so a writing statement keeps the gate for all of its
  // stepping.
  const WriterGate::Turn turn = TurnToWrite(statement);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    Row row;
    row.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) row.push_back(ReadColumn(statement, i, datetime[static_cast<size_t>(i)]));
    if (complete_row) complete_row(row);
    rows.push_back(std::move(row));
  }
  CheckSqlite(db_.get(), rc);
  return rows;
}

// SingleTableWriter may return null, in which case even a for_update query yields a result without
// a writer.
std::unique_ptr<ResultSet> SqliteDatabase::Query(const std::string& sql,
                                                 const std::vector<Value>& binds, bool for_update) {
  const StatementCache::Lease statement = PrepareKept(sql);
  BindAll(db_.get(), statement.get(), Pointers(binds));
  RowWriter writer = for_update ? SingleTableWriter(statement.get()) : nullptr;
  return std::make_unique<ResultSet>(ColumnNames(statement.get()), ReadRows(statement.get()),
                                     std::move(writer));
}

// The named column is expected to hold a rowid of the table. Each non-null value is replaced by
// that row's blob, so a cell holding 42 becomes the blob of row 42 in table. A column missing from
// the result throws before any row is stepped.
std::unique_ptr<ResultSet> SqliteDatabase::QueryWithBlob(const std::string& sql,
                                                         const std::vector<Value>& binds,
                                                         const std::string& table,
                                                         const std::string& blob_column) {
  const StatementCache::Lease statement = PrepareKept(sql);
  BindAll(db_.get(), statement.get(), Pointers(binds));
  std::vector<std::string> columns = ColumnNames(statement.get());
  const auto found = std::find_if(columns.begin(), columns.end(),
                                  [&](const std::string& c) { return EqualsIgnoringCase(c, blob_column); });
  if (found == columns.end()) throw DatabaseError("Column '" + blob_column + "' is not in the result");
  const auto index = static_cast<size_t>(found - columns.begin());
  std::vector<Row> rows = ReadRows(statement.get(), [&](Row& row) {
    if (!row[index].IsNull()) row[index] = ReadBlob(table, blob_column, row[index].AsInt64());
  });
  return std::make_unique<ResultSet>(std::move(columns), std::move(rows));
}

// Blobs of at least LargeValueThreshold bytes are not read here: the Value holds a source that
// opens them again when consumed. Smaller blobs are read whole while this handle is open.
Value SqliteDatabase::ReadBlob(const std::string& table, const std::string& column, int64_t rowid) {
  const BlobHandle blob = OpenBlob(table, column, rowid, false);
  const auto size = static_cast<size_t>(sqlite3_blob_bytes(blob.get()));
  if (size >= LargeValueThreshold()) {
    return Value::Blob(std::make_shared<SqliteBlobSource>(weak_from_this(), table, column, rowid, size));
  }
  std::string bytes;
  ResizeLargeBuffer(bytes, size);
  CheckSqlite(db_.get(), sqlite3_blob_read(blob.get(), bytes.data(), static_cast<int>(bytes.size()), 0));
  return Value::Blob(std::move(bytes));
}

// Always the "main" database. The handle owns the blob before the check, so a failed open leaves
// nothing behind.
BlobHandle SqliteDatabase::OpenBlob(const std::string& table, const std::string& column,
                                    int64_t rowid, bool for_writing) {
  sqlite3_blob* raw = nullptr;
  const int rc = sqlite3_blob_open(db_.get(), "main", table.c_str(), column.c_str(), rowid,
                                   for_writing ? 1 : 0, &raw);
  BlobHandle blob(raw);
  CheckSqlite(db_.get(), rc);
  return blob;
}

// Lets SqliteBlobSource report a failed read with this connection's error message.
void SqliteDatabase::CheckBlobResult(int rc, const std::string& context) {
  CheckSqlite(db_.get(), rc, context);
}

// Both rows must already hold blobs of equal length, since blob handles cannot resize. The copy
// goes in pieces: with size 10 and a piece size of 4, the offsets are 0, 4 and 8 and the counts
// are 4, 4 and 2.
void SqliteDatabase::CopyBlob(const std::string& from_table, int64_t from_rowid,
                              const std::string& to_table, int64_t to_rowid, const std::string& column) {
  const BlobHandle from = OpenBlob(from_table, column, from_rowid, false);
  const BlobHandle to = OpenBlob(to_table, column, to_rowid, true);
  const int size = sqlite3_blob_bytes(from.get());
  if (sqlite3_blob_bytes(to.get()) != size) throw DatabaseError("The blob to copy into has another length");
  std::string piece(LargeValuePieceSize(), '\0');
  for (int offset = 0; offset < size;) {
    const int count = std::min(size - offset, static_cast<int>(piece.size()));
    CheckSqlite(db_.get(), sqlite3_blob_read(from.get(), piece.data(), count, offset), "Copying a value");
    CheckSqlite(db_.get(), sqlite3_blob_write(to.get(), piece.data(), count, offset), "Copying a value");
    offset += count;
  }
}

// Each target blob must already have its full length, reserved by a zeroblob bind. A source that
// returns 0 before its size is reached throws rather than leaving zeros in the row.
void SqliteDatabase::FillBlobs(const std::string& table, int64_t rowid,
                               const std::vector<std::pair<std::string, const Value*>>& blobs) {
  std::string piece(LargeValuePieceSize(), '\0');
  for (const auto& [column, value] : blobs) {
    const BlobHandle blob = OpenBlob(table, column, rowid, true);
    BlobSource& source = *value->source();
    for (uint64_t offset = 0; offset < source.size();) {
      const size_t got = source.Read(offset, piece.data(), piece.size());
      if (got == 0) throw DatabaseError("The value to store ended before its length");
      CheckSqlite(db_.get(), sqlite3_blob_write(blob.get(), piece.data(), static_cast<int>(got),
                                                static_cast<int>(offset)),
                  "Storing a value");
      offset += got;
    }
  }
}

// Returns null, meaning a read-only result, when any column is an expression, when columns come
// from two tables, or when there are no columns at all.
RowWriter SqliteDatabase::SingleTableWriter(sqlite3_stmt* statement) {
  // Every column must come straight from one table.
  std::string table;
  std::vector<std::string> table_columns;
  const int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    const char* origin_table = sqlite3_column_table_name(statement, i);
    const char* origin_column = sqlite3_column_origin_name(statement, i);
    if (origin_table == nullptr || origin_column == nullptr ||
        (!table.empty() && !EqualsIgnoringCase(table, origin_table))) {
      return nullptr;
    }
    table = origin_table;
    table_columns.emplace_back(origin_column);
  }
  if (table.empty()) return nullptr;

  // Its primary key, in key order, must be among the columns.
  std::vector<std::pair<int64_t, std::string>> keys;
  for (auto info = Query("PRAGMA table_info(" + QuoteName(table) + ")"); !info->Eof(); info->Next()) {
    const int64_t key_position = info->Field("pk").AsInt64();
    if (key_position > 0) keys.emplace_back(key_position, info->Field("name").AsText());
  }
  // Sorting by position keeps a composite key in declared order, whatever order table_info lists
  // the columns in.
  std::sort(keys.begin(), keys.end());
  std::vector<int> key_indexes;
  for (const auto& key : keys) {
    const auto found = std::find_if(table_columns.begin(), table_columns.end(),
                                    [&](const std::string& c) { return EqualsIgnoringCase(c, key.second); });
    if (found == table_columns.end()) return nullptr;
    key_indexes.push_back(static_cast<int>(found - table_columns.begin()));
  }
  // A table with no declared primary key gets no writer.
  if (key_indexes.empty()) return nullptr;
  return KeyedWriter(table, std::move(table_columns), std::move(key_indexes));
}

// The caller names the table and its key columns. Result column names are used as table column
// names, so they must match the table's. before_post runs inside the write transaction, before the
// UPDATE.
std::unique_ptr<ResultSet> SqliteDatabase::QueryForUpdate(const std::string& sql,
                                                          const std::vector<Value>& binds,
                                                          const std::string& table,
                                                          const std::vector<std::string>& key_columns,
                                                          BeforePost before_post) {
  const StatementCache::Lease statement = PrepareKept(sql);
  BindAll(db_.get(), statement.get(), Pointers(binds));
  std::vector<std::string> columns = ColumnNames(statement.get());
  std::vector<int> key_indexes;
  for (const std::string& key : key_columns) {
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [&](const std::string& c) { return EqualsIgnoringCase(c, key); });
    if (found == columns.end()) throw DatabaseError("Key column '" + key + "' is not in the result");
    key_indexes.push_back(static_cast<int>(found - columns.begin()));
  }
  if (key_indexes.empty()) throw DatabaseError("An updatable result needs a key column");
  RowWriter writer = KeyedWriter(table, columns, std::move(key_indexes), std::move(before_post));
  return std::make_unique<ResultSet>(std::move(columns), ReadRows(statement.get()),
                                     std::move(writer));
}

// The closure holds the connection weakly, so a result set that outlives its connection fails with
// an error on posting. Only changed columns are set, and the key is matched on its original
// values. For example, with columns (id, name), key index 0 and name edited, it builds UPDATE "t"
// SET "name" = ? WHERE "id" = ?, binding the new name and then the old id.
RowWriter SqliteDatabase::KeyedWriter(std::string table, std::vector<std::string> table_columns,
                                      std::vector<int> key_indexes, BeforePost before_post) {
  std::weak_ptr<SqliteDatabase> weak = weak_from_this();
  return [weak, table = std::move(table), table_columns = std::move(table_columns),
          key_indexes = std::move(key_indexes),
          before_post = std::move(before_post)](const std::vector<std::string>& columns,
                                                const Row& original, const Row& edited) {
    const std::shared_ptr<SqliteDatabase> database = weak.lock();
    if (!database) throw DatabaseError("The connection of this result set is closed");
    std::string sql = "UPDATE " + QuoteName(table) + " SET ";
    std::vector<const Value*> binds;
    std::vector<std::pair<std::string, const Value*>> streamed;  // blobs written in pieces
    for (size_t i = 0; i < edited.size(); ++i) {
      if (edited[i] == original[i]) continue;
      // An empty name marks a result column with no table column behind it, so it cannot be
      // written.
      if (table_columns[i].empty()) {
        throw DatabaseError("Field '" + columns[i] + "' cannot be modified");
      }
      if (!binds.empty()) sql += ", ";
      sql += QuoteName(table_columns[i]) + " = ?";
      binds.push_back(&edited[i]);
      if (edited[i].source()) streamed.emplace_back(table_columns[i], &edited[i]);
    }
    if (binds.empty()) return;  // nothing changed
    sql += " WHERE ";
    for (size_t k = 0; k < key_indexes.size(); ++k) {
      const auto index = static_cast<size_t>(key_indexes[k]);
      if (k > 0) sql += " AND ";
      sql += QuoteName(table_columns[index]) + " = ?";
      binds.push_back(&original[index]);
    }
    database->InWriteTransaction([&] {
      if (before_post) before_post(*database);
      sqlite3* db = database->db_.get();
      // A blob written in pieces needs the rowid of its row.
      StatementHandle statement = database->Prepare(streamed.empty() ? sql : sql + " RETURNING rowid");
      // fills_sources lets values held in pieces bind as zeroblobs, which FillBlobs fills after
      // the UPDATE.
      BindAll(db, statement.get(), binds, true);
      const int64_t rowid = database->StepReturningRowId(statement.get());
      // No changed rows means no row matched the original key values, for example because another
      // write changed or deleted it since it was read.
      if (sqlite3_changes(db) == 0) {
        throw DatabaseError(
            "Row cannot be located for updating. Some values may have been changed since it "
            "was last read.");
      }
      // Runs inside the same transaction as the UPDATE, so a failed fill rolls back the update
      // too.
      if (!streamed.empty()) database->FillBlobs(table, rowid, streamed);
    });
  };
}

// For transaction control only. It bypasses the statement cache and T-SQL translation.
void SqliteDatabase::ExecRaw(const char* sql) {
  StatementHandle statement = Prepare(sql);
  StepToEnd(statement.get());
}

// Keeps the first column of the last row and returns 0 when the statement returns no rows.
int64_t SqliteDatabase::StepReturningRowId(sqlite3_stmt* statement) {
  const WriterGate::Turn turn = TurnToWrite(statement);
  int64_t rowid = 0;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) rowid = sqlite3_column_int64(statement, 0);
  CheckSqlite(db_.get(), rc);
  return rowid;
}

// Steps through and discards any rows, so the statement runs to completion.
void SqliteDatabase::StepToEnd(sqlite3_stmt* statement) {
  const WriterGate::Turn turn = TurnToWrite(statement);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  CheckSqlite(db_.get(), rc);
}

// Inside an explicit transaction the gate is already held by InWriteTransaction for the whole
// transaction, so statements do not take it again.
WriterGate::Turn SqliteDatabase::TurnToWrite(sqlite3_stmt* statement) {
  // BEGIN, COMMIT and the like count as read-only; InWriteTransaction takes the turn for them.
  if (sqlite3_stmt_readonly(statement) || sqlite3_get_autocommit(db_.get()) == 0) return {};
  return WriterGate::Turn(writer_gate_);
}

// A nested call uses a savepoint, so a failure undoes only the inner work and the outer
// transaction stays open. An outermost call takes the gate first and then BEGIN IMMEDIATE, holding
// SQLite's write lock from the start until the commit.
void SqliteDatabase::InWriteTransaction(const std::function<void()>& work) {
  if (sqlite3_get_autocommit(db_.get()) == 0) {
    InTransaction("SAVEPOINT sorrel_write", "RELEASE sorrel_write",
                  {"ROLLBACK TO sorrel_write", "RELEASE sorrel_write"}, work);
  } else {
    const WriterGate::Turn turn(writer_gate_);
    InTransaction("BEGIN IMMEDIATE", "COMMIT", {"ROLLBACK"}, work);
  }
}

// Nested read work simply joins the enclosing transaction.
void SqliteDatabase::InReadTransaction(const std::function<void()>& work) {
  if (sqlite3_get_autocommit(db_.get()) == 0) {
    work();
  } else {
    InTransaction("BEGIN", "COMMIT", {"ROLLBACK"}, work);
  }
}

// The rollback statements run in order: for a savepoint that is ROLLBACK TO and then RELEASE,
// which together undo the inner work and remove the savepoint.
void SqliteDatabase::InTransaction(const char* begin, const char* commit,
                                   const std::vector<const char*>& rollback,
                                   const std::function<void()>& work) {
  ExecRaw(begin);
  try {
    work();
    // A commit that fails (a reader outlasting the busy timeout) leaves the transaction open.
    ExecRaw(commit);
  } catch (...) {
    // SQLite may have rolled back by itself already (a full disk, an I/O error): then there
    // is nothing left to undo, and undoing must not hide the error that ended the work.
    try {
      if (sqlite3_get_autocommit(db_.get()) == 0) {
        for (const char* statement : rollback) ExecRaw(statement);
      }
    } catch (const std::exception&) {
    }
    // Rethrows the work's own error, never one raised while undoing.
    throw;
  }
}

// Like Query, but runs through the statement cache and discards any rows.
void SqliteDatabase::Exec(const std::string& sql, const std::vector<Value>& binds) {
  const StatementCache::Lease statement = PrepareKept(sql);
  BindAll(db_.get(), statement.get(), Pointers(binds));
  StepToEnd(statement.get());
}

// Translates the whole text once, then prepares and runs one statement at a time from the
// remaining tail. Each statement therefore sees what the earlier ones did, so a CREATE TABLE
// followed by an INSERT into it works. None of these statements is cached.
void SqliteDatabase::ExecScript(const std::string& sql) {
  const std::string translated = TranslateTsql(sql);
  const char* next = translated.c_str();
  const char* end = next + translated.size();
  bool any = false;
  while (next < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), next, static_cast<int>(end - next), &raw, &tail);
    StatementHandle statement(raw);
    CheckSqlite(db_.get(), rc);
    // SQLite stops reading at a NUL without moving on: without this, the loop would never end.
    if (tail == next) throw DatabaseError("The statement text holds a NUL character");
    next = tail;
    if (statement == nullptr) continue;  // blanks or comments only
    any = true;
    StepToEnd(statement.get());
  }
  // A script of only blanks and comments throws, just like Prepare does.
  if (!any) throw DatabaseError("The statement text holds no statement");
}

int64_t SqliteDatabase::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_.get()); }

// Counts the rows changed by the most recent completed INSERT, UPDATE or DELETE on this
// connection.
int SqliteDatabase::Changes() const { return sqlite3_changes(db_.get()); }

}  // namespace sorrel::db
