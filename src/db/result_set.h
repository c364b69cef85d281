// ResultSet: a static, client-side result set: every row arrives when it is opened.
//
// Fields are found by name (without regard to case) or by position. A row of an updatable
// set (a procedure result that its procedure marks updatable, or a query opened for update
// on one table) can be edited: EditRow, SetField, then PostRow writes the changed fields
// back to the table behind the set, or CancelRow drops them.
//
// Lifetime: references returned by Field() stay valid until Next(), Close(), PostRow(),
// CancelRow() or the set's destruction. A set is used by one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

namespace sorrel::db {

using Row = std::vector<Value>;

// Writes one edited row back. Gets the column names, the row as it was read, and the row
// as edited; throws DatabaseError when the database refuses.
using RowWriter = std::function<void(const std::vector<std::string>& columns,
                                     const Row& original, const Row& edited)>;

class ResultSet {
 public:
  ResultSet(std::vector<std::string> columns, std::vector<Row> rows, RowWriter writer = nullptr);
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;

  bool IsOpen() const { return open_; }
  void Close();

  // True when there is no current row (also on an empty set). REQUIRES: open.
  bool Eof() const;
  void Next();
  int RecordCount() const;

  int FieldCount() const;
  const std::string& FieldName(int index) const;
  // Position of the named field, or -1.
  int FindField(std::string_view name) const;
  bool HasField(std::string_view name) const { return FindField(name) >= 0; }

  // The field of the current row (the edited value while editing). Throws DatabaseError
  // when the set is closed, at Eof, or for an unknown field.
  const Value& Field(int index) const;
  const Value& Field(std::string_view name) const;

  bool IsUpdatable() const { return static_cast<bool>(writer_); }
  bool IsEditing() const { return editing_; }
  // Starts editing the current row; nothing while already editing. Throws when the set is
  // not updatable, closed or at Eof.
  void EditRow();
  // REQUIRES: editing. Throws for an unknown field.
  void SetField(std::string_view name, Value value);
  // Writes the edited row back and ends editing; the row keeps the new values.
  void PostRow();
  void CancelRow();

 private:
  const Row& CurrentRow() const;

  std::vector<std::string> columns_;
  std::vector<Row> rows_;
  RowWriter writer_;
  size_t position_ = 0;
  bool open_ = true;
  bool editing_ = false;
  Row edited_;
};

}  // namespace sorrel::db
