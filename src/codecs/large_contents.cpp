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

// Expanded pieces waiting for the hasher: enough to ride over either side's short stalls
// (a page-cache flush, a slow read of the value), few enough to keep memory small.
constexpr size_t kQueuedPieces = 4;

std::string EmptyFileHash(const std::string& path) {
  WriteWholeFile(path, std::string_view());
  TMD5Context digest;
  MD5Init(digest);
  return MD5DigestToStr(MD5Final(digest));
}

// Hashes every piece the queue gives until it ends. On a failure (none is expected: the
// queue's locks) aborts the queue, so that the producer stops, and keeps the error.
void HashPieces(PieceQueue& queue, TMD5Context& digest, std::exception_ptr& error) {
  try {
    while (std::optional<std::string> piece = queue.Pop()) MD5Update(digest, piece->data(), piece->size());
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
  std::exception_ptr hash_error;
  std::thread hasher(HashPieces, std::ref(queue), std::ref(digest), std::ref(hash_error));
  // This thread writes each piece before it goes to the hasher: the expansion leaves it the
  // time, while the MD5 takes all of the other core's.
  std::exception_ptr write_error;
  const auto write_and_queue = [&](std::string piece) {
    try {
      WriteAll(fd.get(), path, piece);
    } catch (...) {
      write_error = std::current_exception();
      return false;
    }
    return queue.Push(std::move(piece));
  };
  StreamedExpansion expansion;
  std::exception_ptr expand_error;
  try {
    expansion = ExpandInPieces(stored, kMaxContentSize, db::LargeValuePieceSize(), write_and_queue);
    queue.Close();
  } catch (...) {
    expand_error = std::current_exception();
    queue.Abort();
  }
  hasher.join();
  try {
    if (write_error) std::rethrow_exception(write_error);
    if (hash_error) std::rethrow_exception(hash_error);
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
