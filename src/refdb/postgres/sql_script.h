// SplitSqlScript: the statements of an SQL script as psql would send them one by one: split
// at ";" outside quoted texts ('...'), quoted names ("..."), dollar-quoted bodies ($$...$$,
// $tag$...$tag$) and comments (-- to the end of the line, /* ... */). Comments and blank
// statements are left out. A script that ends inside a quote keeps the rest as its last
// statement (the server then says what is wrong). Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorrel::refdb {

std::vector<std::string> SplitSqlScript(std::string_view script);

}  // namespace sorrel::refdb
