#include "host/serve_command.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "frame/env.h"

namespace sorrel::host {

std::string ReadTokenFile(const std::string& file) {
  std::ifstream in(file);
  std::string token;
  if (!in || !std::getline(in, token)) throw std::runtime_error("cannot read the token file " + file);
  const size_t first = token.find_first_not_of(" \t\r");
  const size_t last = token.find_last_not_of(" \t\r");
  if (first == std::string::npos) throw std::runtime_error("the token file " + file + " holds no token");
  return token.substr(first, last - first + 1);
}

namespace {

// Each open connection is a descriptor: the soft limit (often 1024) is raised to the hard
// one so that --max-connections, not the descriptor limit, decides.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int ServeCommand(const ServeOptions& options, const std::string& access_log_file) {
  RaiseDescriptorLimit();
  // A client that goes away mid-answer is a failed write on its connection, not the end.
  signal(SIGPIPE, SIG_IGN);
  // Blocked here, before any thread starts, so that every thread inherits the mask and
  // only the waiting thread below receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::ofstream log_file;
  if (!access_log_file.empty()) {
    log_file.open(access_log_file, std::ios::app);
    if (!log_file) throw std::runtime_error("cannot open the access log " + access_log_file);
  }
  InvokeServer server(options, Env::Default(), access_log_file.empty() ? std::cout : log_file);
  const int port = server.Bind();
  std::cout << "sorrel-host: serving on http://" << options.host << ":" << port << "/" << std::endl;

  std::thread([&server, stop_signals] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    server.Stop();
  }).detach();
  if (!server.Run()) {
    // A request still runs past its time limit and the grace after it: the process ends
    // without waiting for it (its statements were interrupted; its answer is lost).
    std::cout << "sorrel-host: stopped, a request still running was abandoned" << std::endl;
    log_file.flush();
    _exit(0);
  }
  std::cout << "sorrel-host: stopped" << std::endl;
  return 0;
}

}  // namespace sorrel::host
