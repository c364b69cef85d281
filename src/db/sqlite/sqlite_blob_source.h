// SqliteBlobSource: a large blob of a table row, read in pieces with SQLite's incremental
// blob I/O as it is consumed, so that neither SQLite nor the result ever holds it whole.
//
// The blob is opened at the first read and stays open until the last byte is read or the
// source goes. An open blob holds its own read transaction: every piece comes from the same
// snapshot of the database, whatever other connections commit meanwhile. A value that changed
// between the query that handed it out and the first read (another length), or a row this
// connection changes while the blob is open, fails with DatabaseError instead of reading as a
// mix of two values. One thread at a time: the thread that owns the connection.
#pragma once

#include <memory>
#include <string>

#include "db/blob_source.h"
#include "db/sqlite/sqlite_handles.h"

namespace sorrel::db {

class SqliteDatabase;

class SqliteBlobSource : public BlobSource {
 public:
  // The blob of `column` in the row `rowid` of `table`, size bytes long when handed out.
  SqliteBlobSource(std::weak_ptr<SqliteDatabase> database, std::string table, std::string column,
                   int64_t rowid, uint64_t size);

  uint64_t size() const override { return size_; }
  size_t Read(uint64_t offset, char* buffer, size_t capacity) override;

 private:
  std::shared_ptr<SqliteDatabase> Database() const;

  std::weak_ptr<SqliteDatabase> database_;
  std::string table_;
  std::string column_;
  int64_t rowid_;
  uint64_t size_;
  BlobHandle blob_;  // open from the first read until the end
};

}  // namespace sorrel::db
