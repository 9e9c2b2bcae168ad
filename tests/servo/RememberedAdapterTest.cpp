#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ports/linux/AdapterKeys.h"
#include "servo/RememberedAdapter.h"
#include "servo/ServoOperations.h"
#include "tests/support/ServoRig.h"
#include "tests/support/TempFolder.h"

namespace palvek {
namespace {

namespace fs = std::filesystem;

// A new run against a board just powered up at 115,200 and a servo at 115.2k, with what an
// earlier run kept: the right hint, a stale one, or none.
TEST(RememberedAdapter, AHintOrdersTheTriesAndAStaleOneCostsOneMiss) {
  struct Case {
    const char* what;
    PortHint kept;
    int boardRate;
    int servoSpeed;
    int probes;  // board probes until the first at the board's rate
    int sends;   // servo-port sends until the servo answered
  };
  const Case cases[] = {
      {"nothing kept", {}, 115200, 0, 1, 1},
      {"right", {1250000, 2, 7}, 1250000, 2, 1, 1},
      {"stale", {1250000, 2, 7}, 115200, 0, 2, 2},
      {"a rate no board uses", {57600, 9, 7}, 115200, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = test::TempFolder("remembered");
    test::ServoRig rig(test::ServoRig::Servo(c.boardRate, 7, c.servoSpeed));
    PortMemory(dir.string()).Keep("adapter", c.kept);

    RememberedAdapter remembered(PortMemory(dir.string()), "adapter");
    remembered.Recall(rig.ops);
    const OperationResult r = rig.ops.RunRead();
    ASSERT_TRUE(r.ok());
    remembered.Keep(rig.ops, r);

    // Probes are the memory reads before the first memory write, the start-up configuration.
    // Counted up to the first one at the board's rate, not to the one answered: on a loaded
    // machine the quick round may miss a board that the full round, in the same order, finds.
    const test::BoardFrames frames = rig.Frames();
    int probes = 0;
    for (const test::SentFrame& s : frames.Sent()) {
      if (s.request.IsMemWrite()) break;
      if (s.request.IsMemRead()) {
        ++probes;
        if (s.lineRate == c.boardRate) break;
      }
    }
    EXPECT_EQ(probes, c.probes);
    EXPECT_EQ(frames.Count(board::kServoSendCommand), c.sends);
    EXPECT_EQ(PortMemory(dir.string()).Recall("adapter"),
              (PortHint{board::kWorkRate, c.servoSpeed, 7}))
        << "what this run learned is kept";
    fs::remove_all(dir);
  }
}

// An adapter keeps its name whichever of its names it is opened by.
TEST(AdapterKey, ByIdThenUsbSerialThenThePath) {
  const fs::path root = test::TempFolder("adapter-key");
  const fs::path sys = root / "sys";
  const fs::path dev = root / "dev";
  const fs::path byId = dev / "serial" / "by-id";
  fs::create_directories(byId);
  // ttyUSB0: a USB adapter with a serial number and a by-id link; ttyUSB1: the same without
  // the link; ttyACM0: USB without a serial number; ttyS0: no USB at all.
  const fs::path usb = sys / "devices" / "usb1" / "1-1";
  fs::create_directories(usb / "1-1:1.0" / "ttyUSB0");
  fs::create_directories(usb / "1-1:1.0" / "ttyUSB1");
  std::ofstream(usb / "idVendor") << "0403\n";
  std::ofstream(usb / "idProduct") << "6015\n";
  std::ofstream(usb / "serial") << "DK0AB1\n";
  const fs::path plain = sys / "devices" / "usb2" / "2-1";
  fs::create_directories(plain / "2-1:1.0");
  std::ofstream(plain / "idVendor") << "1a86\n";
  std::ofstream(plain / "idProduct") << "7523\n";
  fs::create_directories(sys / "devices" / "platform" / "serial8250");
  const std::pair<const char*, fs::path> ttys[] = {
      {"ttyUSB0", usb / "1-1:1.0" / "ttyUSB0"},
      {"ttyUSB1", usb / "1-1:1.0" / "ttyUSB1"},
      {"ttyACM0", plain / "2-1:1.0"},
      {"ttyS0", sys / "devices" / "platform" / "serial8250"}};
  for (const auto& [name, device] : ttys) {
    fs::create_directories(sys / "class" / "tty" / name);
    fs::create_directory_symlink(device, sys / "class" / "tty" / name / "device");
    std::ofstream(dev / name) << "";
  }
  fs::create_symlink(dev / "ttyUSB0", byId / "usb-Maker_Cable_DK0AB1-if00-port0");
  fs::create_symlink(dev / "ttyUSB0", dev / "robot");  // a name of the user's own

  const auto key = [&](const fs::path& path) {
    return AdapterKeyUnder(sys.string(), byId.string(), path.string());
  };
  EXPECT_EQ(key(dev / "ttyUSB0"), "by-id:usb-Maker_Cable_DK0AB1-if00-port0");
  EXPECT_EQ(key(dev / "robot"), key(dev / "ttyUSB0"));
  EXPECT_EQ(key(byId / "usb-Maker_Cable_DK0AB1-if00-port0"), key(dev / "ttyUSB0"));
  EXPECT_EQ(key(dev / "ttyUSB1"), "usb:0403:6015:DK0AB1");
  EXPECT_EQ(key(dev / "ttyACM0"), fs::canonical(dev / "ttyACM0").string());
  EXPECT_EQ(key(dev / "ttyS0"), fs::canonical(dev / "ttyS0").string());
  EXPECT_EQ(key(dev / "gone"), (dev / "gone").string()) << "an absent port keeps its own name";

  // The lasting name palvekctl ports shows beside the device.
  EXPECT_EQ(ByIdLinkUnder(byId.string(), (dev / "robot").string()),
            (byId / "usb-Maker_Cable_DK0AB1-if00-port0").string());
  EXPECT_EQ(ByIdLinkUnder(byId.string(), (dev / "ttyUSB1").string()), "");

  // Once unplugged, a by-id link is gone with its adapter, and still names the key it gave.
  const auto keys = [&](const fs::path& path) {
    return AdapterKeysNamedByUnder(sys.string(), byId.string(), path.string());
  };
  EXPECT_EQ(keys(dev / "ttyUSB0"), std::vector<std::string>{key(dev / "ttyUSB0")});
  fs::remove(byId / "usb-Maker_Cable_DK0AB1-if00-port0");
  EXPECT_EQ(keys(byId / "usb-Maker_Cable_DK0AB1-if00-port0"),
            (std::vector<std::string>{(byId / "usb-Maker_Cable_DK0AB1-if00-port0").string(),
                                      "by-id:usb-Maker_Cable_DK0AB1-if00-port0"}));
  fs::remove_all(root);
}

}  // namespace
}  // namespace palvek
