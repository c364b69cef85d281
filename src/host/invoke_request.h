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
// of no known form, an unknown ProgID) runs nothing and answers {"error": {"description": ...}}.
//
// Shared by `invoke` and `serve`. Thread-safe as far as the registry and the objects are.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace sorrel {
class Env;
}

namespace sorrel::host {

enum class InvokeStatus {
  kOk,             // every step ran
  kMemberFailed,   // a member's own error stopped the request
  kBadRequest,     // the request has not the protocol's form, or names what does not exist
};

struct InvokeOutcome {
  nlohmann::json response;
  InvokeStatus status = InvokeStatus::kOk;
};

InvokeOutcome RunInvokeRequest(std::string_view body, Env& env);

// The response as UTF-8 text; text that is not valid UTF-8 is repaired, never refused.
std::string ResponseText(const nlohmann::json& response);

}  // namespace sorrel::host
