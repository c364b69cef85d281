// ConnectionString: the "key=value;key=value" text that names a database.
//
// Keys compare without regard to case; blanks around keys and values are dropped, and so is
// one pair of enclosing double or single quotes around a value. A part without "=" is
// ignored. When a key repeats, the last value holds. Value type; thread-compatible.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sorrel::db {

class ConnectionString {
 public:
  explicit ConnectionString(std::string_view text);

  bool Has(std::string_view key) const;
  // The value of the key, or nothing when the key is absent.
  std::optional<std::string> Get(std::string_view key) const;

  // The same keys with the same values.
  friend bool operator==(const ConnectionString&, const ConnectionString&) = default;

 private:
  std::map<std::string, std::string> values_;  // keys lower-cased
};

}  // namespace sorrel::db
