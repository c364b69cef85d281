// contents_codec: moving a file into and out of a stored "DocumentBinary" value (one zlib
// stream of the whole file, see zt_zip.h) with its "SizeOrg" and "SizeComp" beside it.
// Below the large-value threshold (db/large_value.h) both work on whole buffers, the fastest
// way: never more than the file and its compressed form in memory at once. From the threshold
// on they work in pieces (large_contents.h), so that memory stays the same whatever the size:
// a file is compressed on two cores into a BlobFile beside it that the database stores in
// pieces; a value is read in pieces (a blob held by a BlobSource, or, when "SizeOrg" or the
// expansion itself shows a large content, a whole value), expanded as a stream on one core and
// hashed and written on the other. The stored form, the results and the log lines are the same
// on both paths (in pieces, an expansion's error is logged after "runlevel: 5", once the
// stream has been written).
// A result set is used by one thread at a time; these functions add no shared state beyond
// the threads of one call, which end before it returns.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

class DebugLog;
namespace db {
class ResultSet;
}

// Stores the file, compressed, into blob_field of the row being edited, and its length and
// the stored length into size_org_field and size_comp_field when they are not empty, in the
// order sizes first, blob last. REQUIRES: the row is in edit state.
// - A missing file or an empty file: true, nothing changes.
// - A file that cannot be read (rights, locked exclusively by another process, a folder) or
//   compressed: false, nothing changes, nothing is logged.
// - A file of 2 GiB or more, or one whose compressed form is, whose sizes the 32-bit size
//   fields cannot hold: false, nothing changes, and the log says why.
// - A field that cannot be set: the log line "Error in saving attachment: " + message; the
//   result stays true and fields already set keep their new values.
// The caller posts the row when the result is true and cancels the edit when it is false.
bool FileLoadToField(const DebugLog& log, const std::string& path, db::ResultSet& set,
                     std::string_view blob_field, std::string_view size_org_field,
                     std::string_view size_comp_field);

// Expands blob_field of the current row into the file, creating missing folders first and
// replacing what the file held. Returns the hash of the file written, as GetFileHash gives
// it (MD5, 32 upper-case hexadecimal digits), computed over the bytes as they were written,
// so that the caller need not read the file back; empty when no file could be written. Logs "FieldSaveToFile - runlevel: 1" to "4", then
// "FieldSaveToFile - runlevel: 5" + path.
// - A value that is not one complete, valid zlib stream logs zlib's short error text and
//   writes an empty file; an empty value gives an empty file.
// - The row's "SizeOrg", when the set has it, is only the first guess of the file's length:
//   a valid stream is written whole whatever "SizeOrg" says. The expansion stops, and counts
//   as failed, past kMaxContentSize (what the stored sizes can describe); memory grows with
//   the output, so a small hostile value cannot claim much before that.
// - Bytes after the end of a complete stream are left out and logged as
//   "FieldSaveToFile - N bytes after the end of the stream ignored"; the file is written.
// - A file that cannot be written, a folder that could not be created included, logs
//   "runlevel: 4 " + message.
// Throws (uncaught, as callers expect) when the field does not exist or the file name has
// no folder part.
std::string FieldSaveToFile(const DebugLog& log, const std::string& path,
                            const db::ResultSet& set, std::string_view blob_field);

}  // namespace sorrel
