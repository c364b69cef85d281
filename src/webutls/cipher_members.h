// cipher_members: the members DecryptString and EnryptString of the WebUtls object, which
// offer the string cipher to the pages (they decipher the enciphered paths the document
// members return). Written as functions of what they need so that the dispatch table wires
// each with one line. Thread safety: as the object's calls (one at a time per object).
#pragma once

#include "frame/variant.h"

namespace sorrel {

class DebugLog;

// Logs "DecryptString: " + the argument, returns SimpleDecrypt of it with the system key as
// a text variant (empty text for anything that is not enciphered text). An error becomes
// the result, its message logged after "Error DecryptString: ".
Variant DecryptStringMember(const DebugLog& log, const Variant& str);

// Returns SimpleEncrypt of the argument (reduced to 8-bit text) with the system key as a
// text variant; logs nothing on success. An error becomes the result, its message logged
// after "Error DecryptString: " (the label both members share).
Variant EnryptStringMember(const DebugLog& log, const Variant& str);

}  // namespace sorrel
