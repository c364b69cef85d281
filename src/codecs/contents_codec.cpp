#include "codecs/contents_codec.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "codecs/file_tools.h"
#include "codecs/posix_file.h"
#include "codecs/zt_zip.h"
#include "common/debug_log.h"
#include "db/result_set.h"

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
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) throw Error("Unable to create directory for " + path);
  std::error_code ignored;
  if (!std::filesystem::is_directory(folder, ignored)) {
    std::filesystem::create_directories(folder, ignored);
  }
}

}  // namespace

bool FileLoadToField(const DebugLog& log, const std::string& path, db::ResultSet& set,
                     std::string_view blob_field, std::string_view size_org_field,
                     std::string_view size_comp_field) {
  if (!FileExists(path)) return true;
  std::string file;
  std::string stored;
  try {
    file = ReadWholeFile(path, kMaxContentSize);
    if (file.empty()) return true;
    stored = CompressStream(file);
    // A file just under 2 GiB that does not compress grows past what "SizeComp" can hold.
    if (stored.size() > kMaxContentSize) {
      throw FileTooLargeError("Compressed form too large (" + std::to_string(stored.size()) +
                              " bytes, at most " + std::to_string(kMaxContentSize) + "): " + path);
    }
  } catch (const FileTooLargeError& e) {
    log.Write("FileLoadToField - refused: " + std::string(e.what()));
    return false;
  } catch (const std::exception&) {
    return false;
  }
  const auto file_size = static_cast<int64_t>(file.size());
  const auto stored_size = static_cast<int64_t>(stored.size());
  std::string().swap(file);  // the file's bytes are no longer needed
  try {
    if (!size_org_field.empty()) set.SetField(size_org_field, db::Value::Integer(file_size));
    if (!size_comp_field.empty()) set.SetField(size_comp_field, db::Value::Integer(stored_size));
    set.SetField(blob_field, db::Value::Blob(std::move(stored)));
  } catch (const std::exception& e) {
    log.Write("Error in saving attachment: " + std::string(e.what()));
  }
  return true;
}

void FieldSaveToFile(const DebugLog& log, const std::string& path, const db::ResultSet& set,
                     std::string_view blob_field) {
  log.Write("FieldSaveToFile - runlevel: 1");
  CreateFolderOf(path);
  log.Write("FieldSaveToFile - runlevel: 2");
  const std::string& stored = set.Field(blob_field).bytes();
  log.Write("FieldSaveToFile - runlevel: 3");
  std::string contents;
  log.Write("FieldSaveToFile - runlevel: 4");
  try {
    size_t trailing = 0;
    contents = ExpandStream(stored, kMaxContentSize, ExpectedSize(set), &trailing);
    if (trailing > 0) {
      log.Write("FieldSaveToFile - " + std::to_string(trailing) +
                " bytes after the end of the stream ignored");
    }
  } catch (const std::exception& e) {
    log.Write(e.what());
    contents.clear();
  }
  log.Write("FieldSaveToFile - runlevel: 5" + path);
  try {
    WriteWholeFile(path, contents);
  } catch (const std::exception& e) {
    log.Write("runlevel: 4 " + std::string(e.what()));
  }
}

}  // namespace sorrel
