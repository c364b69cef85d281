/*
 * Turns a request body into a ProgID and a list of steps, checking the whole form before anything
 * runs, then creates the object and runs the steps in order, one result per step. Parsing throws
 * RequestError, which becomes a bad-request answer with nothing run; while running, StepRefused
 * and BoundaryError become an "error" entry that ends the loop. An optional StepGuard sees the
 * object once through Begin and each step through CheckOnObject before its member is invoked.
 * RunInvokeRequest then adds the ProgID and member names for the access log.
 */
#include "host/invoke_request.h"

#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

#include "frame/error.h"
#include "frame/object_registry.h"
#include "host/json_variant.h"

namespace sorrel::host {
namespace {

using nlohmann::json;

// A member as the step names it.
using MemberRef = std::variant<std::string, int32_t>;

// kind defaults to a method call, so only put and get steps set it; args hold the value alone for
// a put, nothing for a get and the arguments for a call.
struct Step {
  MemberKind kind = MemberKind::kMethod;
  MemberRef member;
  Args args;
};

constexpr int32_t kCoEClassString = static_cast<int32_t>(0x800401F3);

// Far deeper than the protocol needs (a date argument sits four levels down), and shallow
// enough that the recursive code reading and printing values cannot exhaust the stack.
constexpr int kMaxRequestDepth = 64;

// The request's JSON, discarded when it is not valid JSON. Throws RequestError as soon as
// the nesting passes kMaxRequestDepth, before the deeper levels are built.
json ParseRequestJson(std::string_view body) {
  // Called by the parser with each event's nesting depth; a throw here escapes json::parse, while
  // allow_exceptions=false only turns malformed JSON into a discarded value.
  const json::parser_callback_t limit_depth = [](int depth, json::parse_event_t, json&) {
    if (depth > kMaxRequestDepth) {
      throw RequestError("the request nests deeper than " + std::to_string(kMaxRequestDepth) +
                         " levels");
    }
    return true;
  };
  return json::parse(body, limit_depth, /*allow_exceptions=*/false);
}

MemberRef MemberFromJson(const json& name, size_t index) {
  if (name.is_string()) return name.get<std::string>();
  if (name.is_number_integer()) {
    // Read as 64-bit so a dispid such as 4294967296 is refused instead of truncated; a float,
    // boolean or other type also falls through to the error.
    const auto dispid = name.get<int64_t>();
    if (dispid >= INT32_MIN && dispid <= INT32_MAX) return static_cast<int32_t>(dispid);
  }
  throw RequestError("step " + std::to_string(index) + ": a member is named by text or dispid");
}

// A NUL ends a statement's text wherever a value is written into one: the event it was to
// record would be lost while the member carries on. Refused before anything runs.
void RefuseNul(const Args& args, size_t index) {
  for (const Variant& value : args) {
    if (value.type() == VarType::kText && value.AsText().find('\0') != std::string::npos) {
      throw RequestError("step " + std::to_string(index) +
                         ": a text value holds a NUL character, which no statement can carry");
    }
  }
}

Step StepFromJson(const json& step, size_t index) {
  const std::string where = "step " + std::to_string(index) + ": ";
  if (!step.is_object()) throw RequestError(where + "a step is a JSON object");
  // Counting the keys refuses a step with none of them as well as one with two, such as both "put"
  // and "get".
  const int verbs = int(step.contains("put")) + int(step.contains("get")) + int(step.contains("call"));
  if (verbs != 1) throw RequestError(where + "a step has exactly one of \"put\", \"get\", \"call\"");
  Step out;
  if (step.contains("put")) {
    out.kind = MemberKind::kPropertyPut;
    out.member = MemberFromJson(step["put"], index);
    // A put without "value" writes an empty Variant instead of being refused.
    out.args.push_back(step.contains("value") ? VariantFromJson(step["value"]) : Variant());
  } else if (step.contains("get")) {
    out.kind = MemberKind::kPropertyGet;
    out.member = MemberFromJson(step["get"], index);
  } else {
    out.member = MemberFromJson(step["call"], index);
    // A call without "args" runs with no arguments.
    if (step.contains("args")) {
      if (!step["args"].is_array()) throw RequestError(where + "\"args\" is an array");
      for (const json& arg : step["args"]) out.args.push_back(VariantFromJson(arg));
    }
  }
  RefuseNul(out.args, index);
  return out;
}

struct Request {
  std::string progid;
  std::vector<Step> steps;
};

Request RequestFromText(std::string_view body) {
  const json request = ParseRequestJson(body);
  if (request.is_discarded()) throw RequestError("the request is not valid JSON");
  if (!request.is_object()) throw RequestError("the request is not a JSON object");
  if (!request.contains("progid") || !request["progid"].is_string()) {
    throw RequestError("the request needs \"progid\" (text)");
  }
  if (!request.contains("steps") || !request["steps"].is_array()) {
    throw RequestError("the request needs \"steps\" (an array)");
  }
  Request out{request["progid"].get<std::string>(), {}};
  // Every step is parsed before any object exists, so a malformed step 3 means steps 0 to 2 never
  // run.
  for (size_t i = 0; i < request["steps"].size(); ++i) {
    out.steps.push_back(StepFromJson(request["steps"][i], i));
  }
  return out;
}

json StepResult(const Step& step, const Variant& result) {
  if (step.kind == MemberKind::kPropertyPut) return json::object();
  json typed = TypedJson(result);
  // Only a call echoes its arguments, read after Invoke, so any change the member made to
  // step.args shows in the answer.
  if (step.kind == MemberKind::kMethod) {
    json args = json::array();
    for (const Variant& arg : step.args) args.push_back(TypedJson(arg));
    typed["args"] = std::move(args);
  }
  return typed;
}

// Errors that say the request names what does not exist, rather than a member failing.
bool IsRefusal(int32_t hresult) {
  return hresult == kDispEUnknownName || hresult == kDispEMemberNotFound ||
         hresult == kDispEBadParamCount;
}

constexpr int32_t kEAccessDenied = static_cast<int32_t>(0x80070005);

// The guard sees the member as the table declares it; a member the table lacks is left to
// Invoke, which refuses it.
void Guard(StepGuard* guard, AutomationObject& object, Step& step) {
  // With no guard every step goes straight to Invoke.
  if (guard == nullptr) return;
  const Operation* operation = std::visit(
      [&](const auto& member) { return object.table().Find(member, step.kind); }, step.member);
  // args are passed by reference, so CheckOnObject may rewrite the step's values; Invoke and the
  // echoed args then see the rewritten ones.
  if (operation != nullptr) guard->CheckOnObject(object, *operation, step.args);
}

json StepError(size_t step, int32_t hresult, const std::string& description,
               const std::string& source) {
  return {{"step", step}, {"hresult", HResultText(hresult)}, {"description", description},
          {"source", source}};
}

std::string MemberText(const Step& step) {
  const char* verb = step.kind == MemberKind::kPropertyPut   ? "put:"
                     : step.kind == MemberKind::kPropertyGet ? "get:"
                                                             : "call:";
  return verb + std::visit([](const auto& member) {
           if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>) {
             return member;
           } else {
             return std::to_string(member);
           }
         }, step.member);
}

InvokeOutcome BadRequest(const std::string& description, int32_t hresult = 0) {
  json error = {{"description", description}};
  if (hresult != 0) error["hresult"] = HResultText(hresult);
  InvokeOutcome outcome;
  outcome.response = {{"error", error}};
  outcome.status = InvokeStatus::kBadRequest;
  return outcome;
}

InvokeOutcome RunSteps(Request& request, Env& env, StepGuard* guard) {
  std::unique_ptr<AutomationObject> object;
  try {
    // A ProgID whose creation throws becomes a bad request naming the ProgID; a null result means
    // the registry knows no such ProgID.
    object = ObjectRegistry::Instance().Create(request.progid, env);
  } catch (const std::exception& e) {
    return BadRequest("creating " + request.progid + " failed: " + e.what(), kEUnexpected);
  }
  if (!object) return BadRequest("unknown ProgID: " + request.progid, kCoEClassString);

  InvokeOutcome outcome;
  outcome.response = {{"results", json::array()}};
  try {
    // Begin runs once before step 0, and a refusal there is reported as step 0 with empty results.
    if (guard != nullptr) guard->Begin(*object);
  } catch (const StepRefused& e) {
    outcome.response["error"] = StepError(0, kEAccessDenied, e.what(), "sorrel-host");
    outcome.status = InvokeStatus::kRefused;
    return outcome;
  }
  for (size_t i = 0; i < request.steps.size(); ++i) {
    Step& step = request.steps[i];
    try {
      Guard(guard, *object, step);
      const Variant result = std::visit(
          [&](const auto& member) { return object->Invoke(member, step.kind, step.args); },
          step.member);
      outcome.response["results"].push_back(StepResult(step, result));
    } catch (const StepRefused& e) {
      outcome.response["error"] = StepError(i, kEAccessDenied, e.what(), "sorrel-host");
      outcome.status = InvokeStatus::kRefused;
      break;
    } catch (const BoundaryError& e) {
      outcome.response["error"] = StepError(i, e.hresult(), e.description(), e.source());
      // An unknown name, a missing member or a wrong argument count is the request's fault and
      // maps to kBadRequest; any other error is the member's own.
      outcome.status = IsRefusal(e.hresult()) ? InvokeStatus::kBadRequest : InvokeStatus::kMemberFailed;
      break;
    }
  }
  return outcome;
}

}  // namespace

InvokeOutcome RunInvokeRequest(std::string_view body, Env& env, StepGuard* guard) {
  Request request;
  try {
    request = RequestFromText(body);
  } catch (const RequestError& e) {
    return BadRequest(e.what());
  }
  // progid and members are filled even when the ProgID was unknown or a step failed; only a body
  // that could not be parsed leaves them empty.
  InvokeOutcome outcome = RunSteps(request, env, guard);
  outcome.progid = request.progid;
  for (const Step& step : request.steps) outcome.members.push_back(MemberText(step));
  return outcome;
}

std::string ResponseText(const json& response) {
  // Indent -1 gives compact text; error_handler_t::replace writes U+FFFD for invalid UTF-8 bytes
  // where dump would otherwise throw.
  return response.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace sorrel::host
