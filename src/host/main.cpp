// sorrel-host: the host program that plays the component runtime for the two objects.
//
//   sorrel-host [--log-dir DIR] invoke       one JSON request on stdin, the answer on stdout
//   sorrel-host [--log-dir DIR] demo-db FILE  creates the demo database
//   sorrel-host demo-db --odbc CONN | --sql FILE   the demo database on a server, or its rows as SQL
//   sorrel-host init-db --odbc CONN            the reference database on a server (PostgreSQL)
//   sorrel-host [--log-dir DIR] serve [...]   the objects over HTTP (see --help)
//
// --large-value-threshold (or SORREL_LARGE_VALUE_THRESHOLD) sets where document contents
// begin to move in pieces: for tests and benches that compare both ways in one run.
//
// Exit codes of invoke: 0 every step ran; 1 a member's error stopped the request; 2 the
// request had not the protocol's form or named what does not exist.

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <iterator>
#include <string>

#include "db/large_value.h"
#include "frame/env.h"
#include "host/database_password.h"
#include "host/demo_database.h"
#include "host/invoke_request.h"
#include "host/serve_command.h"
#include "host/serve_databases.h"
#include "quizbox/dm.h"
#include "refdb/reference_database.h"
#include "webutls/web_utls.h"

namespace {

// Reads stdin to end of file as one request body, prints the answer followed by a newline, then
// maps the outcome to the exit code. A bad form and a refusal both give 2.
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

// Parses the command line, applies the global settings, registers both objects and then runs the
// one chosen subcommand. Any std::exception a command throws is printed to stderr and turned into
// exit code 1.
int main(int argc, char** argv) {
  // Past a file size limit (ulimit -f) a write is to fail with EFBIG, which the members
  // handle and log, rather than kill the host before it answers.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"sorrel-host: creates the Sorrel.WebUtls and UlxQuizbox.dm objects and calls them"};
  // Exactly one subcommand must be given, so exactly one of the parsed() branches below applies.
  app.require_subcommand(1);
  std::string log_dir;
  app.add_option("--log-dir", log_dir, "folder of the debug logs (default /var/log/sorrel)");
  // Starts at the library default; the command-line option wins, and when it is absent the
  // SORREL_LARGE_VALUE_THRESHOLD environment variable supplies the value.
  size_t large_value_threshold = sorrel::db::kDefaultLargeValueThreshold;
  app.add_option("--large-value-threshold", large_value_threshold,
                 "document contents of this many bytes and more move in pieces (default 16 MiB)")
      ->envname("SORREL_LARGE_VALUE_THRESHOLD");

  CLI::App* invoke = app.add_subcommand("invoke", "runs one JSON request from stdin");
  CLI::App* demo_db = app.add_subcommand("demo-db", "creates the demo database");
  // password_file is shared by demo-db, init-db and serve. Only the parsed subcommand reads it.
  std::string demo_file, demo_odbc, demo_sql, password_file;
  auto* demo_file_option = demo_db->add_option("FILE", demo_file, "embedded database file to create");
  auto* demo_odbc_option = demo_db->add_option(
      "--odbc", demo_odbc, "an empty PostgreSQL database (ODBC connection string, no password)");
  auto* demo_sql_option = demo_db->add_option("--sql", demo_sql, "write the demo rows as SQL for psql");
  demo_db->add_option("--password-file", password_file, "file whose first line is the database password");
  // FILE, --odbc and --sql exclude one another, so demo-db gets one target. The 1-to-2 option
  // count below allows that target together with --password-file.
  demo_file_option->excludes(demo_odbc_option)->excludes(demo_sql_option);
  demo_odbc_option->excludes(demo_sql_option);
  demo_db->require_option(1, 2);

  CLI::App* init_db = app.add_subcommand(
      "init-db", "creates the reference database (schema, procedures) in an empty PostgreSQL database");
  std::string init_odbc;
  init_db->add_option("--odbc", init_odbc, "ODBC connection string of the database (no password)")->required();
  init_db->add_option("--password-file", password_file, "file whose first line is the database password");

  CLI::App* serve = app.add_subcommand("serve", "serves the objects over HTTP: POST /invoke, GET /health");
  sorrel::host::ServeOptions serve_options;
  std::string token_file, access_log_file;
  serve->add_option("--listen", serve_options.host, "address to listen on")->capture_default_str();
  serve->add_option("--port", serve_options.port, "port; 0 picks a free one")->capture_default_str();
  serve->add_option("--threads", serve_options.threads, "requests run at once (default: one per core)");
  serve->add_option("--database", serve_options.databases,
                    "a database requests may use: a file of the embedded database, or a "
                    "connection string without its password (repeatable)");
  serve->add_option("--password-file", password_file,
                    "file whose first line is the password of the --database connection strings");
  serve->add_option("--root", serve_options.roots,
                    "a folder whose files and sub-folders requests may name (repeatable)");
  serve->add_option("--static", serve_options.static_folders, "a folder of static files served at / (repeatable)");
  serve->add_option("--files", serve_options.files_folder, "the document folder, served at /files/");
  serve->add_option("--site-user", serve_options.site_user,
                    "the user id the demo site's pages act as (in /config.js)");
  serve->add_option("--token-file", token_file, "file holding the bearer token that /invoke and /files/ need");
  serve->add_option("--body-limit", serve_options.body_limit, "largest request body in bytes")->capture_default_str();
  serve->add_option("--time-limit-ms", serve_options.time_limit_ms, "time limit of one request")->capture_default_str();
  serve->add_option("--access-log", access_log_file, "file of the access log (default: stdout)");
  serve->add_option("--header-timeout-ms", serve_options.header_timeout_ms,
                    "time a client has for a request's head, from its first byte")->capture_default_str();
  serve->add_option("--body-timeout-ms", serve_options.body_timeout_ms, "time a client has for a request's body")
      ->capture_default_str();
  serve->add_option("--idle-timeout-ms", serve_options.idle_timeout_ms,
                    "an idle keep-alive connection is closed after this time")->capture_default_str();
  serve->add_option("--max-connections", serve_options.max_connections,
                    "open connections in all; more are refused with 503")->capture_default_str();
  serve->add_option("--max-connections-per-client", serve_options.max_connections_per_client,
                    "open connections from one client address (0: no limit); more are refused with 503")
      ->capture_default_str();
  // Kept as text here and turned into the identity mode only after parsing, inside the try block,
  // so a bad name ends up in the catch.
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
  // The option values read from the INI file go into the same variables as the command-line flags.
  // Its [serve] section feeds the serve subcommand's options.
  app.set_config("--config", "", "an INI file of options ([serve] section for serve's)");

  // On a parse error or --help this macro returns from main with CLI11's own exit code, before any
  // setting below is applied.
  CLI11_PARSE(app, argc, argv);
  // Both settings are applied before any subcommand runs, so invoke, the database commands and
  // serve all use the same log folder and threshold.
  if (!log_dir.empty()) sorrel::SetDefaultLogFolder(log_dir);
  // Changes only the threshold and passes the current piece size back unchanged.
  sorrel::db::SetLargeValueSizes(large_value_threshold, sorrel::db::LargeValuePieceSize());
  // The embedded databases that connection strings name answer the reference procedures.
  sorrel::refdb::UseReferenceProcedures();
  // Both objects must be registered before RunInvoke or the server can create them by name.
  sorrel::RegisterWebUtls();
  sorrel::RegisterDm();

  try {
    if (invoke->parsed()) return RunInvoke();
    if (demo_db->parsed()) {
      // --odbc is checked before --sql, and only when neither is given is FILE used. The password
      // from the file is joined to the connection string here rather than given on the command
      // line.
      if (!demo_odbc.empty()) {
        return sorrel::host::CreateServerDemoDatabaseCommand(
            sorrel::host::WithDatabasePassword(demo_odbc, password_file));
      }
      if (!demo_sql.empty()) return sorrel::host::WriteDemoScriptCommand(demo_sql);
      return sorrel::host::CreateDemoDatabaseCommand(demo_file);
    }
    if (init_db->parsed()) {
      return sorrel::host::InitServerDatabaseCommand(
          sorrel::host::WithDatabasePassword(init_odbc, password_file));
    }
    if (serve->parsed()) {
      // Without --token-file the token stays "", meaning the server needs no token.
      if (!token_file.empty()) serve_options.token = sorrel::host::ReadTokenFile(token_file);
      serve_options.identity.mode = sorrel::host::IdentityModeNamed(identity_mode);
      // Resolves the --database entries together with the password file before the server is built
      // from serve_options.
      sorrel::host::NameServeDatabases(serve_options.databases, password_file, sorrel::Env::Default());
      return sorrel::host::ServeCommand(serve_options, access_log_file);
    }
  } catch (const std::exception& e) {
    std::cerr << "sorrel-host: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
