// sorrel-host: the host program that plays the component runtime for the two objects.
//
//   sorrel-host [--log-dir DIR] invoke       one JSON request on stdin, the answer on stdout
//   sorrel-host [--log-dir DIR] demo-db FILE  creates the demo database
//
// Exit codes of invoke: 0 every step ran; 1 a member's error stopped the request; 2 the
// request had not the protocol's form or named what does not exist.

#include <CLI/CLI.hpp>
#include <iostream>
#include <iterator>
#include <string>

#include "frame/env.h"
#include "host/demo_database.h"
#include "host/invoke_request.h"
#include "quizbox/dm.h"
#include "refdb/reference_database.h"
#include "webutls/web_utls.h"

namespace {

int RunInvoke() {
  const std::string body{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  const sorrel::host::InvokeOutcome outcome =
      sorrel::host::RunInvokeRequest(body, sorrel::Env::Default());
  std::cout << sorrel::host::ResponseText(outcome.response) << "\n";
  switch (outcome.status) {
    case sorrel::host::InvokeStatus::kOk: return 0;
    case sorrel::host::InvokeStatus::kMemberFailed: return 1;
    case sorrel::host::InvokeStatus::kBadRequest: return 2;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"sorrel-host: creates the Sorrel.WebUtls and UlxQuizbox.dm objects and calls them"};
  app.require_subcommand(1);
  std::string log_dir;
  app.add_option("--log-dir", log_dir, "folder of the debug logs (default /var/log/sorrel)");

  CLI::App* invoke = app.add_subcommand("invoke", "runs one JSON request from stdin");
  CLI::App* demo_db = app.add_subcommand("demo-db", "creates the demo database");
  std::string demo_file;
  demo_db->add_option("FILE", demo_file, "database file to create")->required();

  CLI11_PARSE(app, argc, argv);
  if (!log_dir.empty()) sorrel::SetDefaultLogFolder(log_dir);
  // The embedded databases that connection strings name answer the reference procedures.
  sorrel::refdb::UseReferenceProcedures();
  sorrel::RegisterWebUtls();
  sorrel::RegisterDm();

  try {
    if (invoke->parsed()) return RunInvoke();
    if (demo_db->parsed()) return sorrel::host::CreateDemoDatabaseCommand(demo_file);
  } catch (const std::exception& e) {
    std::cerr << "sorrel-host: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
