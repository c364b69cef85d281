// member_helpers: the small pieces the document members of the WebUtls object share: the
// parts of a file name as the pages' host splits them, quiet deletion, the enciphered form
// of a member's answer, and the "Status" read of a procedure's answer.
// Pure functions or single file operations; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorrel {

namespace db {
class ResultSet;
}

// The extension of the name part with its full stop ("" when there is none): from the
// last "." after the last "/".
std::string ExtractFileExt(std::string_view path);
// The folder part with its trailing "/" ("" without one).
std::string ExtractFilePath(std::string_view path);
// The name part after the last "/".
std::string ExtractFileName(std::string_view path);
// ASCII letters in lower case, blanks and control characters around removed.
std::string LowerTrimmed(std::string_view text);

// Deletes the file when there is one; a failure is ignored (as the pages' host did). Only
// files: a folder under the name stays.
void DeleteFileIfExists(const std::string& path) noexcept;

// Throws Error naming the id when a document id from the page would bring "/", ".." or a
// control character into the name of a file a member writes (see IsPlainFileName; "" brings
// nothing in and passes). The members check before anything is written or changed in the
// database.
void RequireIdSafeInFileName(const std::string& id);

// The text as the document members answer it: reduced to 8-bit and enciphered with the
// system key.
std::string Enciphered(std::string_view text);

// The first occurrence of placeholder (case-sensitive) replaced by value; the text
// unchanged without one. Unlike ReplaceFirst (common/div_utls.h), which fills the event
// templates, nothing is cut or reduced to 8-bit: for file masks and names, whose length
// FitNameToFileSystem governs.
std::string ReplaceFirstUncut(std::string text, std::string_view placeholder,
                              std::string_view value);

// The hash to record for a file a member may just have written: written_hash (from
// FieldSaveToFile, computed as the bytes went out) when it wrote one, else GetFileHash of
// whatever file is there now (empty when none, "error creating hash" when unreadable).
std::string HashOfFile(const std::string& written_hash, const std::string& path);

// "Status" of the current row as an integer. An open answer without a row reads 0, as a
// field of an empty result reads NULL; a closed one throws DatabaseError.
int32_t StatusOf(const db::ResultSet& result);

}  // namespace sorrel
