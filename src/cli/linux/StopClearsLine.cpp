#include "cli/StopClearsLine.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace palvek::cli {

namespace {

void OnStop(int signal) {
  // Carriage return, then erase to the end of the line: only async-signal-safe calls here.
  static constexpr char kClear[] = "\r\x1b[K";
  const ssize_t ignored = ::write(STDERR_FILENO, kClear, sizeof kClear - 1);
  static_cast<void>(ignored);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void ClearLineOnStop() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    // A request the caller chose to ignore stays ignored.
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace palvek::cli
