// RunInvokeRequest: one host-protocol request, as a page makes it: create the object by
// ProgID, run the steps in order, release the object.
//
//   {"progid": "Sorrel.WebUtls",
//    "steps": [{"put": "ConStr", "value": "Data Source=demo.db"},
//              {"get": "ErrMsg"},
//              {"call": "Info", "args": [1]}]}          (a member by name or dispid)
//
// Answer: {"results": [...]}, one per step: {} for a put; {"value", "vt"} for a get; the
// same and "args" (every argument after the call) for a call. An error that escapes a step
// stops the request; the answer holds the results before it and "error": {"step" (0-based),
// "hresult" ("0x8000FFFF"), "description", "source"}. A request without the protocol's form
// (not JSON, nested deeper than 64 levels, not an object, no progid or steps, a step or value
// of no known form, a text holding a NUL, an unknown ProgID) runs nothing and answers
// {"error": {"description": ...}}.
//
// Shared by `invoke` and `serve`: `serve` passes a StepGuard that refuses steps naming
// databases or files it does not allow, and a refused step stops the request as an error
// does, before its member runs. Thread-safe as far as the registry, the objects and the
// guard are.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frame/automation_object.h"
#include "frame/dispatch_table.h"

namespace sorrel {
class Env;
}

namespace sorrel::host {

enum class InvokeStatus {
  kOk,             // every step ran
  kMemberFailed,   // a member's own error stopped the request
  kBadRequest,     // the request has not the protocol's form, or names what does not exist
  kRefused,        // the guard refused a step
};

// A step that the host does not allow; its message says why.
class StepRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Looks at each step before its member runs; throws StepRefused to stop the request there.
// `operation` is the member as the object's table declares it; `args` are the step's values
// (a property write: the value alone).
class StepGuard {
 public:
  virtual ~StepGuard() = default;
  virtual void Check(const std::string& progid, const Operation& operation, const Args& args) = 0;
  // Called once the object exists, before its first step; may set its properties. A
  // StepRefused stops the request before any step runs.
  virtual void Begin(AutomationObject& /*object*/) {}
  // The step as it will run, on the object: may replace the step's values before `Check`
  // sees them, or throw StepRefused. By default, `Check` alone.
  virtual void CheckOnObject(AutomationObject& object, const Operation& operation, Args& args) {
    Check(object.progid(), operation, args);
  }
};

struct InvokeOutcome {
  nlohmann::json response;
  InvokeStatus status = InvokeStatus::kOk;
  // What the request named, for the access log; empty when it could not be read.
  std::string progid;
  std::vector<std::string> members;  // "put:ConStr", "call:GetDoc", "get:307", ...
};

InvokeOutcome RunInvokeRequest(std::string_view body, Env& env, StepGuard* guard = nullptr);

// The response as UTF-8 text; text that is not valid UTF-8 is repaired, never refused.
std::string ResponseText(const nlohmann::json& response);

}  // namespace sorrel::host
