#include "host/guarded_arguments.h"

#include "frame/ascii_case.h"

namespace sorrel::host {
namespace {

struct GuardedMember {
  const char* progid;
  const char* member;
  MemberKind kind;
  std::vector<GuardedArgument> arguments;
};

const std::vector<GuardedMember>& Table() {
  using enum ArgumentRole;
  constexpr MemberKind kCall = MemberKind::kMethod;
  constexpr MemberKind kPut = MemberKind::kPropertyPut;
  static const std::vector<GuardedMember> table = {
      {"Sorrel.WebUtls", "ConStr", kPut, {{0, kDatabase}}},
      {"Sorrel.WebUtls", "rhLngFile", kPut, {{0, kFile}}},
      {"Sorrel.WebUtls", "GetDoc", kCall, {{0, kFolderPrefix}}},
      {"Sorrel.WebUtls", "GetDraft", kCall, {{0, kFolderPrefix}}},
      {"Sorrel.WebUtls", "GetPDF", kCall, {{0, kFolderPrefix}}},
      {"Sorrel.WebUtls", "GetHistory", kCall, {{0, kFolder}}},
      {"Sorrel.WebUtls", "checkout", kCall, {{0, kDatabase}, {1, kFolderPrefix}}},
      {"Sorrel.WebUtls", "checkin", kCall, {{0, kDatabase}, {2, kFile}}},
      {"Sorrel.WebUtls", "ULXUploadDraft", kCall, {{0, kDatabase}, {1, kFile}}},
      {"Sorrel.WebUtls", "GetThumbnail", kCall, {{0, kDatabase}, {1, kFolder}}},
      {"Sorrel.WebUtls", "FileProperties", kCall, {{0, kFile}}},
      {"UlxQuizbox.dm", "ConStr", kPut, {{0, kDatabase}}},
  };
  return table;
}

}  // namespace

std::vector<GuardedArgument> GuardedArgumentsOf(const std::string& progid, const Operation& operation) {
  for (const GuardedMember& member : Table()) {
    if (member.kind == operation.kind && EqualsIgnoringCase(member.progid, progid) &&
        EqualsIgnoringCase(member.member, operation.name)) {
      return member.arguments;
    }
  }
  return {};
}

}  // namespace sorrel::host
