/*
 * Catches Ctrl-C and Ctrl-Break while the object lives and records them as a request instead of
 * letting them end the process. The handler, Requested and Hold all work on the one interrupt
 * state.
 */
#include "cli/InterruptDeferral.h"

#include <windows.h>

#include <utility>

namespace palvek::cli {

namespace {

// Runs on a thread the console creates for the event.
BOOL WINAPI OnRequest(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (const std::string* text = interrupt::Record()) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text->data(), static_cast<DWORD>(text->size()),
              &written, nullptr);
  }
  // TRUE marks the event handled, so the default handler, which would end the process, does not
  // run.
  return TRUE;
}

}  // namespace

InterruptDeferral::InterruptDeferral(std::string holdNotice, std::string stopNotice,
                                     std::string writeNotice)
    : holdNotice_(std::move(holdNotice) + "\r\n"),
      stopNotice_(stopNotice.empty() ? std::string() : std::move(stopNotice) + "\r\n"),
      writeNotice_(writeNotice.empty() ? std::string() : std::move(writeNotice) + "\r\n") {
  // Begin comes first because the handler can run on another thread as soon as it is registered.
  interrupt::Begin(holdNotice_, stopNotice_);
  SetConsoleCtrlHandler(OnRequest, TRUE);
}

InterruptDeferral::~InterruptDeferral() {
  SetConsoleCtrlHandler(OnRequest, FALSE);
  interrupt::End();
}

bool InterruptDeferral::Requested() const {
  return interrupt::Requested();
}

bool InterruptDeferral::Hold() {
  return interrupt::Hold();
}

}  // namespace palvek::cli
