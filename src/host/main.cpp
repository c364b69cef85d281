// sorrel-host: the host program that plays the component runtime for the two objects.
//
//   sorrel-host [--log-dir DIR] invoke       one JSON request on stdin, the answer on stdout
//   sorrel-host [--log-dir DIR] demo-db FILE  creates the demo database
//   sorrel-host [--log-dir DIR] serve [...]   the objects over HTTP (see --help)
//
// Exit codes of invoke: 0 every step ran; 1 a member's error stopped the request; 2 the
// request had not the protocol's form or named what does not exist.

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <iterator>
#include <string>

#include "frame/env.h"
#include "host/demo_database.h"
#include "host/invoke_request.h"
#include "host/serve_command.h"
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
    case sorrel::host::InvokeStatus::kBadRequest:
    case sorrel::host::InvokeStatus::kRefused: return 2;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file size limit (ulimit -f) a write is to fail with EFBIG, which the members
  // handle and log, rather than kill the host before it answers.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"sorrel-host: creates the Sorrel.WebUtls and UlxQuizbox.dm objects and calls them"};
  app.require_subcommand(1);
  std::string log_dir;
  app.add_option("--log-dir", log_dir, "folder of the debug logs (default /var/log/sorrel)");

  CLI::App* invoke = app.add_subcommand("invoke", "runs one JSON request from stdin");
  CLI::App* demo_db = app.add_subcommand("demo-db", "creates the demo database");
  std::string demo_file;
  demo_db->add_option("FILE", demo_file, "database file to create")->required();

  CLI::App* serve = app.add_subcommand("serve", "serves the objects over HTTP: POST /invoke, GET /health");
  sorrel::host::ServeOptions serve_options;
  std::string token_file, access_log_file;
  serve->add_option("--listen", serve_options.host, "address to listen on")->capture_default_str();
  serve->add_option("--port", serve_options.port, "port; 0 picks a free one")->capture_default_str();
  serve->add_option("--threads", serve_options.threads, "connections served at once (default: four per core, at least 8)");
  serve->add_option("--database", serve_options.databases,
                    "a database requests may use: a file of the embedded database, or a "
                    "connection string (repeatable)");
  serve->add_option("--root", serve_options.roots,
                    "a folder whose files and sub-folders requests may name (repeatable)");
  serve->add_option("--static", serve_options.static_folders, "a folder of static files served at / (repeatable)");
  serve->add_option("--files", serve_options.files_folder, "the document folder, served at /files/");
  serve->add_option("--token-file", token_file, "file holding the bearer token that /invoke and /files/ need");
  serve->add_option("--body-limit", serve_options.body_limit, "largest request body in bytes")->capture_default_str();
  serve->add_option("--time-limit-ms", serve_options.time_limit_ms, "time limit of one request")->capture_default_str();
  serve->add_option("--access-log", access_log_file, "file of the access log (default: stdout)");
  std::string identity_mode = "page-server";
  serve->add_option("--identity", identity_mode,
                    "who names the acting user: page-server (a trusted program with the token sets "
                    "userid and ip) or browser (an authenticating front server names the user)")
      ->capture_default_str();
  serve->add_option("--trusted-proxy", serve_options.identity.trusted_proxies,
                    "browser mode: the IP address of the front server whose user header is believed (repeatable)");
  serve->add_option("--user-header", serve_options.identity.user_header,
                    "browser mode: the header in which the front server names the logged-in user")
      ->capture_default_str();
  serve->add_option("--forwarded-header", serve_options.identity.forwarded_header,
                    "browser mode: the header whose last entry is the browser's address")
      ->capture_default_str();
  serve->add_option("--upload-folder", serve_options.upload_folder,
                    "a folder inside a --root for files sent to POST /upload (check-in and upload by browsers)");
  app.set_config("--config", "", "an INI file of options ([serve] section for serve's)");

  CLI11_PARSE(app, argc, argv);
  if (!log_dir.empty()) sorrel::SetDefaultLogFolder(log_dir);
  // The embedded databases that connection strings name answer the reference procedures.
  sorrel::refdb::UseReferenceProcedures();
  sorrel::RegisterWebUtls();
  sorrel::RegisterDm();

  try {
    if (invoke->parsed()) return RunInvoke();
    if (demo_db->parsed()) return sorrel::host::CreateDemoDatabaseCommand(demo_file);
    if (serve->parsed()) {
      if (!token_file.empty()) serve_options.token = sorrel::host::ReadTokenFile(token_file);
      serve_options.identity.mode = sorrel::host::IdentityModeNamed(identity_mode);
      return sorrel::host::ServeCommand(serve_options, access_log_file);
    }
  } catch (const std::exception& e) {
    std::cerr << "sorrel-host: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
