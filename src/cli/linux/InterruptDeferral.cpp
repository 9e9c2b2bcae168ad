#include "cli/InterruptDeferral.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <iterator>
#include <utility>

namespace palvek::cli {

namespace {

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free, so safe to touch from the handler.
std::atomic<bool> requested{false};
std::atomic<const std::string*> notice{nullptr};
struct sigaction previous[std::size(kHeldSignals)];

void Hold(int) {
  if (requested.exchange(true)) return;
  if (const std::string* text = notice.load()) {
    const ssize_t ignored = ::write(STDERR_FILENO, text->data(), text->size());
    static_cast<void>(ignored);
  }
}

}  // namespace

InterruptDeferral::InterruptDeferral(std::string text) : notice_(std::move(text) + "\n") {
  requested = false;
  notice = &notice_;
  struct sigaction action {};
  action.sa_handler = Hold;
  sigemptyset(&action.sa_mask);
  // Restart interrupted calls: the serial layer's waits would otherwise see EINTR mid-write.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kHeldSignals); ++i)
    sigaction(kHeldSignals[i], &action, &previous[i]);
}

InterruptDeferral::~InterruptDeferral() {
  for (std::size_t i = 0; i < std::size(kHeldSignals); ++i)
    sigaction(kHeldSignals[i], &previous[i], nullptr);
  notice = nullptr;
}

bool InterruptDeferral::Requested() const {
  return requested.load();
}

}  // namespace palvek::cli
