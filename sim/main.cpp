// palvek-sim: serves the simulated board and servo on a pseudo-terminal until SIGINT/SIGTERM,
// taking commands on standard input meanwhile (a new servo, or none).
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>

#include "sim/SimCommandLine.h"
#include "sim/SimHost.h"

namespace {

using namespace palvek::sim;

// Standard input may be read now: it is no terminal, or a terminal whose foreground job is ours.
// (Run in the background, palvek-sim leaves the terminal to the shell until brought forward.)
bool InputIsOurs() {
  return ::isatty(STDIN_FILENO) == 0 || ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

void RunLine(SimHost& host, const std::string& line, std::mutex& printing) {
  std::string error;
  const auto command = ParseSimCommand(line, error);
  std::lock_guard lock(printing);
  if (!command) {
    std::cerr << "palvek-sim: " << error << (error.back() == '\n' ? "" : "\n") << std::flush;
  } else if (command->kind != SimCommand::Kind::Nothing) {
    std::cout << RunSimCommand(host, *command) << std::endl;
  }
}

// Serves until a stop signal arrives on stopFd, running each line of standard input as a
// command. The end of standard input ends only the commands, not the simulator.
void Serve(SimHost& host, int stopFd, std::mutex& printing) {
  bool inputOpen = true;
  std::string pending;
  for (;;) {
    const bool reading = inputOpen && InputIsOurs();
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // In the background, look again now and then whether the job has been brought forward.
    const int timeout = inputOpen && !reading ? 500 : -1;
    if (::poll(fds, reading ? 2 : 1, timeout) < 0) continue;  // EINTR
    if ((fds[0].revents & POLLIN) != 0) return;
    if (!reading || fds[1].revents == 0) continue;
    char bytes[256];
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got <= 0) {
      // The end of input, or a terminal that hung up. A read that failed because the job went
      // to the background meanwhile is tried again once it is brought forward.
      inputOpen =
          got < 0 && (errno == EINTR || errno == EAGAIN || (errno == EIO && !InputIsOurs()));
      if (!inputOpen && !pending.empty()) {
        RunLine(host, pending, printing);  // a last line without its line break
        pending.clear();
      }
      continue;
    }
    pending.append(bytes, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      RunLine(host, pending.substr(0, end), printing);
      pending.erase(0, end + 1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = ParseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!line) {
    std::cerr << "palvek-sim: " << error << "\n" << kSimUsage;
    return 2;
  }
  if (line->help) {
    std::cout << kSimUsage << kSimCommandHelp;
    return 0;
  }

  // Block the stop signals before the server thread exists, so that only the signalfd sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  const int stopFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (stopFd < 0) {
    std::perror("palvek-sim: signalfd");
    return 1;
  }
  // A read of the terminal from the background fails instead of stopping the simulator.
  std::signal(SIGTTIN, SIG_IGN);

  SimOptions options = line->options;
  std::mutex printing;  // the server thread prints frames; main prints the path and answers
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
      if (options.varyUndocumentedSeed)
        std::cerr << "palvek-sim: undocumented reply bytes vary, seed "
                  << *options.varyUndocumentedSeed
                  << " (the same replies again: --vary-undocumented="
                  << *options.varyUndocumentedSeed << ")"
                  << (options.acknowledgeEverySend
                          ? "; every send to the servo is acknowledged, answered or not"
                          : "")
                  << std::endl;
    }
    Serve(host, stopFd, printing);
  } catch (const std::exception& e) {
    std::cerr << "palvek-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
