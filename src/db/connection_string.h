// ConnectionString: the "key=value;key=value" text that names a database, and
// SplitConnectionString, the one reader of that text (the debug log's password masking
// reads it with the same function, so the two never disagree on where a value ends).
//
// Parts are separated by ";". A key runs to the first "=" of its part; blanks (and other
// control characters, CR and LF included) around it are dropped. A value, after blanks:
//  - in double or single quotes, runs to the matching quote, a doubled quote inside standing
//    for one ("'Se''cret'" is Se'cret), and may hold ";";
//  - in braces, runs to "}", "}}" inside standing for one "}" ("{a;b}}c}" is a;b}c);
//  - otherwise runs to the next ";", without trailing blanks.
// Text after a closing quote or brace, up to the next ";", still belongs to the value; a
// quote or brace that is never closed runs to the end of the text. A part without "=" or
// with an empty key is ignored. Keys compare without regard to case; when a key repeats,
// the last value holds. Value type; thread-compatible.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorrel::db {

// One "key=value" part as the text holds it.
struct ConnectionStringPart {
  std::string key;           // as written, without surrounding blanks
  std::string value;         // read: without its quotes or braces, doubled closers as one
  size_t value_begin = 0;    // the value as written: [value_begin, value_end) of the text,
  size_t value_end = 0;      // quotes or braces included, surrounding blanks not
};

// Every part that has a key, in the order of the text. Never fails.
std::vector<ConnectionStringPart> SplitConnectionString(std::string_view text);

class ConnectionString {
 public:
  explicit ConnectionString(std::string_view text);

  bool Has(std::string_view key) const;
  // The value of the key, or nothing when the key is absent.
  std::optional<std::string> Get(std::string_view key) const;
  // Drops the key (no change when absent).
  void Remove(std::string_view key);

  // The same keys with the same values.
  friend bool operator==(const ConnectionString&, const ConnectionString&) = default;

 private:
  std::map<std::string, std::string> values_;  // keys lower-cased
};

}  // namespace sorrel::db
