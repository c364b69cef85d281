// Value: one field or parameter value as the database layer moves it.
//
// Reading rules of the contract: NULL reads as "" (text), 0 (integer) and 0 (date-time).
// Date-times are automation dates (days since 1899-12-30). Blob values are raw bytes,
// unchanged both ways; a large blob may be held by a BlobSource instead (see blob_source.h):
// then bytes() is empty and its bytes are read through source(); copies share the source.
// Value type; not thread-safe beyond the usual for values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/blob_source.h"

namespace sorrel::db {

class Value {
 public:
  enum class Kind { kNull, kText, kInteger, kFloat, kDateTime, kBlob };

  Value() = default;  // NULL
  static Value Null() { return Value(); }
  static Value Text(std::string text);
  static Value Integer(int64_t value);
  static Value Float(double value);
  static Value DateTime(double automation_date);
  static Value Blob(std::string bytes);
  // A blob read in pieces from source (never null).
  static Value Blob(std::shared_ptr<BlobSource> source);

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::kNull; }

  // NULL gives ""; integers their decimal digits; floats their shortest decimal form;
  // date-times "yyyy-mm-dd hh:nn:ss.zzz"; text and blobs their bytes.
  std::string AsText() const;
  // NULL gives 0; integers as they are (ConversionError outside 32 bits); floats rounded;
  // text must hold an integer (blanks around allowed) or ConversionError is thrown.
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  // NULL gives 0; numbers as they are; text must hold a number or ConversionError.
  double AsFloat() const;
  // NULL gives 0; numbers are automation dates; text "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]" (also
  // with "T") is parsed; anything else throws ConversionError.
  double AsDateTime() const;
  // The stored bytes of a text or blob (empty for other kinds). Valid while the Value lives.
  // A blob held by a source has none here: read it through source().
  const std::string& bytes() const { return bytes_; }
  // The source of a blob held in pieces; null for every value held whole.
  const std::shared_ptr<BlobSource>& source() const { return source_; }
  // The length of a text or blob, held whole or by a source.
  uint64_t ByteSize() const { return source_ ? source_->size() : bytes_.size(); }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Kind kind_ = Kind::kNull;
  std::string bytes_;
  std::shared_ptr<BlobSource> source_;
  int64_t integer_ = 0;
  double number_ = 0;
};

}  // namespace sorrel::db
