// AutomationObject: an object reached late-bound through one dispatch interface.
//
// The implementing class (TWebUtls, Tdm) derives from it and binds a handler to each
// operation it has built, by member name as the table spells it:
//
//   BindGet("userid", [this] { return Variant::Text(FUserID); });
//   BindPut("userid", [this](const Variant& v) { FUserID = v.AsText(); });
//   BindMethod("Info", [this](Args& a) { return Info(a[0]); });
//
// Invoke finds the operation by name (without regard to case) or dispid, checks the number
// of arguments, coerces by-value arguments of a fixed integer type, and calls the handler.
// By-reference and in-and-out arguments are the caller's variants: what the handler writes
// there reaches the caller; by-value arguments stay as the caller passed them. Results of a
// fixed integer type are coerced to it. An operation without a handler fails with E_NOTIMPL
// naming the member. Every failure leaves Invoke as a BoundaryError.
//
// One object is used by one thread at a time; objects share nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/boundary_error.h"
#include "frame/dispatch_table.h"
#include "frame/variant.h"

namespace sorrel {

using Args = std::vector<Variant>;

class AutomationObject {
 public:
  explicit AutomationObject(const DispatchTable& table) : table_(table) {}
  virtual ~AutomationObject() = default;
  AutomationObject(const AutomationObject&) = delete;
  AutomationObject& operator=(const AutomationObject&) = delete;

  const DispatchTable& table() const { return table_; }
  const std::string& progid() const { return table_.identity().progid; }

  // Throws BoundaryError. A property write takes its value as the one argument; its result
  // is empty.
  Variant Invoke(std::string_view member, MemberKind kind, Args& args);
  Variant Invoke(int32_t dispid, MemberKind kind, Args& args);

  // Shorthands for callers in C++ (tests, the host).
  Variant Get(std::string_view member);
  void Put(std::string_view member, Variant value);
  Variant Call(std::string_view member, Args& args) {
    return Invoke(member, MemberKind::kMethod, args);
  }

 protected:
  // REQUIRES: the table has that member with that kind (else std::logic_error: a fault of
  // the implementing class, found by its first test).
  void BindMethod(std::string_view member, std::function<Variant(Args&)> handler);
  void BindGet(std::string_view member, std::function<Variant()> handler);
  void BindPut(std::string_view member, std::function<void(const Variant&)> handler);

 private:
  using Handler = std::function<Variant(Args&)>;
  using Key = std::pair<int32_t, MemberKind>;

  void Bind(std::string_view member, MemberKind kind, Handler handler);
  Variant Run(const Operation& op, Args& args);
  Variant CallHandler(const Operation& op, const Handler& handler, Args& args);
  [[noreturn]] void Fail(int32_t hresult, const std::string& description) const;

  const DispatchTable& table_;
  std::map<Key, Handler> handlers_;
};

}  // namespace sorrel
