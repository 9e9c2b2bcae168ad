// palvek-sim: serves the simulated board and servo on a pseudo-terminal until SIGINT/SIGTERM.
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>

#include "sim/SimCommandLine.h"
#include "sim/SimHost.h"

int main(int argc, char** argv) {
  using namespace palvek::sim;
  std::string error;
  const auto line = ParseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!line) {
    std::cerr << "palvek-sim: " << error << "\n" << kSimUsage;
    return 2;
  }
  if (line->help) {
    std::cout << kSimUsage;
    return 0;
  }

  // Block the stop signals before the server thread exists, so that only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  SimOptions options = line->options;
  std::mutex printing;  // the server thread prints; main prints only before it starts
  if (line->verbose) {
    options.onFrame = [&printing](const LogEntry& entry) {
      std::lock_guard lock(printing);
      std::cout << FormatLogEntry(entry) << std::endl;
    };
  }
  try {
    SimHost host(options);
    {
      std::lock_guard lock(printing);
      std::cout << host.SlavePath() << std::endl;
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
  } catch (const std::exception& e) {
    std::cerr << "palvek-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
