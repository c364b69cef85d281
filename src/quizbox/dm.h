// Tdm: the dm object ("UlxQuizbox.dm", interface Idm) that serves the document test pages.
//
// A shell for now: the object is creatable and its interface is complete, but no member is
// built, so every call fails at the boundary with E_NOTIMPL naming the member. Members are
// bound in dm_dispatch.cpp as they are written. One object is used by one thread at a time.
#pragma once

#include "frame/automation_object.h"

namespace sorrel {

class Env;

class Tdm : public AutomationObject {
 public:
  explicit Tdm(Env& env);

  Env& env() const { return env_; }

 private:
  void BindMembers();

  Env& env_;
};

// Enters "UlxQuizbox.dm" into the object registry. Called by the host at start and by tests.
void RegisterDm();

}  // namespace sorrel
