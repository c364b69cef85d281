// serve-load: a bounded load client for `sorrel-host serve`.
//
//   serve-load PORT BODY_FILE CLIENTS SECONDS [PATH]
//
// CLIENTS threads each keep one connection to 127.0.0.1:PORT and send the body (POST to
// /invoke, or GET PATH when PATH is given) again and again for SECONDS, each waiting for its
// answer, so every request sent is counted exactly once. An answer counts as an error unless
// it is 200 and holds no "error". Prints one JSON line: requests, errors, requests per
// second, p50 and p99 latency in ms.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct ClientRun {
  std::vector<double> latencies_ms;
  long errors = 0;
};

void RunClient(int port, const std::string& body, const std::string& get_path, Clock::time_point end,
               ClientRun& out) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(std::chrono::seconds(60));
  while (Clock::now() < end) {
    const auto start = Clock::now();
    const httplib::Result result =
        get_path.empty() ? client.Post("/invoke", body, "application/json") : client.Get(get_path);
    out.latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!result || result->status != 200 || result->body.find("\"error\"") != std::string::npos) {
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
  const std::string get_path = argc > 5 ? argv[5] : "";

  std::vector<ClientRun> runs(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  for (ClientRun& run : runs) {
    threads.emplace_back(RunClient, port, body.str(), get_path, end, std::ref(run));
  }
  for (std::thread& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> all;
  long errors = 0;
  for (const ClientRun& run : runs) {
    all.insert(all.end(), run.latencies_ms.begin(), run.latencies_ms.end());
    errors += run.errors;
  }
  const size_t requests = all.size();
  const double p50 = Percentile(all, 0.50);
  const double p99 = Percentile(all, 0.99);
  std::printf(R"({"clients":%d,"requests":%zu,"errors":%ld,"rps":%.1f,"p50_ms":%.3f,"p99_ms":%.3f})" "\n",
              clients, requests, errors, double(requests) / elapsed, p50, p99);
  return 0;
}
