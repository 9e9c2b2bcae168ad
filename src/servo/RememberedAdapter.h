// The one rule both front ends follow with the port memory: on opening a port, what was last
// seen through its adapter is what the link and the servo search try first; after each
// operation, what they learned is kept for the next run.
//
// Threads: UI thread only, like the operations it serves; it owns no state of its own beyond
// the memory's file name, the adapter's key and the port's name.
#pragma once

#include <string>

#include "ports/PortMemory.h"
#include "ports/SerialPorts.h"
#include "servo/ServoOperations.h"

namespace palvek {

class RememberedAdapter {
 public:
  // name: the port's name as opened (AdapterName), kept beside what is learned; "" keeps none.
  RememberedAdapter(PortMemory memory, std::string key, std::string name = {});
  // The adapter behind target, in the user's memory.
  static RememberedAdapter ForPort(const PortTarget& target);

  const std::string& Key() const { return key_; }

  // The servo's ID last found or given through this adapter; -1 when none is remembered.
  int Id() const;
  // Call once the port is open: the hints hold for this opening only.
  void Recall(ServoOperations& ops) const;
  // Keeps the board's rate, the servo's speed and, when the operation succeeded with one, the
  // ID it found or gave.
  void Keep(ServoOperations& ops, const OperationResult& result);

 private:
  PortMemory memory_;
  std::string key_;
  std::string name_;
};

}  // namespace palvek
