#include "codecs/isal_expansion.h"

#include <isa-l/igzip_lib.h>

#include <memory>
#include <string>

namespace sorrel {
namespace {

// ISA-L's inflate over one zlib stream (its header and Adler-32 checked by ISA-L), reading
// the stored value a piece at a time. The state is large (its window and tables): on the heap.
class IsalStream {
 public:
  IsalStream(db::BlobSource& source, size_t piece_size)
      : source_(source), state_(std::make_unique<inflate_state>()), input_(piece_size, '\0') {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_ZLIB;
  }

  // Points the output at buffer (whole).
  void SetOutput(std::string& buffer) {
    state_->next_out = reinterpret_cast<uint8_t*>(buffer.data());
    state_->avail_out = static_cast<uint32_t>(buffer.size());
  }
  size_t OutputRoom() const { return state_->avail_out; }

  enum class Step { kProgress, kEnd, kFailed };

  // Refills the input when it is used up and inflates as far as one call goes. kFailed when
  // the stream is refused or stops moving (cut short, or the value shorter than it said).
  Step Inflate() {
    if (state_->avail_in == 0 && offset_ < source_.size()) {
      const size_t got = source_.Read(offset_, input_.data(), input_.size());
      offset_ += got;
      state_->next_in = reinterpret_cast<uint8_t*>(input_.data());
      state_->avail_in = static_cast<uint32_t>(got);
    }
    const uint32_t in_before = state_->avail_in, out_before = state_->avail_out;
    const int rc = isal_inflate(state_.get());
    if (rc < 0 || rc == ISAL_NEED_DICT) return Step::kFailed;
    if (state_->block_state == ISAL_BLOCK_FINISH) return Step::kEnd;
    if (state_->avail_in == in_before && state_->avail_out == out_before) return Step::kFailed;
    return Step::kProgress;
  }

  // After the end: the bytes of the value after the stream, counting those ISA-L had taken
  // into its bit buffer without using them.
  uint64_t Unused() const {
    return source_.size() - offset_ + state_->avail_in + static_cast<uint64_t>(state_->read_in_length) / 8;
  }

 private:
  db::BlobSource& source_;
  std::unique_ptr<inflate_state> state_;
  std::string input_;
  uint64_t offset_ = 0;
};

}  // namespace

std::optional<StreamedExpansion> ExpandWithIsal(db::BlobSource& source, size_t max_size, size_t piece_size,
                                                const ExpandedPieceSink& sink, uint64_t* handed) {
  *handed = 0;
  IsalStream stream(source, piece_size);
  StreamedExpansion result;
  std::string out(piece_size, '\0');
  stream.SetOutput(out);
  // Hands on the filled part of out. False when it would pass max_size (zlib then reports
  // the limit where it falls) or the sink stopped.
  const auto hand_on = [&]() {
    const size_t filled = piece_size - stream.OutputRoom();
    if (filled == 0) return true;
    if (result.size + filled > max_size) return false;
    out.resize(filled);
    result.size += filled;
    *handed = result.size;
    result.stopped = !sink(std::move(out));
    return !result.stopped;
  };
  for (;;) {
    const IsalStream::Step step = stream.Inflate();
    if (step == IsalStream::Step::kFailed) return std::nullopt;
    if (step == IsalStream::Step::kEnd) break;
    if (stream.OutputRoom() == 0) {
      if (!hand_on()) return result.stopped ? std::optional(result) : std::nullopt;
      out.assign(piece_size, '\0');
      stream.SetOutput(out);
    }
  }
  if (!hand_on() && !result.stopped) return std::nullopt;
  result.trailing_bytes = stream.Unused();
  return result;
}

}  // namespace sorrel
