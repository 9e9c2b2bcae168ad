/*
 * While an InterruptDeferral lives, stop signals are recorded and answered with a notice instead
 * of taking their former action. The constructor prepares the texts, begins the interrupt record,
 * then installs OnRequest; the destructor undoes this in reverse. Requested and Hold ask that same
 * record.
 */
#include "cli/InterruptDeferral.h"

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <iterator>
#include <utility>

namespace palvek::cli {

namespace {

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};

// One set for the whole process, so deferrals must not overlap: a second would save OnRequest over
// the caller's actions.
struct sigaction previous[std::size(kHeldSignals)];

// Runs in signal context, hence a bare write() of text built beforehand rather than stdio.
void OnRequest(int) {
  if (const std::string* text = interrupt::Record()) {
    const ssize_t ignored = ::write(STDERR_FILENO, text->data(), text->size());
    static_cast<void>(ignored);
  }
}

}  // namespace

InterruptDeferral::InterruptDeferral(std::string holdNotice, std::string stopNotice,
                                     std::string writeNotice)
    : holdNotice_(std::move(holdNotice) + "\n"),
      stopNotice_(stopNotice.empty() ? std::string() : std::move(stopNotice) + "\n"),
      writeNotice_(writeNotice.empty() ? std::string() : std::move(writeNotice) + "\n") {
  // Must precede the handlers: a signal can arrive right after the first sigaction.
  interrupt::Begin(holdNotice_, stopNotice_);
  struct sigaction action {};
  action.sa_handler = OnRequest;
  sigemptyset(&action.sa_mask);
  // Restart interrupted calls: the serial layer's waits would otherwise see EINTR mid-write.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kHeldSignals); ++i)
    sigaction(kHeldSignals[i], &action, &previous[i]);
}

InterruptDeferral::~InterruptDeferral() {
  for (std::size_t i = 0; i < std::size(kHeldSignals); ++i)
    sigaction(kHeldSignals[i], &previous[i], nullptr);
  interrupt::End();
}

bool InterruptDeferral::Requested() const {
  return interrupt::Requested();
}

bool InterruptDeferral::Hold() {
  return interrupt::Hold();
}

}  // namespace palvek::cli
