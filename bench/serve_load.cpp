// serve-load: a bounded load client for `sorrel-host serve`.
//
//   serve-load PORT BODY_FILE CLIENTS SECONDS [PATH]
//
// CLIENTS threads each keep one connection to 127.0.0.1:PORT and send the body (POST to
// /invoke, or GET PATH when PATH is given) again and again for SECONDS, each waiting for its
// answer, so every request sent is counted exactly once. An answer counts as an error unless
// it is 200 and holds no "error". Prints one JSON line: requests, errors, requests per
// second, p50 and p99 latency in ms. With SERVE_LOAD_LATENCIES set, every latency (ms) is
// also appended to that file, a line each.
//
// The client speaks just enough HTTP/1.1 itself (one send per request, Content-Length
// answers, keep-alive) so that its own cost stays small beside the server's: on two cores
// every microsecond it spends is taken from the server at 16 clients, and at one client it
// lies inside every latency measured.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct ClientRun {
  std::vector<double> latencies_ms;
  long errors = 0;
};

struct Answer {
  int status = 0;
  bool close = false;  // the server ends the connection after this answer
  std::string body;
};

class Connection {
 public:
  explicit Connection(int port) : port_(port) {}
  ~Connection() { Close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends `request` and reads its answer; false when the connection failed.
  bool Exchange(const std::string& request, Answer& answer) {
    if (socket_ < 0 && !Connect()) return false;
    if (!SendAll(request) || !ReadAnswer(answer)) {
      Close();
      return false;
    }
    if (answer.close) Close();
    return true;
  }

 private:
  bool Connect() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ < 0) return false;
    const int on = 1;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      Close();
      return false;
    }
    buffer_.clear();
    return true;
  }

  void Close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
  }

  bool SendAll(std::string_view data) {
    while (!data.empty()) {
      const ssize_t sent = ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

  bool ReadMore() {
    char chunk[64 * 1024];
    ssize_t got;
    do {
      got = ::recv(socket_, chunk, sizeof(chunk), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(got));
    return true;
  }

  static std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }

  bool ReadAnswer(Answer& answer) {
    size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadMore()) return false;
    }
    const std::string head = Lower(std::string_view(buffer_).substr(0, head_end + 2));
    if (head.rfind("http/1.1 ", 0) != 0) return false;
    answer.status = std::atoi(head.c_str() + 9);
    answer.close = head.find("\r\nconnection: close\r\n") != std::string::npos;
    const size_t length_at = head.find("\r\ncontent-length:");
    const size_t length = length_at == std::string::npos ? 0 : std::strtoul(head.c_str() + length_at + 17, nullptr, 10);
    const size_t body_start = head_end + 4;
    while (buffer_.size() < body_start + length) {
      if (!ReadMore()) return false;
    }
    answer.body.assign(buffer_, body_start, length);
    buffer_.erase(0, body_start + length);
    return true;
  }

  int port_;
  int socket_ = -1;
  std::string buffer_;  // bytes read and not yet taken by an answer
};

std::string RequestText(const std::string& body, const std::string& get_path) {
  if (!get_path.empty()) return "GET " + get_path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  return "POST /invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void RunClient(int port, const std::string& request, Clock::time_point end, ClientRun& out) {
  Connection connection(port);
  Answer answer;
  while (Clock::now() < end) {
    const auto start = Clock::now();
    const bool answered = connection.Exchange(request, answer);
    out.latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!answered || answer.status != 200 || answer.body.find("\"error\"") != std::string::npos) {
      ++out.errors;
    }
  }
}

double Percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * double(values.size())));
  std::nth_element(values.begin(), values.begin() + long(index), values.end());
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: serve-load PORT BODY_FILE CLIENTS SECONDS [GET_PATH]\n";
    return 2;
  }
  const int port = std::stoi(argv[1]);
  std::stringstream body;
  body << std::ifstream(argv[2]).rdbuf();
  const int clients = std::stoi(argv[3]);
  const int seconds = std::stoi(argv[4]);
  const std::string request = RequestText(body.str(), argc > 5 ? argv[5] : "");

  std::vector<ClientRun> runs(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  for (ClientRun& run : runs) {
    threads.emplace_back(RunClient, port, std::cref(request), end, std::ref(run));
  }
  for (std::thread& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> all;
  long errors = 0;
  for (const ClientRun& run : runs) {
    all.insert(all.end(), run.latencies_ms.begin(), run.latencies_ms.end());
    errors += run.errors;
  }
  if (const char* file = std::getenv("SERVE_LOAD_LATENCIES")) {
    std::ofstream out(file, std::ios::app);
    for (double latency : all) out << latency << '\n';
  }
  const size_t requests = all.size();
  const double p50 = Percentile(all, 0.50);
  const double p99 = Percentile(all, 0.99);
  std::printf(R"({"clients":%d,"requests":%zu,"errors":%ld,"rps":%.1f,"p50_ms":%.3f,"p99_ms":%.3f})" "\n",
              clients, requests, errors, double(requests) / elapsed, p50, p99);
  return 0;
}
