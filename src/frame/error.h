// The one error type that crosses the automation boundary.
//
// Anything a member lets escape becomes {hresult, description, source, interface id} at the
// boundary (automation_object.h). An Error carries its own hresult; any other std::exception is
// reported as E_UNEXPECTED with its what() as description.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sorrel {

inline constexpr int32_t kEUnexpected = static_cast<int32_t>(0x8000FFFF);
inline constexpr int32_t kDispEUnknownName = static_cast<int32_t>(0x80020006);
inline constexpr int32_t kDispEMemberNotFound = static_cast<int32_t>(0x80020003);
inline constexpr int32_t kDispEBadParamCount = static_cast<int32_t>(0x8002000E);
inline constexpr int32_t kDispETypeMismatch = static_cast<int32_t>(0x80020005);
inline constexpr int32_t kENotImpl = static_cast<int32_t>(0x80004001);

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, int32_t hresult = kEUnexpected)
      : std::runtime_error(message), hresult_(hresult) {}
  int32_t hresult() const { return hresult_; }

 private:
  int32_t hresult_;
};

// A value that cannot be converted to the type asked for (text to number, and the like).
// Like the class library's conversion errors it carries no code of its own: E_UNEXPECTED.
class ConversionError : public Error {
 public:
  explicit ConversionError(const std::string& message) : Error(message) {}
};

// An error of the database layer, carrying the backend's message.
class DatabaseError : public Error {
 public:
  explicit DatabaseError(const std::string& message) : Error(message) {}
};

// A row refused because its key (primary key or unique index) is taken already: the caller
// may try again with another key.
class DuplicateKeyError : public DatabaseError {
 public:
  explicit DuplicateKeyError(const std::string& message) : DatabaseError(message) {}
};

}  // namespace sorrel
