#include "host/invoke_server.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "db/backend.h"
#include "host/access_log.h"
#include "host/access_policy.h"
#include "host/deadline_watch.h"
#include "host/document_list.h"
#include "host/identity_gate.h"
#include "host/invoke_request.h"
#include "host/upload_store.h"

namespace sorrel::host {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kFilesMount = "/files/";

// cpp-httplib gives each open connection a pool thread until it closes. A browser keeps
// several connections open; with a pool of one thread per core, its next request would
// wait for an idle connection's keep-alive to run out. So the pool is wider than the cores,
// and idle connections let go soon.
constexpr unsigned kThreadsPerCore = 4;
constexpr unsigned kMinThreads = 8;
constexpr time_t kKeepAliveSeconds = 2;

size_t DefaultThreads() {
  return std::max(kMinThreads, kThreadsPerCore * std::max(1u, std::thread::hardware_concurrency()));
}

// What the access-log line of the request on this thread is made of. The pre-routing
// handler, the route and the logger of one request run on the same pool thread.
struct RequestTrace {
  bool started = false;
  Clock::time_point start;
  std::string progid;
  std::vector<std::string> members;
  std::string error;
  Caller caller;  // browser mode: who the front server named
};
thread_local RequestTrace trace;

int HttpStatus(InvokeStatus status) {
  switch (status) {
    case InvokeStatus::kOk:
    case InvokeStatus::kMemberFailed: return 200;
    case InvokeStatus::kBadRequest: return 400;
    case InvokeStatus::kRefused: return 403;
  }
  return 500;
}

json ErrorBody(const std::string& description) { return {{"error", {{"description", description}}}}; }

// Compares without stopping at the first difference, so timing tells nothing of the token.
bool SameSecret(const std::string& given, const std::string& secret) {
  if (given.size() != secret.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < given.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return difference == 0;
}

bool NeedsToken(const std::string& path) {
  return path == "/invoke" || path == "/upload" || path == "/documents" || path == "/whoami" ||
         path.rfind(kFilesMount, 0) == 0;
}

std::string DefaultDescription(int status) {
  switch (status) {
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "the request body is larger than this server accepts";
    default: return "HTTP status " + std::to_string(status);
  }
}

void RequireFolder(const std::string& folder, const char* what) {
  if (!std::filesystem::is_directory(folder)) {
    throw std::runtime_error(std::string(what) + " " + folder + " is not a folder");
  }
}

}  // namespace

class InvokeServer::Impl {
 public:
  Impl(const ServeOptions& options, Env& env, std::ostream& access_log)
      : options_(options),
        env_(env),
        policy_(options.databases, options.roots),
        identity_(options.identity, options.host, !options.token.empty(), options.databases, env),
        log_(access_log) {
    if (!options.upload_folder.empty()) {
      RequireFolder(options.upload_folder, "the upload folder");
      // The members get the paths /upload answers: absolute, and inside a root.
      options_.upload_folder = std::filesystem::absolute(options.upload_folder).lexically_normal().string();
      policy_.CheckPlace(options_.upload_folder, /*is_prefix=*/false);
    }
    for (const std::string& folder : options.static_folders) RequireFolder(folder, "the static folder");
    if (!options.files_folder.empty()) RequireFolder(options.files_folder, "the files folder");
    for (const std::string& database : options.databases) {
      if (database.find('=') != std::string::npos) continue;
      held_open_.push_back(db::HoldDatabaseOpen("Data Source=" + database, env));
    }
    Configure();
  }

  int Bind() {
    const int port = options_.port == 0 ? server_.bind_to_any_port(options_.host)
                                        : (server_.bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port < 0) {
      throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
    }
    return port;
  }

  void Run() { server_.listen_after_bind(); }
  void Stop() { server_.stop(); }

 private:
  void Configure() {
    const size_t threads = options_.threads > 0 ? size_t(options_.threads) : DefaultThreads();
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_.set_keep_alive_timeout(kKeepAliveSeconds);
    // Without it a keep-alive client waits 40 ms for each answer (Nagle and delayed ACK).
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(1000);
    server_.set_payload_max_length(options_.body_limit);
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return PreRoute(req, res);
    });
    server_.Post("/invoke", [this](const httplib::Request& req, httplib::Response& res) { Invoke(req, res); });
    if (!options_.upload_folder.empty()) {
      server_.Post("/upload", [this](const httplib::Request& req, httplib::Response& res) { Upload(req, res); });
    }
    server_.Get("/documents", [this](const httplib::Request&, httplib::Response& res) {
      if (options_.databases.empty()) return;  // 404: no database named
      res.set_content(ResponseText(DocumentList(options_.databases.front(), env_)), kJson);
    });
    server_.Get("/whoami", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(ResponseText({{"login", trace.caller.login},
                                    {"contactId", trace.caller.contact_id},
                                    {"address", trace.caller.client_address}}), kJson);
    });
    server_.Get("/health", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"status":"ok"})", kJson);
    });
    for (const std::string& folder : options_.static_folders) server_.set_mount_point("/", folder);
    if (!options_.files_folder.empty()) server_.set_mount_point(kFilesMount, options_.files_folder);
    server_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty()) res.set_content(ErrorBody(DefaultDescription(res.status)).dump(), kJson);
    });
    server_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
      std::string description = "internal error";
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& error) {
        description += std::string(": ") + error.what();
      } catch (...) {
      }
      trace.error = description;
      res.status = 500;
      res.set_content(ErrorBody(description).dump(), kJson);
    });
    server_.set_logger([this](const httplib::Request& req, const httplib::Response& res) { Log(req, res); });
  }

  httplib::Server::HandlerResponse PreRoute(const httplib::Request& req, httplib::Response& res) {
    trace = RequestTrace{true, Clock::now(), "", {}, "", {}};
    if (!NeedsToken(req.path)) return httplib::Server::HandlerResponse::Unhandled;
    if (!HasToken(req, res)) return httplib::Server::HandlerResponse::Handled;
    return IdentifiesCaller(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                      : httplib::Server::HandlerResponse::Handled;
  }

  // True when the token is right or none is needed; else answers 401.
  bool HasToken(const httplib::Request& req, httplib::Response& res) {
    if (options_.token.empty()) return true;
    const std::string given = req.get_header_value("Authorization");
    if (given.rfind("Bearer ", 0) == 0 && SameSecret(given.substr(7), options_.token)) return true;
    trace.error = given.empty() ? "no bearer token" : "wrong bearer token";
    res.status = 401;
    res.set_header("WWW-Authenticate", "Bearer");
    res.set_content(ErrorBody("this server needs its bearer token: " + trace.error).dump(), kJson);
    return false;
  }

  // Browser mode: true when the front server named an active contact (kept in the trace);
  // else answers with the refusal. Page-server mode: always true.
  bool IdentifiesCaller(const httplib::Request& req, httplib::Response& res) {
    const HeaderLookup header = [&req](const std::string& name) { return req.get_header_value(name); };
    const CallerDecision decision = identity_.Admit(header, req.remote_addr);
    trace.caller = decision.caller;
    if (decision.http_status == 200) return true;
    trace.error = decision.reason;
    res.status = decision.http_status;
    res.set_content(ErrorBody(decision.reason).dump(), kJson);
    return false;
  }

  void Upload(const httplib::Request& req, httplib::Response& res) {
    try {
      const std::string path = StoreUpload(options_.upload_folder, req.get_param_value("name"), req.body);
      res.set_content(json{{"path", path}}.dump(), kJson);
    } catch (const UploadRefused& e) {
      trace.error = e.what();
      res.status = 400;
      res.set_content(ErrorBody(e.what()).dump(), kJson);
    }
  }

  void Invoke(const httplib::Request& req, httplib::Response& res) {
    InvokeOutcome outcome;
    bool timed_out = false;
    {
      WatchedRequest watched(deadlines_, std::chrono::milliseconds(options_.time_limit_ms));
      outcome = identity_.Run(req.body, trace.caller, policy_);
      timed_out = watched.TimedOut();
    }
    res.status = HttpStatus(outcome.status);
    if (timed_out) {
      res.status = 503;
      outcome.response["error"] = {
          {"description", "the request ran past its time limit of " +
                              std::to_string(options_.time_limit_ms) + " ms; its statements were interrupted"}};
    }
    trace.progid = outcome.progid;
    trace.members = outcome.members;
    if (outcome.response.contains("error")) {
      trace.error = outcome.response["error"].value("description", "");
    }
    res.set_content(ResponseText(outcome.response), kJson);
  }

  void Log(const httplib::Request& req, const httplib::Response& res) {
    AccessRecord record{req.remote_addr + ":" + std::to_string(req.remote_port), "", req.method, req.path,
                        "", {}, res.status, 0, ""};
    if (trace.started) {
      record.user = trace.caller.login;
      record.progid = trace.progid;
      record.members = trace.members;
      record.error = trace.error;
      record.milliseconds =
          std::chrono::duration<double, std::milli>(Clock::now() - trace.start).count();
    }
    trace = RequestTrace{};
    log_.Write(record);
  }

  ServeOptions options_;
  Env& env_;
  std::vector<std::shared_ptr<void>> held_open_;
  AccessPolicy policy_;
  IdentityGate identity_;
  AccessLog log_;
  DeadlineWatch deadlines_;
  httplib::Server server_;
};

InvokeServer::InvokeServer(const ServeOptions& options, Env& env, std::ostream& access_log)
    : impl_(std::make_unique<Impl>(options, env, access_log)) {}

InvokeServer::~InvokeServer() = default;

int InvokeServer::Bind() { return impl_->Bind(); }
void InvokeServer::Run() { impl_->Run(); }
void InvokeServer::Stop() { impl_->Stop(); }

}  // namespace sorrel::host
