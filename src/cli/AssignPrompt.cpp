/*
 * Splits one waiting period into short turns, so a q or a held stop request ends it early while
 * the request stays in view.
 */
#include "cli/AssignPrompt.h"

#include <algorithm>

namespace palvek::cli {

std::string AssignPrompt::Request(AssignAsk ask, int id) const {
  switch (ask) {
    case AssignAsk::Connect:
      return msgs_.AssignConnect(id);
    case AssignAsk::Disconnect:
      return msgs_.AssignDisconnect(id);
    case AssignAsk::Reconnect:
      return msgs_.AssignReconnect(id);
    case AssignAsk::AlreadyDone:
      return msgs_.AssignAlreadyDone(id);
    case AssignAsk::StillThere:
      return msgs_.AssignStillThere(id);
  }
  return {};
}

bool AssignPrompt::Wait(AssignAsk ask, int id, int ms) {
  static constexpr char kSpinner[] = {'|', '/', '-', '\\'};
  const std::string request = Request(ask, id);
  if (!console_.Terminal() && request != shown_) {
    console_.Line(request);
    shown_ = request;
  }
  // The last turn is cut to what is left: 250 ms is waited as 100, 100 and 50. A zero or negative
  // ms looks at nothing and returns false.
  for (int left = ms; left > 0; left -= kTurnMs) {
    if (console_.Terminal()) {
      console_.Status(std::string(1, kSpinner[turn_++ % sizeof kSpinner]) + " " + request);
    }
    if (keys_.WaitForQuit(std::min(left, kTurnMs)) || deferral_.Requested()) return true;
  }
  return false;
}

}  // namespace palvek::cli
