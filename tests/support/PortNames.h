// The port list as names alone, for tests of its order and selection that have no descriptions.
#pragma once

#include <string>
#include <vector>

#include "ports/PortList.h"

namespace palvek::test {

struct ListedNames {
  std::vector<std::string> items;  // "OFF" first
  int selected = 0;
};

inline ListedNames ListNames(const std::vector<std::string>& names, const std::string& remembered) {
  std::vector<SerialPort> ports;
  for (const std::string& name : names) ports.push_back({name, ""});
  const PortItems listed = BuildPortItems(ports, {}, remembered);
  ListedNames out;
  out.selected = listed.selected;
  for (const PortItem& item : listed.items) out.items.push_back(item.name);
  return out;
}

}  // namespace palvek::test
