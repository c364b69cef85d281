// MaskConnectionPasswords: a connection string (or a message that holds one) made fit for
// the debug log.
//
// The text is read as the database layer reads connection strings (SplitConnectionString),
// and the value of every password key is replaced by "***" as it stands in the text, quotes
// or braces and all; everything else stays as it is. Since an ODBC driver reads quotes as
// plain characters, and a quote or brace may be left unclosed, every "key=" with a password
// key is also masked wherever it stands, to the next ";" (or its closing brace): within what
// the reader above takes for another key's value too. A password key is one whose last word
// is "Password" or "Pwd" (any case): "PWD", "Jet OLEDB:Database Password", and also
// "cannot open 'Password" where a message runs into the first key; not "OldPassword".
// Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace sorrel {

std::string MaskConnectionPasswords(std::string_view text);

}  // namespace sorrel
