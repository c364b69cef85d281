// BoundaryError: an error as the caller of an automation member sees it.
//
// Whatever escapes a member becomes {hresult, description, source, interface id}: the
// hresult is the escaping Error's own negative code, else E_UNEXPECTED; the description is
// its message; the source is the object's ProgID; the interface id is that of the member's
// interface. The frame's own refusals (unknown member, wrong argument count, a member not
// built yet) take the same form. Value type; thread-safe as values are.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sorrel {

class BoundaryError : public std::runtime_error {
 public:
  BoundaryError(int32_t hresult, const std::string& description, std::string source,
                std::string interface_id)
      : std::runtime_error(description),
        hresult_(hresult),
        source_(std::move(source)),
        interface_id_(std::move(interface_id)) {}

  int32_t hresult() const { return hresult_; }
  std::string description() const { return what(); }
  const std::string& source() const { return source_; }
  const std::string& interface_id() const { return interface_id_; }

 private:
  int32_t hresult_;
  std::string source_;
  std::string interface_id_;
};

// "0x8000FFFF": eight upper-case hexadecimal digits.
std::string HResultText(int32_t hresult);

}  // namespace sorrel
