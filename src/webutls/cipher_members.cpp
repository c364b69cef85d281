/*
 * Wraps SimpleDecrypt and SimpleEncrypt with the system key as page members that answer text
 * variants. ErrorResult logs any std::exception and turns it into the result, so none escapes to
 * the page.
 */
#include "webutls/cipher_members.h"

#include <exception>
#include <string>

#include "codecs/zt_simple_dec.h"
#include "common/debug_log.h"

namespace sorrel {
namespace {

Variant ErrorResult(const DebugLog& log, const std::exception& e) {
  log.Write("Error DecryptString: " + std::string(e.what()));
  // The message itself is the answer, so a page cannot tell an error from deciphered text.
  return Variant::Text(e.what());
}

}  // namespace

Variant DecryptStringMember(const DebugLog& log, const Variant& str) {
  try {
    const std::string text = str.AsText();
    log.Write("DecryptString: " + text);
    return Variant::Text(SimpleDecrypt(text, kSystemCipherKey));
  } catch (const std::exception& e) {
    return ErrorResult(log, e);
  }
}

Variant EnryptStringMember(const DebugLog& log, const Variant& str) {
  try {
    return Variant::Text(SimpleEncrypt(str.AsText(), kSystemCipherKey));
  } catch (const std::exception& e) {
    return ErrorResult(log, e);
  }
}

}  // namespace sorrel
