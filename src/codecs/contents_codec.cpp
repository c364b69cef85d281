#include "codecs/contents_codec.h"

#include <algorithm>
#include <string>

#include "codecs/file_tools.h"
#include "codecs/large_contents.h"
#include "frame/large_buffer.h"
#include "codecs/md5.h"
#include "codecs/posix_file.h"
#include "codecs/zt_zip.h"
#include "common/debug_log.h"
#include "db/large_value.h"
#include "db/result_set.h"
#include "frame/file_path.h"
#include "frame/file_system.h"

namespace sorrel {
namespace {

constexpr std::string_view kSizeOrgField = "SizeOrg";

// The expected length of the current row's expanded value: its stored "SizeOrg" when the
// set has one that is positive, else 0 (unknown). Only a first guess: "SizeOrg" is written
// beside the value by whichever program stored it and may be wrong, and a valid stream is
// delivered whatever it says.
size_t ExpectedSize(const db::ResultSet& set) {
  if (!set.HasField(kSizeOrgField)) return 0;
  try {
    const int64_t size_org = set.Field(kSizeOrgField).AsInt64();
    if (size_org > 0) return std::min(static_cast<size_t>(size_org), kMaxContentSize);
  } catch (const std::exception&) {
    // A "SizeOrg" that is no number tells nothing.
  }
  return 0;
}

// Creates the folder of path with every missing parent when it is not there. Like the folder
// creation the callers know, a name without a folder part has no folder to make and throws;
// any other folder that cannot be made is passed over quietly: writing the file then fails,
// and that failure is logged.
void CreateFolderOf(const std::string& path) {
  const std::string folder = Utf8Text(Utf8Path(path).parent_path());
  if (folder.empty()) throw Error("Unable to create directory for " + path);
  if (!IsFolder(folder)) CreateFolderChain(folder);
}

// Writes the file and answers its hash, computed over the bytes on their way out.
std::string WriteFileAndHash(const std::string& path, std::string_view bytes) {
  TMD5Context digest;
  MD5Init(digest);
  WriteWholeFile(path, bytes, [&digest](std::string_view piece) {
    MD5Update(digest, piece.data(), piece.size());
  });
  return MD5DigestToStr(MD5Final(digest));
}

// The most a stored value that arrived whole may expand to in one buffer: beyond it (a
// "SizeOrg" that said less), the expansion starts again in pieces.
size_t WholeExpansionLimit() {
  const size_t threshold = db::LargeValueThreshold();
  return threshold >= kMaxContentSize / 2 ? kMaxContentSize : 2 * threshold;
}

// The stored value, its length and the file's, ready to go into the fields.
struct StoredForm {
  int64_t file_size = 0;
  int64_t stored_size = 0;
  db::Value value;
};

// The stored form of a large file, compressed in pieces into a work file that the database
// reads in pieces as it stores the value.
StoredForm CompressInPieces(const UniqueFd& file, const std::string& path) {
  uint64_t file_size = 0;
  std::shared_ptr<db::BlobFile> work = CompressToBlobFile(file, path, &file_size);
  StoredForm form;
  form.file_size = static_cast<int64_t>(file_size);
  form.stored_size = static_cast<int64_t>(work->size());
  form.value = db::Value::Blob(std::move(work));
  return form;
}

// The stored form of a file below the threshold, made in memory: the fastest way. The file's
// bytes go before the stored form is copied into its value, so that the file and the stored
// form are never in memory twice.
StoredForm CompressWhole(const std::string& path) {
  std::string file = ReadWholeFile(path, kMaxContentSize);
  StoredForm form;
  form.file_size = static_cast<int64_t>(file.size());
  if (file.empty()) return form;
  LargeBuffer packed = CompressToBuffer(file);
  form.stored_size = static_cast<int64_t>(packed.size());
  std::string().swap(file);
  std::string stored;
  ReserveLargeBuffer(stored, packed.size());
  stored.assign(packed.view());
  packed.Release();
  form.value = db::Value::Blob(std::move(stored));
  return form;
}

// The stored form of the file; file_size 0 when it is empty. Throws FileTooLargeError for a
// file (or stored form) of 2 GiB or more, Error or ZlibError when it cannot be read or
// compressed.
StoredForm StoredFormOf(const std::string& path) {
  StoredForm form;
  {
    const UniqueFd file = OpenForSharedReading(path);
    const uint64_t size = SizeOfOpenFile(file, path);
    if (size > kMaxContentSize) throw FileTooLarge(size, kMaxContentSize, path);
    if (size >= db::LargeValueThreshold()) form = CompressInPieces(file, path);
  }
  if (form.file_size == 0) form = CompressWhole(path);
  if (form.file_size > 0 && static_cast<uint64_t>(form.stored_size) > kMaxContentSize) {
    // A file just under 2 GiB that does not compress grows past what "SizeComp" can hold.
    throw FileTooLargeError("Compressed form too large (" + std::to_string(form.stored_size) +
                            " bytes, at most " + std::to_string(kMaxContentSize) + "): " + path);
  }
  return form;
}

// Expands a value that arrived whole into the file: in one buffer, or in pieces when
// "SizeOrg" says it is large or the expansion outgrows what one buffer may hold.
std::string ExpandWholeValueToFile(const DebugLog& log, const std::string& path,
                                   const std::string& stored, size_t expected_size) {
  db::MemoryBlobSource source(stored);
  if (expected_size >= db::LargeValueThreshold()) {
    log.Write("FieldSaveToFile - runlevel: 5" + path);
    return ExpandToFileInPieces(log, source, path);
  }
  LargeBuffer contents;
  const size_t limit = WholeExpansionLimit();
  try {
    size_t trailing = 0;
    contents = ExpandToBuffer(stored, limit, expected_size, &trailing);
    if (trailing > 0) {
      log.Write("FieldSaveToFile - " + std::to_string(trailing) +
                " bytes after the end of the stream ignored");
    }
  } catch (const ExpansionLimitExceeded& e) {
    if (limit < kMaxContentSize) {
      log.Write("FieldSaveToFile - runlevel: 5" + path);
      return ExpandToFileInPieces(log, source, path);
    }
    log.Write(e.what());
    contents.Release();
  } catch (const std::exception& e) {
    log.Write(e.what());
    contents.Release();
  }
  log.Write("FieldSaveToFile - runlevel: 5" + path);
  try {
    return WriteFileAndHash(path, contents.view());
  } catch (const std::exception& e) {
    log.Write("runlevel: 4 " + std::string(e.what()));
  }
  return std::string();
}

}  // namespace

bool FileLoadToField(const DebugLog& log, const std::string& path, db::ResultSet& set,
                     std::string_view blob_field, std::string_view size_org_field,
                     std::string_view size_comp_field) {
  if (!FileExists(path)) return true;
  StoredForm form;
  try {
    form = StoredFormOf(path);
    if (form.file_size == 0) return true;
  } catch (const FileTooLargeError& e) {
    log.Write("FileLoadToField - refused: " + std::string(e.what()));
    return false;
  } catch (const std::exception&) {
    return false;
  }
  try {
    if (!size_org_field.empty()) set.SetField(size_org_field, db::Value::Integer(form.file_size));
    if (!size_comp_field.empty()) set.SetField(size_comp_field, db::Value::Integer(form.stored_size));
    set.SetField(blob_field, std::move(form.value));
  } catch (const std::exception& e) {
    log.Write("Error in saving attachment: " + std::string(e.what()));
  }
  return true;
}

std::string FieldSaveToFile(const DebugLog& log, const std::string& path, const db::ResultSet& set,
                            std::string_view blob_field) {
  log.Write("FieldSaveToFile - runlevel: 1");
  CreateFolderOf(path);
  log.Write("FieldSaveToFile - runlevel: 2");
  const db::Value& stored = set.Field(blob_field);
  log.Write("FieldSaveToFile - runlevel: 3");
  log.Write("FieldSaveToFile - runlevel: 4");
  if (stored.source()) {  // a large value, read from the database as it is expanded
    log.Write("FieldSaveToFile - runlevel: 5" + path);
    return ExpandToFileInPieces(log, *stored.source(), path);
  }
  return ExpandWholeValueToFile(log, path, stored.bytes(), ExpectedSize(set));
}

}  // namespace sorrel
