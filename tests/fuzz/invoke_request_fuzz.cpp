// The host protocol from request text to variants and back: any body gets an answer that is
// valid JSON, never a fault. The ProgID "UlxQuizbox.dm" is served here by an echo object on
// the real Idm table that touches no database or file: every member exists, by name and
// dispid, with the table's argument checks and coercions, and hands values back through the
// result and its by-reference arguments.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "frame/automation_object.h"
#include "frame/env.h"
#include "frame/object_registry.h"
#include "fuzz_check.h"
#include "host/invoke_request.h"

using sorrel::fuzz::FuzzCheck;

namespace {

class EchoObject : public sorrel::AutomationObject {
 public:
  EchoObject() : AutomationObject(sorrel::DmInterface()) {
    for (const sorrel::Operation& op : table().operations()) Bind(op);
  }

 private:
  void Bind(const sorrel::Operation& op) {
    switch (op.kind) {
      case sorrel::MemberKind::kMethod:
        BindMethod(op.name, [](sorrel::Args& args) {
          // Every argument comes back converted to text, the first one also as the result.
          for (sorrel::Variant& arg : args) arg = sorrel::Variant::Text(arg.AsText());
          return args.empty() ? sorrel::Variant() : args.front();
        });
        break;
      case sorrel::MemberKind::kPropertyGet:
        BindGet(op.name, [this, dispid = op.dispid] { return stored_[dispid]; });
        break;
      case sorrel::MemberKind::kPropertyPut:
        BindPut(op.name, [this, dispid = op.dispid](const sorrel::Variant& value) {
          stored_[dispid] = value;
        });
        break;
    }
  }

  std::map<int32_t, sorrel::Variant> stored_;
};

std::unique_ptr<sorrel::AutomationObject> CreateEcho(sorrel::Env&) {
  return std::make_unique<EchoObject>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (sorrel::ObjectRegistry::Instance().Register(sorrel::DmInterface(), &CreateEcho), true);
  (void)registered;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const sorrel::host::InvokeOutcome outcome =
      sorrel::host::RunInvokeRequest(body, sorrel::Env::Default());
  const std::string text = sorrel::host::ResponseText(outcome.response);
  FuzzCheck(!nlohmann::json::parse(text, nullptr, false).is_discarded(), "the answer is JSON");
  return 0;
}
