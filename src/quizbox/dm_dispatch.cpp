// The members of Idm bound to Tdm.
//
// To add a member: write it as a Tdm method and bind it here under its name as the interface
// table spells it (BindGet / BindPut / BindMethod of AutomationObject). 32-bit arguments
// arrive already coerced to Variant::Int32; results of 32-bit properties are coerced by the
// frame. Until a member is bound, the frame answers it with E_NOTIMPL naming the member.

#include "quizbox/dm.h"

namespace sorrel {

void Tdm::BindMembers() {}

}  // namespace sorrel
