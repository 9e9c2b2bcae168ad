#include "cli/InterruptDeferral.h"

#include <windows.h>

#include <atomic>
#include <utility>

namespace palvek::cli {

namespace {

std::atomic<bool> requested{false};
std::atomic<const std::string*> notice{nullptr};

// Runs on a thread the console creates for the event.
BOOL WINAPI Hold(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (!requested.exchange(true)) {
    if (const std::string* text = notice.load()) {
      DWORD written = 0;
      WriteFile(GetStdHandle(STD_ERROR_HANDLE), text->data(), static_cast<DWORD>(text->size()),
                &written, nullptr);
    }
  }
  return TRUE;
}

}  // namespace

InterruptDeferral::InterruptDeferral(std::string text) : notice_(std::move(text) + "\r\n") {
  requested = false;
  notice = &notice_;
  SetConsoleCtrlHandler(Hold, TRUE);
}

InterruptDeferral::~InterruptDeferral() {
  SetConsoleCtrlHandler(Hold, FALSE);
  notice = nullptr;
}

bool InterruptDeferral::Requested() const {
  return requested.load();
}

}  // namespace palvek::cli
