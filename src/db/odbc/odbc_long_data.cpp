#include "db/odbc/odbc_long_data.h"

#include <filesystem>
#include <memory>
#include <string>

#include "db/blob_file.h"
#include "db/large_value.h"

namespace sorrel::db {
namespace {

// Most binary fields (thumbnails, small documents) fit the first piece.
constexpr size_t kFirstPiece = 8192;

// Collects a field's pieces: in memory below the threshold, in a BlobFile from it on.
class FieldPieces {
 public:
  void Take(const char* data, size_t size) {
    if (spool_) {
      spool_->Append(std::string_view(data, size));
      return;
    }
    bytes_.append(data, size);
    if (bytes_.size() >= LargeValueThreshold()) {
      spool_ = std::make_shared<BlobFile>(std::filesystem::temp_directory_path(), "sorrel-field");
      spool_->Append(bytes_);
      std::string().swap(bytes_);
    }
  }

  Value Finish() {
    if (!spool_) return Value::Blob(std::move(bytes_));
    spool_->FinishWriting();
    return Value::Blob(std::move(spool_));
  }

 private:
  std::string bytes_;
  std::shared_ptr<BlobFile> spool_;
};

}  // namespace

void PutSourceInPieces(const OdbcHandle& statement, BlobSource& source) {
  std::string piece(LargeValuePieceSize(), '\0');
  uint64_t sent = 0;
  do {  // an empty value is still sent once, as an empty piece
    const size_t got = source.Read(sent, piece.data(), piece.size());
    statement.Check(SQLPutData(StatementHandle(statement), piece.data(), static_cast<SQLLEN>(got)),
                    "Cannot send a long value");
    if (got == 0) break;
    sent += got;
  } while (sent < source.size());
}

Value ReadBinaryField(const OdbcHandle& statement, SQLUSMALLINT index) {
  FieldPieces pieces;
  std::string buffer(kFirstPiece, '\0');
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(StatementHandle(statement), index, SQL_C_BINARY, buffer.data(),
                                    static_cast<SQLLEN>(buffer.size()), &indicator);
    if (rc == SQL_NO_DATA) break;  // the end, after a last piece that filled the buffer
    statement.Check(rc, "Cannot read a field");
    if (indicator == SQL_NULL_DATA) return Value();
    // A piece that filled the buffer with more to come (its total, or no total, beyond it).
    const bool more = rc == SQL_SUCCESS_WITH_INFO &&
                      (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > buffer.size());
    pieces.Take(buffer.data(), more ? buffer.size() : static_cast<size_t>(indicator));
    if (!more) break;
    if (buffer.size() < LargeValuePieceSize()) buffer.assign(LargeValuePieceSize(), '\0');
  }
  return pieces.Finish();
}

}  // namespace sorrel::db
