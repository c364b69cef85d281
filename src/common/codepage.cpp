/*
 * Checks UTF-8 validity by decoding the whole text and stopping at the first invalid sequence.
 */
#include "common/codepage.h"

#include "common/utf8_decode.h"

namespace sorrel {

bool IsValidUtf8(std::string_view text) {
  // The loop has no increment and relies on DecodeUtf8 to move i past each sequence it reads.
  for (size_t i = 0; i < text.size();) {
    if (unicode::DecodeUtf8(text, i) == unicode::kInvalid) return false;
  }
  return true;
}

}  // namespace sorrel
