#include "cli/AssignRules.h"

#include <algorithm>

namespace palvek::cli {

AssignDecision DecideAssign(const AssignHistory& history, const BusServo& found,
                            std::optional<bool> addressed) {
  // Put back, or never taken away: a new servo with the very same ID and speed cannot be told
  // from it, and renumbering one the run did would undo its work.
  if (std::find(history.done.begin(), history.done.end(), found) != history.done.end())
    return {AssignStep::AlreadyDone, found};
  // Another answer without a quiet bus in between: a quick swap, or a new servo beside the old
  // one whose answer hides under the new one's. Only an address tells these apart.
  if (history.maybeThere) {
    if (!addressed) return {AssignStep::AddressFirst, *history.maybeThere};
    if (*addressed) return {AssignStep::StillThere, *history.maybeThere};
  }
  return {AssignStep::Write, found};
}

}  // namespace palvek::cli
