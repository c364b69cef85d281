#include "codecs/large_contents.h"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <thread>

#include "codecs/md5.h"
#include "codecs/parallel_compression.h"
#include "codecs/piece_queue.h"
#include "codecs/streamed_expansion.h"
#include "codecs/zt_zip.h"
#include "common/debug_log.h"
#include "db/large_value.h"
#include "frame/file_path.h"

namespace sorrel {
namespace {

// Expanded pieces waiting for the writer: enough to ride over the writer's short stalls
// (a page-cache flush), few enough to keep memory small.
constexpr size_t kQueuedPieces = 4;

std::string EmptyFileHash(const std::string& path) {
  WriteWholeFile(path, std::string_view());
  TMD5Context digest;
  MD5Init(digest);
  return MD5DigestToStr(MD5Final(digest));
}

// Hashes and writes every piece the queue gives until it ends; on a failure aborts the queue
// (the producer stops) and keeps the error.
void HashAndWrite(PieceQueue& queue, int fd, const std::string& path, TMD5Context& digest,
                  std::exception_ptr& error) {
  try {
    while (std::optional<std::string> piece = queue.Pop()) {
      MD5Update(digest, piece->data(), piece->size());
      WriteAll(fd, path, *piece);
    }
  } catch (...) {
    error = std::current_exception();
    queue.Abort();
  }
}

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

std::string ExpandToFileInPieces(const DebugLog& log, db::BlobSource& stored, const std::string& path) {
  UniqueFd fd;
  try {
    fd = OpenReplacing(path);
  } catch (const std::exception& e) {
    log.Write("runlevel: 4 " + std::string(e.what()));
    return std::string();
  }
  PieceQueue queue(kQueuedPieces);
  TMD5Context digest;
  MD5Init(digest);
  std::exception_ptr write_error;
  std::thread writer(HashAndWrite, std::ref(queue), fd.get(), std::cref(path), std::ref(digest),
                     std::ref(write_error));
  StreamedExpansion expansion;
  std::exception_ptr expand_error;
  try {
    expansion = ExpandInPieces(stored, kMaxContentSize, db::LargeValuePieceSize(),
                               [&queue](std::string piece) { return queue.Push(std::move(piece)); });
    queue.Close();
  } catch (...) {
    expand_error = std::current_exception();
    queue.Abort();
  }
  writer.join();
  try {
    if (write_error) std::rethrow_exception(write_error);
    if (expand_error) {
      // As on the whole path: a value that does not expand leaves an empty file.
      log.Write(ErrorText(expand_error));
      fd = UniqueFd();
      return EmptyFileHash(path);
    }
    if (::close(fd.release()) != 0) ThrowFileError("Cannot write file", path, errno);
  } catch (const std::exception& e) {
    log.Write("runlevel: 4 " + std::string(e.what()));
    return std::string();
  }
  if (expansion.trailing_bytes > 0) {
    log.Write("FieldSaveToFile - " + std::to_string(expansion.trailing_bytes) +
              " bytes after the end of the stream ignored");
  }
  return MD5DigestToStr(MD5Final(digest));
}

std::shared_ptr<db::BlobFile> CompressToBlobFile(const UniqueFd& file, const std::string& path,
                                                 uint64_t* input_size) {
  const std::filesystem::path source = Utf8Path(path);
  const std::filesystem::path folder = source.has_parent_path() ? source.parent_path() : ".";
  auto work = std::make_shared<db::BlobFile>(folder, Utf8Text(source.filename()));
  const CompressedSizes sizes = CompressInPieces(
      [&](char* buffer, size_t capacity) { return ReadSome(file.get(), path, buffer, capacity); },
      [&](std::string_view bytes) { work->Append(bytes); }, db::LargeValuePieceSize());
  work->FinishWriting();
  *input_size = sizes.input;
  return work;
}

}  // namespace sorrel
