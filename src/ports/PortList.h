// The rule that turns the system's port names into the items of a port list: "OFF" first, then
// the names in a stable order, and the item to select so that the user's choice survives a
// rebuild. Pure: no I/O, so the GUI and the command-line tool list ports identically.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ports/SerialPorts.h"

namespace palvek {

// One item of a port list as the GUI and palvekctl show it.
struct PortItem {
  std::string name;         // what the item opens, kept as its data; "OFF" for the first item
  std::string description;  // maker, product, serial number; "" when none
  bool pinned = false;      // listed whatever the system lists (the demo board's port)
};

struct PortItems {
  std::vector<PortItem> items;  // items[0] is "OFF"
  int selected = 0;             // index into items
};

// The port list: "OFF", the pinned ports in their order, then the system's ports (system: in
// enumeration order) sorted by ComPortCompare, each with its own description (ports of one name
// keep theirs in enumeration order). Ports with an empty name are left out; duplicates are kept.
// remembered: the name of the item that was selected before the rebuild ("" if none), looked
// up ignoring letter case, the system's ports before the pinned ones; "OFF" is selected when it
// is not found.
PortItems BuildPortItems(const std::vector<SerialPort>& system,
                         const std::vector<SerialPort>& pinned, const std::string& remembered);

// Compares list[first] with list[second]: negative, 0 or positive like a three-way comparison.
// - Two COM<number> names ("COM" in any case, then only decimal digits that fit a port number):
//   by number, so COM2 < COM10 and COM3 == COM03 (equal numbers keep their listed order).
// - A COM<number> name sorts before any other name.
// - Other names (paths, "COMX", ...): natural order: runs of digits compare by value, all other
//   text byte by byte, so /dev/ttyS2 < /dev/ttyS10 < /dev/ttyUSB0; names that differ only in
//   leading zeros fall back to plain text order.
// Any name is accepted; no name can make the comparison fail.
int ComPortCompare(const std::vector<std::string>& list, int first, int second);

// The port number of a COM<n> name ("COM" in any case, then decimal digits only, at most
// INT32_MAX); nullopt for any other name.
std::optional<std::int32_t> ComPortNumber(const std::string& name);

}  // namespace palvek
