/*
 * Runs an HTTP/1.1 server on Boost.Asio and Beast. One event-loop thread accepts connections and
 * reads and writes in coroutines, while the handler runs on a thread pool. Accept enforces
 * connection limits, Serve keeps the bookkeeping per connection, and Exchanges reads the head,
 * checks its framing and size, reads the body and hands the request to RunHandler. Send and
 * SendFile write the answer. A refusal is reported through refused_, answered with a JSON error,
 * and followed by lingering and closing. Stop posts BeginStop onto the loop, which closes the
 * acceptor, cancels idle connections and waits up to stop_wait for busy ones.
 */
#include "host/http_server.h"

// Boost 1.74's Asio finds C++20 coroutines on GCC, but on clang looks only for the
// Coroutines TS; clang 14 has them as standard (the sanitizer and fuzz builds use clang).
#if defined(__clang__) && defined(__cpp_impl_coroutine) && __cpp_impl_coroutine >= 201902L
#define BOOST_ASIO_HAS_CO_AWAIT 1
#define BOOST_ASIO_HAS_STD_COROUTINE 1
#endif

#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "frame/ascii_case.h"

namespace sorrel::host {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using HeadMessage = http::request<http::string_body>;

// Only the first read of each request is capped at this size; the header parser then reads as much
// as it needs.
constexpr size_t kFirstRead = 4096;
// SendFile reads and writes files in pieces of at most 64 KiB.
constexpr size_t kFileChunk = 64 * 1024;
// After a refusal the client may still be sending the refused body; reading (and dropping)
// a little of it before closing lets the answer reach it instead of a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
// 4 << 20 is 4 MiB: at most this much of a refused body is read and dropped while lingering.
constexpr size_t kLingerBytes = 4u << 20;
// The pause after a failed accept before trying again.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

// 0 means one worker per hardware thread, and at least one, since hardware_concurrency may return
// 0.
unsigned WorkerCount(unsigned wanted) {
  return wanted > 0 ? wanted : std::max(1u, std::thread::hardware_concurrency());
}

// 250 ms gives "250 ms".
std::string Milliseconds(std::chrono::milliseconds time) { return std::to_string(time.count()) + " ms"; }

std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

// " chunked\t" gives "chunked"; a value of blanks only gives "".
std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Why the request's framing could be read two ways, or "" when it cannot. A proxy in front
// and this server must agree where a request ends, or a second request hides in a body.
std::string AmbiguousFraming(const HeadMessage& head) {
  // Refused cases: two Content-Length headers, "Content-Length: 5, 5", Content-Length together
  // with Transfer-Encoding, two Transfer-Encoding headers, and any single value other than
  // "chunked", so "gzip, chunked" is refused too.
  const size_t lengths = head.count(http::field::content_length);
  const size_t encodings = head.count(http::field::transfer_encoding);
  if (lengths > 1) return "the request has more than one Content-Length";
  if (lengths == 1 && head[http::field::content_length].find(',') != beast::string_view::npos) {
    return "the request's Content-Length is a list";
  }
  if (encodings > 0 && lengths > 0) return "the request has both Content-Length and Transfer-Encoding";
  if (encodings > 1 || (encodings == 1 && !EqualsIgnoringCase(Trimmed(View(head[http::field::transfer_encoding])), "chunked"))) {
    return "the request's Transfer-Encoding is other than chunked";
  }
  return "";
}

// What the parser had read of the request when it stopped.
HttpRequest RequestFrom(const HeadMessage& head, const std::string& address, int port) {
  HttpRequest request;
  request.method = std::string(head.method_string());
  request.target = std::string(head.target());
  // "/a/b?x=1" gives the path "/a/b". The body stays empty here; Exchanges fills it once it has
  // been read.
  request.path = request.target.substr(0, request.target.find('?'));
  for (const auto& field : head) {
    request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  request.peer_address = address;
  request.peer_port = port;
  return request;
}

// Errors from a peer that closed or a cancelled operation: such a connection ends without a
// reported refusal. ReadBody still reports partial_message.
bool Quiet(const beast::error_code& error) {
  return error == http::error::end_of_stream || error == asio::error::eof ||
         error == asio::error::operation_aborted || error == asio::error::connection_reset ||
         error == http::error::partial_message;
}

}  // namespace

std::string HttpErrorBody(const std::string& description) {
  // Produces {"error":{"description":...}} on one line; invalid UTF-8 in the description is
  // replaced instead of making dump throw.
  return nlohmann::json{{"error", {{"description", description}}}}.dump(-1, ' ', false,
                                                                          nlohmann::json::error_handler_t::replace);
}

class HttpServer::Impl {
 public:
  Impl(const HttpLimits& limits, Handler handler, RefusalReport refused)
      : limits_(limits),
        handler_(std::move(handler)),
        refused_(std::move(refused)),
        workers_(WorkerCount(limits.workers)) {}

  // Joining the workers lets no handler still use this object after it is gone.
  ~Impl() { workers_.join(); }

  // Returns the port actually bound, so port 0 gives the port the system chose. Any failure
  // becomes one runtime_error naming host and port.
  int Bind(const std::string& host, int port) {
    try {
      const tcp::endpoint endpoint(asio::ip::make_address(host), static_cast<unsigned short>(port));
      acceptor_.open(endpoint.protocol());
      // Lets a restarted server bind the port while old connections of it linger in TIME_WAIT.
      acceptor_.set_option(tcp::acceptor::reuse_address(true));
      acceptor_.bind(endpoint);
      acceptor_.listen(asio::socket_base::max_listen_connections);
      return acceptor_.local_endpoint().port();
    } catch (const std::exception& e) {
      throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + e.what());
    }
  }

  // Blocks the calling thread as the event loop until the loop runs out of work or BeginStop's
  // timer stops it. Returns false only when that timer gave up on handlers still running.
  bool Run() {
    asio::co_spawn(io_, Accept(), asio::detached);
    io_.run();
    return !abandoned_;
  }

  void Stop() {
    // Posting runs BeginStop on the loop's thread, the only one that touches the connection sets;
    // Stop itself may be called from any thread.
    asio::post(io_, [this] { BeginStop(); });
  }

 private:
  // Lives in Serve's coroutine frame; connections_ holds its address while Serve runs.
  struct Connection {
    beast::tcp_stream stream;
    std::string address;
    int port = 0;
    bool busy = false;  // a request of it runs or is being answered: Stop waits for it
  };

  // ---- connections -------------------------------------------------------------------

  awaitable<void> Accept() {
    for (;;) {
      beast::error_code error;
      tcp::socket socket = co_await acceptor_.async_accept(asio::redirect_error(use_awaitable, error));
      // Closing the acceptor during a stop makes the pending accept complete, and the loop ends
      // here without retrying.
      if (stopping_ || !acceptor_.is_open()) co_return;
      if (error) {  // out of file descriptors, most likely: let some connections end first
        asio::steady_timer pause(io_, kAcceptRetry);
        co_await pause.async_wait(asio::redirect_error(use_awaitable, error));
        continue;
      }
      // The peer may already be gone; its socket is then dropped without an answer.
      const tcp::endpoint peer = socket.remote_endpoint(error);
      if (error) continue;
      const std::string address = peer.address().to_string();
      const std::string full = Full(address);
      if (!full.empty()) {
        RefuseConnection(socket, address, peer.port(), full);
        continue;
      }
      // Turns off Nagle's algorithm so small answers leave at once; a failure is ignored.
      socket.set_option(tcp::no_delay(true), error);
      asio::co_spawn(io_, Serve(std::move(socket), address, peer.port()), asio::detached);
    }
  }

  // Why a new connection from `address` is one too many, or "".
  std::string Full(const std::string& address) const {
    // The server-wide limit is checked first. A per-client limit of 0 means none: with a limit of
    // 4, a fifth connection from one address is refused.
    if (connections_.size() >= limits_.max_connections) {
      return "the server has " + std::to_string(limits_.max_connections) + " connections open";
    }
    if (limits_.max_connections_per_client > 0) {
      const auto open = per_client_.find(address);
      if (open != per_client_.end() && open->second >= limits_.max_connections_per_client) {
        return "this client has " + std::to_string(limits_.max_connections_per_client) + " connections open";
      }
    }
    return "";
  }

  // A fresh socket's send buffer takes a short answer at once: written without waiting.
  void RefuseConnection(tcp::socket& socket, const std::string& address, int port, const std::string& why) {
    HttpRequest request;
    request.peer_address = address;
    request.peer_port = port;
    refused_(request, 503, why);
    const std::string body = HttpErrorBody(why);
    const std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
                               "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    beast::error_code error;
    socket.non_blocking(true, error);
    socket.write_some(asio::buffer(answer), error);
    socket.shutdown(tcp::socket::shutdown_both, error);
    socket.close(error);
  }

  awaitable<void> Serve(tcp::socket socket, std::string address, int port) {
    // Registered before any exchange, so BeginStop can find and cancel this connection.
    Connection connection{beast::tcp_stream(std::move(socket)), std::move(address), port};
    connections_.insert(&connection);
    ++per_client_[connection.address];
    try {
      co_await Exchanges(connection);
    } catch (const std::exception&) {
      // A failed write or read: the connection ends, the server goes on.
    }
    beast::error_code error;
    // Reached after a thrown error too, so the socket is always closed and the counts below always
    // drop.
    connection.stream.socket().close(error);
    // Zero counts are erased, so per_client_ holds only addresses with open connections.
    if (--per_client_[connection.address] == 0) per_client_.erase(connection.address);
    connections_.erase(&connection);
    // The last connection to end during a stop cancels the timer. Its callback then returns on
    // operation_aborted, the loop runs out of work, and Run returns true.
    if (stopping_ && connections_.empty()) stop_timer_.cancel();
  }

  // The requests of one connection, one after another, until it closes.
  awaitable<void> Exchanges(Connection& connection) {
    // Kept across requests: bytes of a pipelined next request that arrive with this one stay for
    // the next turn of the loop.
    beast::flat_buffer buffer;
    bool first = true;
    while (!stopping_) {
      beast::error_code error;
      // The first request of a connection gets header_timeout to begin, and each later one
      // idle_timeout.
      if (buffer.size() == 0) {  // wait for the next request's first byte
        connection.stream.expires_after(first ? limits_.header_timeout : limits_.idle_timeout);
        const size_t read = co_await connection.stream.async_read_some(
            buffer.prepare(kFirstRead), asio::redirect_error(use_awaitable, error));
        if (error) co_return;
        buffer.commit(read);
      }
      first = false;

      http::request_parser<http::string_body> parser;
      // The parser takes a 32-bit header limit, so larger limits are clamped to UINT32_MAX.
      parser.header_limit(static_cast<std::uint32_t>(std::min<size_t>(limits_.header_limit, UINT32_MAX)));
      parser.body_limit(limits_.body_limit);
      // The rest of the head must also arrive within header_timeout.
      connection.stream.expires_after(limits_.header_timeout);
      co_await http::async_read_header(connection.stream, buffer, parser, asio::redirect_error(use_awaitable, error));
      if (error) {
        co_await RefuseHead(connection, parser.get(), error);
        co_return;
      }
      HttpRequest request = RequestFrom(parser.get(), connection.address, connection.port);
      // Framing is checked before any of the body is read, since the body's end depends on it.
      if (const std::string why = AmbiguousFraming(parser.get()); !why.empty()) {
        co_await Refuse(connection, request, 400, why);
        co_return;
      }
      // A declared length over the limit is refused before reading. A chunked body is held to the
      // same limit while it is read.
      if (parser.content_length() && *parser.content_length() > limits_.body_limit) {
        co_await Refuse(connection, request, 413, BodyTooLarge());
        co_return;
      }
      // The parser is already done after the head when the request has no body.
      if (!parser.is_done()) {
        if (!co_await ReadBody(connection, buffer, parser, request)) co_return;
      }
      request.body = std::move(parser.get().body());
      const bool keep_alive = parser.get().keep_alive();

      // A busy connection is not cancelled by BeginStop, so a request under way is answered before
      // the connection closes.
      connection.busy = true;
      HttpResponse response = co_await RunHandler(request);
      response.head_only = response.head_only || request.method == "HEAD";
      // During a stop the answer carries Connection: close and the loop ends after it.
      const bool keeps = keep_alive && !stopping_;
      co_await Send(connection, response, keeps);
      connection.busy = false;
      if (!keeps) co_return;
    }
  }

  // REQUIRES: the head has been read and the body has not.
  awaitable<bool> ReadBody(Connection& connection, beast::flat_buffer& buffer,
                           http::request_parser<http::string_body>& parser, const HttpRequest& request) {
    beast::error_code error;
    // A client sending Expect: 100-continue waits for this interim answer before it sends the
    // body.
    if (EqualsIgnoringCase(Trimmed(View(parser.get()[http::field::expect])), "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      connection.stream.expires_after(limits_.send_timeout);
      co_await asio::async_write(connection.stream, asio::buffer(kContinue), asio::redirect_error(use_awaitable, error));
      if (error) co_return false;
    }
    connection.stream.expires_after(limits_.body_timeout);
    co_await http::async_read(connection.stream, buffer, parser, asio::redirect_error(use_awaitable, error));
    if (!error) co_return true;
    // A body over the limit gets 413. On a timeout the stream has closed itself, so it is only
    // reported. A peer that closed mid-body gets 400 even though Quiet counts it, and other quiet
    // errors end silently.
    if (error == http::error::body_limit) {
      co_await Refuse(connection, request, 413, BodyTooLarge());
    } else if (error == beast::error::timeout) {
      refused_(request, 408, "the request body did not arrive within " + Milliseconds(limits_.body_timeout));
    } else if (!Quiet(error) || error == http::error::partial_message) {
      co_await Refuse(connection, request, 400, "the request body cannot be read: " + error.message());
    }
    co_return false;
  }

  std::string BodyTooLarge() const {
    return "the request body is larger than this server accepts (" + std::to_string(limits_.body_limit) + " bytes)";
  }

  // The head could not be read: too slow, too large, or not HTTP.
  awaitable<void> RefuseHead(Connection& connection, const HeadMessage& partial, const beast::error_code& error) {
    // The peer closed before or during the head: nothing is reported or answered.
    if (Quiet(error)) co_return;
    HttpRequest request = RequestFrom(partial, connection.address, connection.port);
    if (error == beast::error::timeout) {
      // The stream closed itself; nothing can be answered any more.
      refused_(request, 408, "the request head did not arrive within " + Milliseconds(limits_.header_timeout));
    } else if (error == http::error::header_limit) {
      co_await Refuse(connection, request, 431, "the request head is larger than " +
                                                    std::to_string(limits_.header_limit) + " bytes");
    } else {
      co_await Refuse(connection, request, 400, "the request is not HTTP/1.1 as this server reads it: " + error.message());
    }
  }

  // Answers `status` and closes: what follows on the connection is never read as a request.
  awaitable<void> Refuse(Connection& connection, const HttpRequest& request, int status, const std::string& why) {
    // A failed send ends the refusal at once, without lingering.
    refused_(request, status, why);
    HttpResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    response.body = HttpErrorBody(why);
    try {
      co_await Send(connection, response, /*keep_alive=*/false);
    } catch (const std::exception&) {
      co_return;
    }
    co_await Linger(connection);
  }

  awaitable<void> Linger(Connection& connection) {
    beast::error_code error;
    // Shutting down the send side marks the end of the answer. Then up to kLingerBytes are read
    // and dropped for at most kLingerTime, and any error, the time-out included, ends the loop.
    // During a stop it does not linger at all.
    connection.stream.socket().shutdown(tcp::socket::shutdown_send, error);
    if (stopping_) co_return;
    connection.stream.expires_after(kLingerTime);
    char sink[16 * 1024];
    for (size_t dropped = 0; dropped < kLingerBytes && !error;) {
      dropped += co_await connection.stream.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, error));
    }
  }

  // ---- requests ----------------------------------------------------------------------

  // Runs the handler on a worker and resumes on the event loop with its answer. The work
  // guard keeps the loop running while a handler runs, also when nothing else is left.
  awaitable<HttpResponse> RunHandler(const HttpRequest& request) {
    HttpResponse response;
    // running_ counts handlers in flight, so BeginStop's timer can tell whether stopping abandons
    // any.
    ++running_;
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
        [this, &request, &response](auto completion) {
          // request and response are used by reference on the worker; they stay valid because this
          // coroutine stays suspended until the completion is posted back.
          asio::post(workers_, [this, &request, &response, completion = std::move(completion),
                                guard = asio::make_work_guard(io_)]() mutable {
            response = Handle(request);
            auto executor = asio::get_associated_executor(completion, io_.get_executor());
            // Posting the completion to its associated executor, the loop, resumes the coroutine
            // on the loop's thread rather than on the worker.
            asio::post(executor, std::move(completion));
          });
        },
        use_awaitable);
    --running_;
    co_return response;
  }

  // Any exception from the handler becomes a 500 with a JSON body, so it ends neither the worker
  // nor the connection.
  HttpResponse Handle(const HttpRequest& request) {
    try {
      return handler_(request);
    } catch (const std::exception& e) {
      return InternalError(std::string("internal error: ") + e.what());
    } catch (...) {
      return InternalError("internal error");
    }
  }

  static HttpResponse InternalError(const std::string& description) {
    HttpResponse response;
    response.status = 500;
    response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    response.body = HttpErrorBody(description);
    return response;
  }

  // Throws on a failed write: the connection ends.
  awaitable<void> Send(Connection& connection, HttpResponse& response, bool keep_alive) {
    http::response<http::string_body> head;
    head.version(11);
    head.result(static_cast<unsigned>(response.status));
    for (const auto& [name, value] : response.headers) head.insert(name, value);
    const bool from_file = response.file.file != nullptr;
    // Content-Length is always the full body's size, also for HEAD: a HEAD of a 1000-byte file
    // announces 1000 and sends no body bytes.
    head.content_length(from_file ? response.file.length : response.body.size());
    head.keep_alive(keep_alive);
    // For a file, only the head goes through the serializer; SendFile then writes the slice.
    const bool head_alone = response.head_only || from_file;
    if (!head_alone) head.body() = std::move(response.body);
    http::response_serializer<http::string_body> serializer(head);
    connection.stream.expires_after(limits_.send_timeout);
    if (head_alone) {
      co_await http::async_write_header(connection.stream, serializer, use_awaitable);
    } else {
      co_await http::async_write(connection.stream, serializer, use_awaitable);
    }
    if (from_file && !response.head_only) co_await SendFile(connection, response.file);
  }

  // The slice in chunks, each of which must leave within the send time-out.
  awaitable<void> SendFile(Connection& connection, const FileSlice& slice) {
    // The buffer is min(64 KiB, length): a 100-byte slice allocates 100 bytes, and a length of 0
    // skips the loop.
    std::vector<char> chunk(static_cast<size_t>(std::min<uint64_t>(kFileChunk, slice.length)));
    for (uint64_t sent = 0; sent < slice.length;) {
      const size_t wanted = static_cast<size_t>(std::min<uint64_t>(chunk.size(), slice.length - sent));
      // pread leaves the descriptor's own offset alone, so responses sharing one OpenFile do not
      // disturb each other.
      const ssize_t read = ::pread(slice.file->fd(), chunk.data(), wanted, static_cast<off_t>(slice.offset + sent));
      // The file shrank under us: the promised length cannot be kept, so the connection ends.
      if (read <= 0) throw std::runtime_error("the file ended before its length");
      connection.stream.expires_after(limits_.send_timeout);
      co_await asio::async_write(connection.stream, asio::buffer(chunk.data(), size_t(read)), use_awaitable);
      sent += uint64_t(read);
    }
  }

  // ---- stopping ----------------------------------------------------------------------

  void BeginStop() {
    // A second Stop does nothing.
    if (stopping_) return;
    stopping_ = true;
    beast::error_code error;
    acceptor_.close(error);
    for (Connection* connection : connections_) {
      // An idle connection's pending read is cancelled and it ends quietly. A busy one finishes
      // its exchange and then closes, since keeps is false.
      if (!connection->busy) connection->stream.socket().cancel(error);
    }
    // With no connection open no handler runs either, so the loop runs out of work and Run returns
    // true.
    if (connections_.empty()) return;
    // If connections remain after stop_wait, the loop is stopped anyway, with their coroutines
    // left suspended. abandoned_ records whether handlers were still running.
    stop_timer_.expires_after(limits_.stop_wait);
    stop_timer_.async_wait([this](const beast::error_code& waited) {
      if (waited == asio::error::operation_aborted) return;
      abandoned_ = running_ > 0;
      io_.stop();
    });
  }

  const HttpLimits limits_;
  const Handler handler_;
  const RefusalReport refused_;
  // A concurrency hint of 1: only the thread in Run drives the loop.
  asio::io_context io_{1};
  tcp::acceptor acceptor_{io_};
  asio::thread_pool workers_;
  asio::steady_timer stop_timer_{io_};
  // Touched only on the event loop's thread.
  std::unordered_set<Connection*> connections_;
  std::unordered_map<std::string, size_t> per_client_;
  size_t running_ = 0;
  bool stopping_ = false;
  bool abandoned_ = false;
};

// Construction only builds Impl; Bind must come before Run for the server to listen.
HttpServer::HttpServer(const HttpLimits& limits, Handler handler, RefusalReport refused)
    : impl_(std::make_shared<Impl>(limits, std::move(handler), std::move(refused))) {}

HttpServer::~HttpServer() = default;

int HttpServer::Bind(const std::string& host, int port) { return impl_->Bind(host, port); }
bool HttpServer::Run() { return impl_->Run(); }
void HttpServer::Stop() { impl_->Stop(); }

}  // namespace sorrel::host
