// Connection strings and their masking for the debug log. The masked text, read again by the
// same reader, has the same parts with every password value "***" and every other value as
// before; and a password that the rest of the text does not hold never shows in it.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/connection_string_mask.h"
#include "db/connection_string.h"
#include "fuzz_check.h"

using sorrel::fuzz::FuzzCheck;
using sorrel::db::ConnectionStringPart;
using sorrel::db::SplitConnectionString;

namespace {

// A key whose last word is "password" or "pwd", in any case.
bool NamesAPassword(const std::string& key) {
  std::string lower;
  for (const char c : key) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const std::string_view word : {"password", "pwd"}) {
    if (!lower.ends_with(word)) continue;
    if (lower.size() == word.size()) return true;
    const auto before = static_cast<unsigned char>(lower[lower.size() - word.size() - 1]);
    if (!std::isalnum(before) && before != '_') return true;
  }
  return false;
}

// Whether the masking treats the part as a password: it replaced the value by "***".
bool WasMasked(const ConnectionStringPart& before, const ConnectionStringPart& after,
               std::string_view masked) {
  return masked.substr(after.value_begin, after.value_end - after.value_begin) == "***" &&
         after.value == "***" && before.value != "***";
}

// The text outside the value spans of the masked parts, as pieces that stand apart.
std::vector<std::string_view> TextOutsideMaskedValues(std::string_view text,
                                                      const std::vector<ConnectionStringPart>& parts,
                                                      const std::vector<bool>& masked) {
  std::vector<std::string_view> pieces;
  size_t from = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!masked[i]) continue;
    pieces.push_back(text.substr(from, parts[i].value_begin - from));
    from = parts[i].value_end;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<ConnectionStringPart> parts = SplitConnectionString(text);
  for (const ConnectionStringPart& part : parts) {
    FuzzCheck(part.value_begin <= part.value_end && part.value_end <= text.size(), "spans in the text");
  }
  sorrel::db::ConnectionString{text};

  const std::string masked = sorrel::MaskConnectionPasswords(text);
  const std::vector<ConnectionStringPart> reread = SplitConnectionString(masked);
  FuzzCheck(reread.size() == parts.size(), "the masked text has the same parts");
  std::vector<bool> was_masked(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    FuzzCheck(reread[i].key == parts[i].key, "the same keys");
    was_masked[i] = WasMasked(parts[i], reread[i], masked);
    FuzzCheck(!NamesAPassword(parts[i].key) || reread[i].value == "***", "every password is masked");
    FuzzCheck(was_masked[i] || reread[i].value == parts[i].value,
              "values are masked or left as they are");
  }

  // A secret shows in the masked text only where the text holds it outside masked values
  // (a secret with "*" in it could meet the mask's own stars, so those are left out).
  const auto outside = TextOutsideMaskedValues(text, parts, was_masked);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& secret = parts[i].value;
    if (!was_masked[i] || secret.empty() || secret.find('*') != std::string::npos) continue;
    if (masked.find(secret) == std::string::npos) continue;
    bool held_elsewhere = false;
    for (std::string_view piece : outside) held_elsewhere |= piece.find(secret) != std::string::npos;
    FuzzCheck(held_elsewhere, "a password never shows in the masked text");
  }
  return 0;
}
