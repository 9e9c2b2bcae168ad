#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ports/SerialPorts.h"
#include "tests/support/TempFolder.h"

namespace palvek {
namespace {

// A port named twice, by another COM<n> spelling or through a link, is one port; names that
// open nothing match nothing, not even themselves.
TEST(SamePortTest, NamesMatchByWhatTheyOpen) {
  namespace fs = std::filesystem;
  const fs::path dir = test::TempFolder("same-port");
  const std::string device = (dir / "ttyUSB0").string();
  const std::string other = (dir / "ttyUSB1").string();
  const std::string link = (dir / "usb-Maker_Cable-if00-port0").string();
  std::ofstream(device) << "";
  std::ofstream(other) << "";
  fs::create_symlink(device, link);
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"COM3", "COM03", true}, {"COM3", "COM4", false}, {"COM3", device, false},
      {device, device, true},  {link, device, true},    {link, other, false},
      {"OFF", "OFF", false},   {"COMX", "COMX", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SamePort(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SamePort(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace palvek
