/*
 * Passes remembered hints to the board link and servo search, and stores what they know after an
 * operation, under the adapter's key. With the memory disabled, nothing is recalled or kept and
 * the ID reads as -1.
 */
#include "servo/RememberedAdapter.h"

#include <utility>

#include "ports/AdapterKey.h"

namespace palvek {

RememberedAdapter::RememberedAdapter(PortMemory memory, std::string key, std::string name)
    : memory_(std::move(memory)), key_(std::move(key)), name_(std::move(name)) {}

RememberedAdapter RememberedAdapter::ForPort(const PortTarget& target) {
  PortMemory memory = PortMemory::ForUser();
  // The key costs a look through sysfs: not taken when nothing is to be remembered.
  std::string key = memory.Enabled() ? AdapterKey(target) : std::string();
  return RememberedAdapter(std::move(memory), std::move(key), AdapterName(target));
}

int RememberedAdapter::Id() const {
  return memory_.Enabled() ? memory_.Recall(key_).id : -1;
}

void RememberedAdapter::Recall(ServoOperations& ops) const {
  if (!memory_.Enabled()) return;
  const PortHint hint = memory_.Recall(key_);
  if (hint.boardRate > 0) ops.Board().ExpectRate(hint.boardRate);
  // Speed index 0 is a usable hint, so only negative values are skipped.
  if (hint.speedIndex >= 0) ops.ExpectSpeed(hint.speedIndex);
}

void RememberedAdapter::Keep(ServoOperations& ops, const OperationResult& result) {
  if (!memory_.Enabled()) return;
  // A failed operation hands over -1 as its ID, but still the known rate and speed.
  memory_.Keep(key_,
               PortHint{ops.Board().KnownRate(), ops.KnownSpeed(), result.ok() ? result.id : -1},
               name_);
}

}  // namespace palvek
