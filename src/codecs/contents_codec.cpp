#include "codecs/contents_codec.h"

#include <algorithm>
#include <string>

#include "codecs/file_tools.h"
#include "frame/large_buffer.h"
#include "codecs/md5.h"
#include "codecs/posix_file.h"
#include "codecs/zt_zip.h"
#include "common/debug_log.h"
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

}  // namespace

bool FileLoadToField(const DebugLog& log, const std::string& path, db::ResultSet& set,
                     std::string_view blob_field, std::string_view size_org_field,
                     std::string_view size_comp_field) {
  if (!FileExists(path)) return true;
  std::string file;
  LargeBuffer packed;
  try {
    file = ReadWholeFile(path, kMaxContentSize);
    if (file.empty()) return true;
    packed = CompressToBuffer(file);
    // A file just under 2 GiB that does not compress grows past what "SizeComp" can hold.
    if (packed.size() > kMaxContentSize) {
      throw FileTooLargeError("Compressed form too large (" + std::to_string(packed.size()) +
                              " bytes, at most " + std::to_string(kMaxContentSize) + "): " + path);
    }
  } catch (const FileTooLargeError& e) {
    log.Write("FileLoadToField - refused: " + std::string(e.what()));
    return false;
  } catch (const std::exception&) {
    return false;
  }
  const auto file_size = static_cast<int64_t>(file.size());
  const auto stored_size = static_cast<int64_t>(packed.size());
  // The file's bytes go before the stored form is copied into its field value, so that the
  // file and the stored form are never in memory twice.
  std::string().swap(file);
  std::string stored;
  ReserveLargeBuffer(stored, packed.size());
  stored.assign(packed.view());
  packed.Release();
  try {
    if (!size_org_field.empty()) set.SetField(size_org_field, db::Value::Integer(file_size));
    if (!size_comp_field.empty()) set.SetField(size_comp_field, db::Value::Integer(stored_size));
    set.SetField(blob_field, db::Value::Blob(std::move(stored)));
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
  const std::string& stored = set.Field(blob_field).bytes();
  log.Write("FieldSaveToFile - runlevel: 3");
  LargeBuffer contents;
  log.Write("FieldSaveToFile - runlevel: 4");
  try {
    size_t trailing = 0;
    contents = ExpandToBuffer(stored, kMaxContentSize, ExpectedSize(set), &trailing);
    if (trailing > 0) {
      log.Write("FieldSaveToFile - " + std::to_string(trailing) +
                " bytes after the end of the stream ignored");
    }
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

}  // namespace sorrel
