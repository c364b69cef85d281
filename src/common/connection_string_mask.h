// MaskConnectionPasswords: a connection string (or a message that holds one) made fit for
// the debug log.
//
// The value of every "Password" and "Pwd" key (any case, blanks around the name allowed) is
// replaced by "***": up to the next ";" or the end of the text, or, for a value in quotes or
// braces, up to its closing character. Everything else stays as it is. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

std::string MaskConnectionPasswords(std::string_view text);

}  // namespace sorrel
