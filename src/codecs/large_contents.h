// large_contents: the piece-wise halves of the contents codec (contents_codec.h), for
// documents of LargeValueThreshold() bytes and more. Memory stays a few pieces whatever the
// document's size; the stored form is the same one zlib stream as on the whole path.
// Thread-safe: every call owns its state; the threads a call starts end before it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "codecs/posix_file.h"
#include "db/blob_file.h"
#include "db/blob_source.h"

namespace sorrel {

class DebugLog;

// Expands the stored value into the file at path on two cores: this thread reads the value,
// expands it and writes each expanded piece, a second one hashes the pieces (the MD5 is the
// longest part and takes a core of its own). Returns the MD5 of the bytes written (as
// GetFileHash gives it), "" when the file could not be written (logged as "runlevel: 4 " +
// message). A value that does not expand (the zlib texts of the whole path, or a failed read
// of the value) is logged with its message and leaves an empty file, whose hash is
// returned; trailing bytes are logged as on the whole path.
// REQUIRES: the caller owns the connection the value is read from.
std::string ExpandToFileInPieces(const DebugLog& log, db::BlobSource& stored, const std::string& path);

// Compresses the open file (path names it, for messages and the place of the result) into
// a BlobFile beside it, reading it in pieces and compressing on two cores; the database then
// reads the BlobFile in pieces as it stores it. *input_size gets the bytes read. Throws Error
// when the file cannot be read or the BlobFile written, ZlibError when zlib fails.
std::shared_ptr<db::BlobFile> CompressToBlobFile(const UniqueFd& file, const std::string& path,
                                                 uint64_t* input_size);

}  // namespace sorrel
