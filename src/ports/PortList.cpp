/*
 * Builds the port list in three blocks, "OFF", pinned ports and sorted system ports, and finds the
 * item to select again. ComPortCompare supplies the order: it compares COM numbers when both names
 * have one and otherwise falls to CompareNatural. The sort moves positions, not ports, so names,
 * ports and descriptions stay matched by index.
 */
#include "ports/PortList.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

namespace palvek {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Folds ASCII letters only, so the result does not depend on the locale.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

int Sign(long long v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Compares two runs of decimal digits by value, whatever their length.
int CompareDigitRuns(std::string_view a, std::string_view b) {
  auto strip = [](std::string_view s) {
    // Stops before the last digit, so "000" becomes "0" and not an empty run.
    std::size_t i = 0;
    while (i + 1 < s.size() && s[i] == '0') ++i;
    return s.substr(i);
  };
  a = strip(a);
  b = strip(b);
  // Without leading zeros the longer run is the larger number: "010" against "9" compares "10"
  // with "9" and gives 1. Nothing is converted to an integer, so no run can overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return Sign(a.compare(b));
}

// Walks both names together, taking a whole digit run at a time where both have one. For ttyS2 and
// ttyS10 the letters match, then 2 against 10 gives -1.
int CompareNatural(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      if (int c = CompareDigitRuns(a.substr(i, ei - i), b.substr(j, ej - j)); c != 0) return c;
      i = ei;
      j = ej;
    } else {
      // Unsigned, so bytes above 127 sort after ASCII whether or not char is signed.
      auto ca = static_cast<unsigned char>(a[i]);
      auto cb = static_cast<unsigned char>(b[j]);
      if (ca != cb) return ca < cb ? -1 : 1;
      ++i;
      ++j;
    }
  }
  // One name is used up: the shorter sorts first, as ttyS before ttyS1.
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // Equal in value (e.g. ttyS01 and ttyS1): plain text keeps the order total.
  return Sign(a.compare(b));
}

}  // namespace

std::optional<std::int32_t> ComPortNumber(const std::string& name) {
  // Four characters are the least that leave a digit after "com".
  if (name.size() < 4 || !EqualIgnoringCase(std::string_view(name).substr(0, 3), "com")) {
    return std::nullopt;
  }
  long long value = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!IsDigit(name[i])) return std::nullopt;
    value = value * 10 + (name[i] - '0');
    // Checked after each digit, so value cannot overflow however long the name: 2147483647 passes,
    // 2147483648 does not.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// Both indexes must lie within list; at() throws otherwise.
int ComPortCompare(const std::vector<std::string>& list, int first, int second) {
  const std::string& a = list.at(static_cast<std::size_t>(first));
  const std::string& b = list.at(static_cast<std::size_t>(second));
  auto na = ComPortNumber(a);
  auto nb = ComPortNumber(b);
  if (na && nb) return Sign(static_cast<long long>(*na) - *nb);
  if (na || nb) return na ? -1 : 1;
  return CompareNatural(a, b);
}

PortItems BuildPortItems(const std::vector<SerialPort>& system,
                         const std::vector<SerialPort>& pinned, const std::string& remembered) {
  // Points into system, and ports[i] always goes with names[i], because an empty name is skipped
  // in both.
  std::vector<const SerialPort*> ports;
  std::vector<std::string> names;
  ports.reserve(system.size());
  names.reserve(system.size());
  for (const SerialPort& port : system) {
    if (port.name.empty()) continue;
    ports.push_back(&port);
    names.push_back(port.name);
  }
  // Sort positions rather than strings so ComPortCompare sees the list it is defined on; stable
  // so that equal port numbers keep the system's order.
  std::vector<int> order(ports.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return ComPortCompare(names, x, y) < 0; });

  PortItems listing;
  listing.items.reserve(1 + pinned.size() + ports.size());
  listing.items.push_back({"OFF", "", false});
  for (const SerialPort& port : pinned) listing.items.push_back({port.name, port.description, true});
  // Items from here on are the system's; those from 1 up to here are pinned.
  const std::size_t firstSystem = listing.items.size();
  for (int i : order) {
    const SerialPort& port = *ports[static_cast<std::size_t>(i)];
    listing.items.push_back({port.name, port.description, false});
  }

  if (remembered.empty()) return listing;
  const auto find = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (EqualIgnoringCase(listing.items[i].name, remembered)) return static_cast<int>(i);
    }
    return -1;
  };
  // "OFF" first, then the system's ports, then the pinned ones.
  int found = find(0, 1);
  if (found < 0) found = find(firstSystem, listing.items.size());
  if (found < 0) found = find(1, firstSystem);
  // Not found is -1, which becomes 0, the "OFF" item.
  listing.selected = std::max(found, 0);
  return listing;
}

}  // namespace palvek
