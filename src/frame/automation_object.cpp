/*
 * Runs late-bound calls on an object against its DispatchTable. Invoke resolves a member name or
 * dispid to an Operation. Run then checks the argument count, finds the bound handler and coerces
 * by-value integer arguments into a working copy. CallHandler calls the handler, coerces its
 * result and turns any escaping exception into a BoundaryError carrying the object's ProgID and
 * interface id. A destructor copies by-reference and in-out arguments back to the caller even when
 * the handler throws.
 */
#include "frame/automation_object.h"

#include <stdexcept>
#include <string>

#include "frame/error.h"

namespace sorrel {
namespace {

// kVariant passes the value through unchanged. kNone drops it, which is how a property write
// returns an empty result whatever its handler returned. A failing AsInt8 or AsInt32 throws, and
// Run reports that as a type mismatch.
Variant Coerce(const Variant& value, ValueType type) {
  switch (type) {
    case ValueType::kInt8: return Variant::Int8(value.AsInt8());
    case ValueType::kInt32: return Variant::Int32(value.AsInt32());
    case ValueType::kNone: return Variant();
    case ValueType::kVariant: break;
  }
  return value;
}

bool IsCallersVariant(const ParamSpec& param) { return param.passing != Passing::kByValue; }

}  // namespace

Variant AutomationObject::Invoke(std::string_view member, MemberKind kind, Args& args) {
  const MemberRow* row = table_.FindRow(member);
  if (row == nullptr) {
    // The name is compared without regard to case, so "userid" finds "UserID".
    Fail(kDispEUnknownName, "Unknown name: " + std::string(member) + " is not a member of " +
                                table_.identity().interface_name);
  }
  return Invoke(row->dispid, kind, args);
}

Variant AutomationObject::Invoke(int32_t dispid, MemberKind kind, Args& args) {
  const Operation* op = table_.Find(dispid, kind);
  if (op == nullptr) {
    const MemberRow* row = table_.FindRow(dispid);
    const std::string name = row ? row->name : "dispid " + std::to_string(dispid);
    // A known member lacking this kind is named by its row, e.g. writing the read-only SumFragen
    // gives "Idm has no property put SumFragen". An unknown dispid is shown by its number.
    Fail(kDispEMemberNotFound, "Member not found: " + table_.identity().interface_name + " has no " +
                                   MemberKindName(kind) + " " + name);
  }
  return Run(*op, args);
}

Variant AutomationObject::Get(std::string_view member) {
  Args none;
  return Invoke(member, MemberKind::kPropertyGet, none);
}

void AutomationObject::Put(std::string_view member, Variant value) {
  Args args{std::move(value)};
  Invoke(member, MemberKind::kPropertyPut, args);
}

Variant AutomationObject::Run(const Operation& op, Args& args) {
  // The argument count is checked before the handler is looked up, so a wrong count is reported
  // even for a member that has no handler.
  if (args.size() != op.params.size()) {
    Fail(kDispEBadParamCount, op.name + " takes " + std::to_string(op.params.size()) +
                                  " argument(s), got " + std::to_string(args.size()));
  }
  const auto handler = handlers_.find({op.dispid, op.kind});
  if (handler == handlers_.end()) {
    Fail(kENotImpl, op.name + " (" + MemberKindName(op.kind) + ") is not implemented yet");
  }

  // The handler works on a copy; only the caller's own variants are written back.
  Args working = args;
  for (size_t i = 0; i < op.params.size(); ++i) {
    const ParamSpec& param = op.params[i];
    if (param.passing != Passing::kByValue || param.type == ValueType::kVariant) continue;
    try {
      working[i] = Coerce(args[i], param.type);
    } catch (const std::exception& e) {
      Fail(kDispETypeMismatch,
           "Type mismatch in argument " + param.name + " of " + op.name + ": " + e.what());
    }
  }
  // The destructor runs on return and during unwinding, so what the handler wrote into
  // by-reference and in-out arguments reaches the caller even when it fails. It is declared after
  // coercion: if coercion fails, args are left untouched.
  struct WriteBack {
    const Operation& op;
    Args& working;
    Args& args;
    ~WriteBack() {
      for (size_t i = 0; i < op.params.size(); ++i) {
        if (IsCallersVariant(op.params[i])) args[i] = std::move(working[i]);
      }
    }
  } write_back{op, working, args};
  return CallHandler(op, handler->second, working);
}

Variant AutomationObject::CallHandler(const Operation& op, const Handler& handler, Args& args) {
  try {
    return Coerce(handler(args), op.result);
  } catch (const BoundaryError&) {
    throw;
  } catch (const Error& e) {
    // Only a negative, failing code is kept; any other code becomes E_UNEXPECTED.
    Fail(e.hresult() < 0 ? e.hresult() : kEUnexpected, e.what());
  } catch (const std::exception& e) {
    Fail(kEUnexpected, e.what());
  } catch (...) {
    Fail(kEUnexpected, op.name + " failed with an unknown error");
  }
}

void AutomationObject::Fail(int32_t hresult, const std::string& description) const {
  const InterfaceIdentity& id = table_.identity();
  throw BoundaryError(hresult, description, id.progid, id.interface_id);
}

void AutomationObject::Bind(std::string_view member, MemberKind kind, Handler handler) {
  const Operation* op = table_.Find(member, kind);
  if (op == nullptr) {
    throw std::logic_error(table_.identity().interface_name + " has no " + MemberKindName(kind) +
                           " " + std::string(member));
  }
  // The key is dispid and kind, so binding the same member and kind again replaces the earlier
  // handler.
  handlers_[{op->dispid, kind}] = std::move(handler);
}

void AutomationObject::BindMethod(std::string_view member, std::function<Variant(Args&)> handler) {
  Bind(member, MemberKind::kMethod, std::move(handler));
}

void AutomationObject::BindGet(std::string_view member, std::function<Variant()> handler) {
  // A property read has no parameters, so the empty argument list is ignored.
  Bind(member, MemberKind::kPropertyGet, [handler = std::move(handler)](Args&) { return handler(); });
}

void AutomationObject::BindPut(std::string_view member,
                               std::function<void(const Variant&)> handler) {
  Bind(member, MemberKind::kPropertyPut, [handler = std::move(handler)](Args& args) {
    // Run has already checked that a property write has exactly one argument, so args[0] exists.
    handler(args[0]);
    return Variant();
  });
}

}  // namespace sorrel
