/*
 * A fully loaded result set walked by a row index. Editing copies the current row into a separate
 * buffer, which Field reads while editing. PostRow hands the original and edited rows to the
 * writer before it replaces the stored row.
 */
#include "db/result_set.h"

#include "frame/ascii_case.h"
#include "frame/error.h"

namespace sorrel::db {

ResultSet::ResultSet(std::vector<std::string> columns, std::vector<Row> rows, RowWriter writer)
    : columns_(std::move(columns)), rows_(std::move(rows)), writer_(std::move(writer)) {}

void ResultSet::Close() {
  // Any pending edit is dropped without being written, and the rows' memory is released.
  open_ = false;
  editing_ = false;
  edited_.clear();
  rows_.clear();
  rows_.shrink_to_fit();
}

bool ResultSet::Eof() const { return !open_ || position_ >= rows_.size(); }

void ResultSet::Next() {
  // Leaving an edited row posts it first; if the writer throws, the position does not move.
  if (editing_) PostRow();
  if (!Eof()) ++position_;
}

int ResultSet::RecordCount() const { return open_ ? static_cast<int>(rows_.size()) : 0; }

int ResultSet::FieldCount() const { return static_cast<int>(columns_.size()); }

const std::string& ResultSet::FieldName(int index) const {
  if (index < 0 || index >= FieldCount()) {
    throw DatabaseError("Field index " + std::to_string(index) + " out of range");
  }
  return columns_[static_cast<size_t>(index)];
}

int ResultSet::FindField(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (EqualsIgnoringCase(columns_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

const Row& ResultSet::CurrentRow() const {
  if (!open_) throw DatabaseError("Cannot perform this operation on a closed dataset");
  if (position_ >= rows_.size()) throw DatabaseError("Cannot read a field: no current record");
  // While editing, fields are read from the edited copy, so SetField changes are visible before
  // PostRow.
  return editing_ ? edited_ : rows_[position_];
}

const Value& ResultSet::Field(int index) const {
  const Row& row = CurrentRow();
  // The index is checked against the current row's own size, not the column count.
  if (index < 0 || static_cast<size_t>(index) >= row.size()) {
    throw DatabaseError("Field index " + std::to_string(index) + " out of range");
  }
  return row[static_cast<size_t>(index)];
}

const Value& ResultSet::Field(std::string_view name) const {
  const int index = FindField(name);
  if (index < 0) throw DatabaseError("Field '" + std::string(name) + "' not found");
  return Field(index);
}

void ResultSet::EditRow() {
  if (editing_) return;
  if (!writer_) throw DatabaseError("Cannot modify a read-only dataset");
  // CurrentRow throws when the set is closed or at Eof, so editing never starts without a current
  // row.
  edited_ = CurrentRow();
  editing_ = true;
}

void ResultSet::SetField(std::string_view name, Value value) {
  if (!editing_) throw DatabaseError("Dataset not in edit or insert mode");
  const int index = FindField(name);
  if (index < 0) throw DatabaseError("Field '" + std::string(name) + "' not found");
  edited_[static_cast<size_t>(index)] = std::move(value);
}

void ResultSet::PostRow() {
  if (!editing_) return;
  Row& row = rows_[position_];
  writer_(columns_, row, edited_);  // a refusal throws and leaves the row in edit mode
  // The stored row takes the edited values only after the writer has returned without throwing.
  row = std::move(edited_);
  edited_.clear();
  editing_ = false;
}

void ResultSet::CancelRow() {
  edited_.clear();
  editing_ = false;
}

}  // namespace sorrel::db
