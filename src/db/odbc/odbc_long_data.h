// odbc_long_data: large binary values through ODBC in pieces, so that no side holds them
// whole: a value held by a BlobSource goes to the driver with SQLPutData a piece at a time,
// and a binary field is read with SQLGetData a piece at a time; from LargeValueThreshold()
// bytes on, the pieces go into a BlobFile in the system's temporary folder and the field
// hands that out as its source (a fetched row cannot be read again later, as SQLite's blobs
// can). One thread at a time, the statement's.
#pragma once

#include "db/blob_source.h"
#include "db/odbc/odbc_handles.h"
#include "db/value.h"

namespace sorrel::db {

// Sends all of source for the parameter the driver asked for (after SQLParamData answered
// SQL_NEED_DATA). Throws DatabaseError with the driver's message, or what source throws.
void PutSourceInPieces(const OdbcHandle& statement, BlobSource& source);

// The binary field index of the current row: NULL, a blob held whole, or from the threshold
// on a blob whose source is a BlobFile. Throws DatabaseError, or Error when the file fails.
Value ReadBinaryField(const OdbcHandle& statement, SQLUSMALLINT index);

}  // namespace sorrel::db
