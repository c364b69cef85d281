/*
 * Binds a parameter list to an ODBC statement one slot per position, runs the statement and reads
 * the outputs back. The constructor calls Bind for each position from first on. Bind takes the
 * binding from PlanBinding, and PrepareBuffer fills the slot and picks the pointer that
 * SQLBindParameter keeps, along with the address of the slot's indicator. Execute runs the text,
 * and each time the driver answers SQL_NEED_DATA, the token names a slot whose bytes SendPieces
 * streams with SQLPutData. The driver writes into slot fields during execution, so slots_ is sized
 * once in the constructor and never resized, and OutputValue reads those fields afterwards.
 */
#include "db/odbc/odbc_parameters.h"

#include <algorithm>
#include <cstdint>

#include "db/odbc/odbc_long_data.h"
#include "db/odbc/odbc_text.h"
#include "db/odbc/odbc_text_calls.h"
#include "db/odbc/odbc_timestamp.h"
#include "frame/error.h"

namespace sorrel::db {
namespace {

// Large values go to the driver in pieces of this size.
constexpr size_t kPieceSize = 1 << 20;

// Room for a text or blob output: the declared size in UTF-8 or UTF-16 (up to four bytes a
// character either way) or the value sent in, whichever is larger, and the terminator; a
// whole number of code units.
size_t OutputRoom(const ParamInfo& param, size_t input_bytes) {
  // A declared size of 0 or less means no limit is known, so kLongDataThreshold is used instead.
  // For example, a size of 10 gives 40 bytes, which wins over a 5-byte input, and the terminator
  // unit is then added.
  const size_t declared = param.size > 0 ? static_cast<size_t>(param.size) * 4 : kLongDataThreshold;
  const size_t room = std::max(declared, input_bytes) + kOdbcTextUnit;
  // Rounds up to whole code units: with a unit of 2, an odd room of 41 becomes 42, and with a unit
  // of 1 nothing is added.
  return room + room % kOdbcTextUnit;
}

// Only on the wide-character path do text bindings carry converted bytes, which are held in
// slot.converted rather than in the value.
bool IsConvertedText(const ParameterBinding& binding) { return kOdbcWide && binding.c_type == kOdbcTextCType; }

size_t PieceLength(const ParameterBinding& binding, const std::string& bytes, size_t sent) {
  // Converted text is cut by Utf16PieceLength with kPieceSize as its limit. Other bytes are cut
  // plainly, so 2.5 MiB with 2 MiB sent leaves a last piece of 0.5 MiB.
  if (IsConvertedText(binding)) return Utf16PieceLength(bytes, sent, kPieceSize);
  return std::min(kPieceSize, bytes.size() - sent);
}

}  // namespace

OdbcParameters::OdbcParameters(const OdbcHandle& statement, const std::vector<ParamInfo>& params,
                               size_t first)
    : statement_(statement), first_(first), slots_(params.size()) {
  // Positions before first keep default slots and are never bound. Each bound slot keeps a pointer
  // to params[i].value, so params must outlive this object.
  for (size_t i = first; i < params.size(); ++i) Bind(i, params[i]);
}

SQLPOINTER OdbcParameters::PrepareBuffer(Slot& slot, size_t position, const ParamInfo& param) {
  const Value& value = param.value;
  const bool input = slot.binding.io_type != SQL_PARAM_OUTPUT;
  // A NULL input is marked SQL_NULL_DATA. Outputs start at 0 and their value is not copied into
  // the fixed-size fields below.
  slot.indicator = input && value.IsNull() ? SQL_NULL_DATA : 0;
  switch (slot.binding.c_type) {
    case SQL_C_SBIGINT:
      if (input && !value.IsNull()) slot.integer = value.AsInt64();
      return &slot.integer;
    case SQL_C_DOUBLE:
      if (input && !value.IsNull()) slot.number = value.AsFloat();
      return &slot.number;
    case SQL_C_TYPE_TIMESTAMP:
      if (input && !value.IsNull()) slot.timestamp = ToOdbcTimestamp(value.AsDateTime());
      return &slot.timestamp;
    default:
      break;
  }
  if (IsConvertedText(slot.binding)) slot.converted = ToOdbcTextBytes(value.bytes());
  const std::string& bytes = InputBytes(slot);
  // A value backed by a source holds no bytes, so its length comes from ByteSize.
  const size_t length = value.source() ? value.ByteSize() : bytes.size();
  if (slot.binding.data_at_exec) {
    // SQL_LEN_DATA_AT_EXEC carries the total length, and the bytes follow later from SendPieces.
    slot.indicator = static_cast<SQLLEN>(SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(length)));
    // The driver hands the token back from SQLParamData: it names the slot.
    return reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(position + 1));
  }
  if (slot.binding.io_type == SQL_PARAM_INPUT) {
    if (!value.IsNull()) slot.indicator = static_cast<SQLLEN>(length);
    // Plain inputs point straight into the value's (or converted) bytes, with nothing copied. For
    // a NULL, the indicator stays SQL_NULL_DATA.
    return const_cast<char*>(bytes.data());
  }
  // Input-output and output parameters get a zero-filled buffer of their own, which holds the
  // value sent in and leaves room for what comes back.
  slot.buffer.assign(OutputRoom(param, length), '\0');
  slot.buffer.replace(0, length, bytes);
  if (!value.IsNull()) slot.indicator = static_cast<SQLLEN>(length);
  return slot.buffer.data();
}

void OdbcParameters::Bind(size_t position, const ParamInfo& param) {
  Slot& slot = slots_[position];
  slot.binding = PlanBinding(param);
  slot.value = &param.value;
  SQLPOINTER buffer = PrepareBuffer(slot, position, param);
  // Output buffers report their own size; otherwise the length of the input bytes is given.
  const SQLLEN buffer_length = !slot.buffer.empty() ? static_cast<SQLLEN>(slot.buffer.size())
                                                    : static_cast<SQLLEN>(InputBytes(slot).size());
  const ParameterBinding& b = slot.binding;
  // Example: with first 1, position 1 becomes ODBC parameter 1, because the return value at
  // position 0 is skipped. The driver keeps the addresses of the buffer and of slot.indicator
  // until execution.
  statement_.Check(SQLBindParameter(StatementHandle(statement_), static_cast<SQLUSMALLINT>(position + 1 - first_),
                                    b.io_type, b.c_type, b.sql_type, b.column_size, b.decimal_digits,
                                    buffer, buffer_length, &slot.indicator),
                   "Cannot bind parameter " + param.name);
}

void OdbcParameters::Execute(const std::string& text) {
  SQLRETURN rc = OdbcExecDirect(StatementHandle(statement_), text);
  while (rc == SQL_NEED_DATA) {
    SQLPOINTER token = nullptr;
    rc = SQLParamData(StatementHandle(statement_), &token);
    // Any answer other than SQL_NEED_DATA ends the loop: success, error or SQL_NO_DATA is left to
    // the Check below.
    if (rc != SQL_NEED_DATA) break;
    const auto position = static_cast<size_t>(reinterpret_cast<uintptr_t>(token)) - 1;
    // A null token wraps to a huge position and fails the upper bound. Cancelling first ends the
    // pending data-at-execution state before the throw.
    if (position < first_ || position >= slots_.size()) {
      SQLCancel(StatementHandle(statement_));
      throw DatabaseError("The ODBC driver asked for data of an unknown parameter");
    }
    SendPieces(slots_[position]);
  }
  statement_.Check(rc, "");
}

void OdbcParameters::SendPieces(const Slot& slot) {
  // A source-backed value is streamed by PutSourceInPieces and never held whole here.
  if (slot.value->source()) return PutSourceInPieces(statement_, *slot.value->source());
  const std::string& bytes = InputBytes(slot);
  size_t sent = 0;
  // Example: 2.5 MiB of unconverted bytes goes in three calls of 1, 1 and 0.5 MiB.
  do {  // an empty value is still sent once, as an empty piece
    const size_t piece = PieceLength(slot.binding, bytes, sent);
    statement_.Check(SQLPutData(StatementHandle(statement_), const_cast<char*>(bytes.data() + sent),
                                static_cast<SQLLEN>(piece)),
                     "Cannot send a long value");
    sent += piece;
  } while (sent < bytes.size());
}

const std::string& OdbcParameters::InputBytes(const Slot& slot) {
  return IsConvertedText(slot.binding) ? slot.converted : slot.value->bytes();
}

Value OdbcParameters::OutputValue(size_t position) const {
  // Positions that were never bound, or lie beyond the list, read as NULL.
  if (position < first_ || position >= slots_.size()) return Value();
  const Slot& slot = slots_[position];
  if (slot.indicator == SQL_NULL_DATA) return Value();
  switch (slot.binding.c_type) {
    case SQL_C_SBIGINT: return Value::Integer(slot.integer);
    case SQL_C_DOUBLE: return Value::Float(slot.number);
    case SQL_C_TYPE_TIMESTAMP: return Value::DateTime(FromOdbcTimestamp(slot.timestamp));
    default: break;
  }
  // Only outputs own a buffer, so a slot without one was an input and its value is returned as it
  // was sent.
  if (slot.buffer.empty()) return *slot.value;  // an input: unchanged
  const bool binary = slot.binding.c_type == SQL_C_BINARY;
  const size_t terminator = binary ? 0 : kOdbcTextUnit;
  // The indicator is clipped to at least 0 and to the buffer less the text terminator. Example:
  // with a 42-byte buffer, a unit of 2 and a truncated indicator of 100, 40 bytes are kept.
  const size_t length = std::min(static_cast<size_t>(std::max<SQLLEN>(slot.indicator, 0)),
                                 slot.buffer.size() - terminator);
  std::string bytes = slot.buffer.substr(0, length);
  return binary ? Value::Blob(std::move(bytes)) : Value::Text(FromOdbcTextBytes(std::move(bytes)));
}

}  // namespace sorrel::db
