#include "quizbox/dm.h"

#include <memory>

#include "frame/dispatch_table.h"
#include "frame/object_registry.h"

namespace sorrel {
namespace {

std::unique_ptr<AutomationObject> CreateDm(Env& env) { return std::make_unique<Tdm>(env); }

}  // namespace

Tdm::Tdm(Env& env) : AutomationObject(DmInterface()), env_(env) { BindMembers(); }

void RegisterDm() { ObjectRegistry::Instance().Register(DmInterface(), &CreateDm); }

}  // namespace sorrel
