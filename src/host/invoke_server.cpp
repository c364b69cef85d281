/*
 * Builds the `serve` HTTP service: Impl owns the options, access policy, identity gate, access
 * log, deadline watch and HttpServer, and gives the server Answer as its handler and Refused as
 * its refusal report. Each request runs Answer on a worker thread, which times it, calls Route and
 * writes one access-log line. Route checks the bearer token and the caller, then dispatches by
 * path to /invoke, /upload, /health, /documents, /whoami, the files folder, the static folders or
 * config.js; /invoke runs under a per-request time limit.
 */
#include "host/invoke_server.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "common/connection_string_mask.h"
#include "db/backend.h"
#include "host/access_log.h"
#include "host/access_policy.h"
#include "host/deadline_watch.h"
#include "host/document_list.h"
#include "host/folder_file.h"
#include "host/http_server.h"
#include "host/identity_gate.h"
#include "host/invoke_request.h"
#include "host/resolved_path.h"
#include "host/site_config.h"
#include "host/upload_store.h"

namespace sorrel::host {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kFilesMount = "/files/";
constexpr auto kSendTimeout = std::chrono::seconds(30);
// A request past its time limit has its statements interrupted and answers soon after.
constexpr auto kStopGrace = std::chrono::seconds(5);

// A member's own failure still answers 200, its "error" entry saying what failed; the final 500 is
// reached only for a value outside the enum.
int HttpStatus(InvokeStatus status) {
  switch (status) {
    case InvokeStatus::kOk:
    case InvokeStatus::kMemberFailed: return 200;
    case InvokeStatus::kBadRequest: return 400;
    case InvokeStatus::kRefused: return 403;
  }
  return 500;
}

// Compares without stopping at the first difference, so timing tells nothing of the token.
bool SameSecret(const std::string& given, const std::string& secret) {
  // A length mismatch returns at once, so only the token's length can show in timing.
  if (given.size() != secret.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < given.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return difference == 0;
}

bool NeedsToken(const std::string& path) {
  // Paths reaching databases, files or the caller; /health, static files and config.js need no
  // token.
  return path == "/invoke" || path == "/upload" || path == "/documents" || path == "/whoami" ||
         path.rfind(kFilesMount, 0) == 0;
}

// The value of a query parameter of the target, percent-decoded ("" when absent or broken).
std::string QueryParameter(const std::string& target, const std::string& name) {
  const size_t query = target.find('?');
  if (query == std::string::npos) return "";
  size_t begin = query + 1;
  // <= lets an empty final pair after a trailing "?" or "&" be read; begin then passes the size
  // and the loop ends.
  while (begin <= target.size()) {
    size_t end = target.find('&', begin);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(begin, end - begin);
    const size_t equals = pair.find('=');
    // With no '=', equals is npos and the whole pair is the name with value "": "?name&x=1" gives
    // "" for name.
    if (pair.substr(0, equals) == name) {
      std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
      // '+' becomes a space before percent-decoding, so an encoded plus survives: "a+b%2Bc" gives
      // "a b+c".
      for (char& c : value) c = c == '+' ? ' ' : c;
      return PercentDecoded(value).value_or("");
    }
    begin = end + 1;
  }
  return "";
}

void RequireFolder(const std::string& folder, const char* what) {
  if (!std::filesystem::is_directory(folder)) {
    throw std::runtime_error(std::string(what) + " " + folder + " is not a folder");
  }
}

HttpResponse JsonAnswer(int status, const std::string& text) {
  HttpResponse response;
  response.status = status;
  response.headers = {{"Content-Type", kJson}};
  response.body = text;
  return response;
}

HttpResponse ErrorAnswer(int status, const std::string& description) {
  return JsonAnswer(status, HttpErrorBody(MaskConnectionPasswords(description)));
}

HttpLimits LimitsOf(const ServeOptions& options) {
  HttpLimits limits;
  limits.header_timeout = std::chrono::milliseconds(options.header_timeout_ms);
  limits.body_timeout = std::chrono::milliseconds(options.body_timeout_ms);
  limits.idle_timeout = std::chrono::milliseconds(options.idle_timeout_ms);
  limits.send_timeout = kSendTimeout;
  // Stop waits the longest request time plus the grace an interrupted request has to answer: a
  // 60000 ms limit gives 65000 ms.
  limits.stop_wait = std::chrono::milliseconds(options.time_limit_ms) + kStopGrace;
  limits.max_connections = options.max_connections;
  limits.max_connections_per_client = options.max_connections_per_client;
  limits.body_limit = options.body_limit;
  // A non-positive threads option leaves 0, which HttpServer reads as one worker per core.
  limits.workers = options.threads > 0 ? unsigned(options.threads) : 0;
  return limits;
}

AccessRecord RecordOf(const HttpRequest& request) {
  AccessRecord record;
  record.client = request.peer_address + ":" + std::to_string(request.peer_port);
  record.method = request.method;
  record.path = request.target.empty() ? "" : request.path;
  return record;
}

}  // namespace

class InvokeServer::Impl {
 public:
  // Members are built in declaration order, http_ last, so everything Answer and Refused use
  // exists before the server that calls them; identity_ throws for options CheckIdentityAtStart
  // rejects.
  Impl(const ServeOptions& options, Env& env, std::ostream& access_log)
      : options_(options),
        env_(env),
        policy_(options.databases, options.roots),
        identity_(options.identity, options.host, !options.token.empty(), options.databases, env),
        log_(access_log),
        http_(LimitsOf(options), [this](const HttpRequest& request) { return Answer(request); },
              [this](const HttpRequest& request, int status, const std::string& why) {
                Refused(request, status, why);
              }) {
    // The upload folder must exist, is made absolute and normalized so members get the same paths
    // /upload answers, and is then checked against policy_.
    if (!options.upload_folder.empty()) {
      RequireFolder(options.upload_folder, "the upload folder");
      // The members get the paths /upload answers: absolute, and inside a root.
      options_.upload_folder = std::filesystem::absolute(options.upload_folder).lexically_normal().string();
      policy_.CheckPlace(options_.upload_folder, /*is_prefix=*/false);
    }
    for (const std::string& folder : options.static_folders) {
      RequireFolder(folder, "the static folder");
      static_folders_.push_back(ResolvePath(folder));
    }
    if (!options.files_folder.empty()) {
      RequireFolder(options.files_folder, "the files folder");
      files_folder_ = ResolvePath(options.files_folder);
    }
    for (const std::string& database : options.databases) {
      // An entry holding '=' is not held open; a plain path is held open as "Data Source=path"
      // while held_open_ keeps its handle.
      if (database.find('=') != std::string::npos) continue;
      held_open_.push_back(db::HoldDatabaseOpen("Data Source=" + database, env));
    }
  }

  int Bind() { return http_.Bind(options_.host, options_.port); }
  bool Run() { return http_.Run(); }
  void Stop() { http_.Stop(); }

 private:
  // Runs on a worker thread: one request, its answer and its access-log line.
  HttpResponse Answer(const HttpRequest& request) {
    const Clock::time_point start = Clock::now();
    AccessRecord record = RecordOf(request);
    HttpResponse response;
    // Any std::exception from routing becomes a 500, so every request still gets its timed log
    // line.
    try {
      response = Route(request, record);
    } catch (const std::exception& e) {
      record.error = std::string("internal error: ") + e.what();
      response = ErrorAnswer(500, record.error);
    }
    record.status = response.status;
    record.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    log_.Write(record);
    return response;
  }

  HttpResponse Route(const HttpRequest& request, AccessRecord& record) {
    // Only when a token is configured; without one these paths go straight to the identity check.
    if (!options_.token.empty() && NeedsToken(request.path)) {
      const std::string given = request.Header("Authorization");
      // The header must start with exactly "Bearer " and one space; substr(7) is what follows it.
      if (given.rfind("Bearer ", 0) != 0 || !SameSecret(given.substr(7), options_.token)) {
        record.error = given.empty() ? "no bearer token" : "wrong bearer token";
        HttpResponse response = ErrorAnswer(401, "this server needs its bearer token: " + record.error);
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
        return response;
      }
    }
    Caller caller;
    if (NeedsToken(request.path)) {
      // Browser mode: the front server must name an active contact; page-server mode admits.
      const HeaderLookup header = [&request](const std::string& name) { return request.Header(name); };
      const CallerDecision decision = identity_.Admit(header, request.peer_address);
      // The login is logged even when Admit refuses, so the log shows who was turned away.
      record.user = decision.caller.login;
      if (decision.http_status != 200) {
        record.error = decision.reason;
        return ErrorAnswer(decision.http_status, decision.reason);
      }
      caller = decision.caller;
    }
    const bool reads = request.method == "GET" || request.method == "HEAD";
    if (request.path == "/invoke") {
      if (request.method != "POST") return NotAllowed(record, "POST");
      return Invoke(request, caller, record);
    }
    // Without an upload folder /upload falls through: a POST meets the 405 below, and a GET is 404
    // unless a static folder serves that path.
    if (request.path == "/upload" && !options_.upload_folder.empty()) {
      if (request.method != "POST") return NotAllowed(record, "POST");
      return Upload(request, record);
    }
    // Every route below only reads, so any other method gets 405 here, even for a path that would
    // be 404.
    if (!reads) return NotAllowed(record, "GET, HEAD");
    if (request.path == "/health") return JsonAnswer(200, R"({"status":"ok"})");
    if (request.path == "/documents" && !options_.databases.empty()) {
      return JsonAnswer(200, ResponseText(DocumentList(options_.databases.front(), env_)));
    }
    // In page-server mode Admit names no one, so this answers a default Caller.
    if (request.path == "/whoami") {
      return JsonAnswer(200, ResponseText({{"login", caller.login},
                                           {"contactId", caller.contact_id},
                                           {"address", caller.client_address}}));
    }
    // Under /files/ only the files folder is tried, prefix cut off: "/files/a/b.pdf" looks up
    // "a/b.pdf"; without a files folder such paths go to the static folders.
    if (request.path.rfind(kFilesMount, 0) == 0 && !files_folder_.empty()) {
      if (auto file = ServeFolderFile(files_folder_, request.path.substr(strlen(kFilesMount)), request)) return *file;
    } else {
      // Static folders are tried in the order given, and the first that serves the path wins.
      for (const std::filesystem::path& folder : static_folders_) {
        if (auto file = ServeFolderFile(folder, request.path, request)) return *file;
      }
      // After the folders: a config.js in a static folder wins over this one.
      if (request.path == "/config.js" && !static_folders_.empty()) return SiteConfigAnswer();
    }
    record.error = "not found";
    return ErrorAnswer(404, record.error);
  }

  HttpResponse SiteConfigAnswer() {
    const SiteSettings site{options_.databases, options_.files_folder, options_.site_user,
                            options_.identity.mode == IdentityMode::kBrowser};
    HttpResponse response;
    response.status = 200;
    response.headers.emplace_back("Content-Type", "text/javascript; charset=utf-8");
    response.body = SiteConfigScript(site, env_);
    return response;
  }

  static HttpResponse NotAllowed(AccessRecord& record, const char* allowed) {
    record.error = "method not allowed";
    HttpResponse response = ErrorAnswer(405, record.error);
    response.headers.emplace_back("Allow", allowed);
    return response;
  }

  HttpResponse Upload(const HttpRequest& request, AccessRecord& record) {
    try {
      const std::string path = StoreUpload(options_.upload_folder, QueryParameter(request.target, "name"), request.body);
      return JsonAnswer(200, json{{"path", path}}.dump());
    } catch (const UploadRefused& e) {
      record.error = e.what();
      return ErrorAnswer(400, e.what());
    }
  }

  HttpResponse Invoke(const HttpRequest& request, const Caller& caller, AccessRecord& record) {
    InvokeOutcome outcome;
    bool timed_out = false;
    {
      // The watch lasts only for identity_.Run; TimedOut is read before the watch is destroyed.
      WatchedRequest watched(deadlines_, std::chrono::milliseconds(options_.time_limit_ms));
      outcome = identity_.Run(request.body, caller, policy_);
      timed_out = watched.TimedOut();
    }
    int status = HttpStatus(outcome.status);
    // A timeout overrides any status and replaces any error, even when every step succeeded but
    // ran long.
    if (timed_out) {
      status = 503;
      outcome.response["error"] = {
          {"description", "the request ran past its time limit of " + std::to_string(options_.time_limit_ms) +
                              " ms; its statements were interrupted"}};
    }
    record.progid = outcome.progid;
    record.members = outcome.members;
    // The description is masked in the answer itself and that masked text is logged; a non-string
    // description logs as empty.
    if (outcome.response.contains("error")) {
      json& description = outcome.response["error"]["description"];
      if (description.is_string()) description = MaskConnectionPasswords(description.get<std::string>());
      record.error = description.is_string() ? description.get<std::string>() : "";
    }
    return JsonAnswer(status, ResponseText(outcome.response));
  }

  // Runs on the event loop for refusals HttpServer makes itself: it logs status and reason with no
  // timing or user, and sends no answer.
  void Refused(const HttpRequest& request, int status, const std::string& why) {
    AccessRecord record = RecordOf(request);
    record.status = status;
    record.error = why;
    log_.Write(record);
  }

  ServeOptions options_;
  Env& env_;
  // Handles from HoldDatabaseOpen, kept for the server's lifetime.
  std::vector<std::shared_ptr<void>> held_open_;
  std::vector<std::filesystem::path> static_folders_;
  std::filesystem::path files_folder_;
  AccessPolicy policy_;
  IdentityGate identity_;
  AccessLog log_;
  DeadlineWatch deadlines_;
  HttpServer http_;
};

InvokeServer::InvokeServer(const ServeOptions& options, Env& env, std::ostream& access_log)
    : impl_(std::make_unique<Impl>(options, env, access_log)) {}

InvokeServer::~InvokeServer() = default;

int InvokeServer::Bind() { return impl_->Bind(); }
bool InvokeServer::Run() { return impl_->Run(); }
void InvokeServer::Stop() { impl_->Stop(); }

}  // namespace sorrel::host
