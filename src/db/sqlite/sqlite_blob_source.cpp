/*
 * Streams one blob cell out of a table row through SQLite's incremental blob I/O. Read opens the
 * blob lazily on first use and closes it once the end is reached. It holds the connection only
 * weakly, so a closed connection fails on the next read.
 */
#include "db/sqlite/sqlite_blob_source.h"

#include <algorithm>

#include "db/sqlite/sqlite_database.h"
#include "frame/error.h"

namespace sorrel::db {

SqliteBlobSource::SqliteBlobSource(std::weak_ptr<SqliteDatabase> database, std::string table,
                                   std::string column, int64_t rowid, uint64_t size)
    : database_(std::move(database)),
      table_(std::move(table)),
      column_(std::move(column)),
      rowid_(rowid),
      size_(size) {}

// Locks the weak pointer for the duration of one read. Once the connection has gone, every read
// past the end check throws.
std::shared_ptr<SqliteDatabase> SqliteBlobSource::Database() const {
  std::shared_ptr<SqliteDatabase> database = database_.lock();
  if (!database) throw DatabaseError("The connection of this stored value is closed");
  return database;
}

size_t SqliteBlobSource::Read(uint64_t offset, char* buffer, size_t capacity) {
  if (offset >= size_) {
    blob_.reset();  // the end: the read transaction goes with the blob
    return 0;
  }
  const std::shared_ptr<SqliteDatabase> database = Database();
  if (!blob_) {
    blob_ = database->OpenBlob(table_, column_, rowid_, false);
    // The size handed out by the query is compared with the blob's length now; a different length
    // throws rather than reading a mix of two values.
    if (static_cast<uint64_t>(sqlite3_blob_bytes(blob_.get())) != size_) {
      blob_.reset();
      throw DatabaseError("The stored value changed while it was being read");
    }
  }
  // Never reads past the end. With size 100, offset 90 and capacity 64, count is min(64, 10) = 10.
  const auto count = static_cast<int>(std::min<uint64_t>(capacity, size_ - offset));
  const int rc = sqlite3_blob_read(blob_.get(), buffer, count, static_cast<int>(offset));
  if (rc != SQLITE_OK) {
    blob_.reset();
    // SQLITE_ABORT: the row was changed on this connection while the blob was open.
    database->CheckBlobResult(rc, "Reading a stored value");
  }
  // The piece that reaches the end closes the blob at once, so its read transaction does not wait
  // for the caller's next call.
  if (offset + static_cast<uint64_t>(count) >= size_) blob_.reset();
  return static_cast<size_t>(count);
}

}  // namespace sorrel::db
