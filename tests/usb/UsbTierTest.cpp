// palvekctl on a real kernel driver: an emulated FTDI adapter under QEMU, driven by Debian's own
// ftdi_sio, with the simulated board as the adapter's far end. What a pseudo-terminal cannot
// show is shown here: rates through a driver, an adapter pulled out in the middle of a write,
// udev's names and rules, the device's group, the driver's latency timer.
//
// One machine boots for the whole run; each test attaches a simulated board of its own. Every
// outcome is checked against the simulator's own record of the servo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>

#include "KvmProbe.h"
#include "QemuMachine.h"
#include "board/BoardLink.h"
#include "servo/ServoCommands.h"
#include "servo/SpeedTable.h"
#include "sim/SimHost.h"
#include "tests/support/BoardFrames.h"

namespace palvek::usbtier {
namespace {

using namespace std::chrono_literals;
using test::BoardFrames;
using test::BoardRequest;

// QEMU hands the driver's rate on to its end of the line rounded down to a standard one:
// 625,000 arrives as 576,000 and 1,250,000 as 1,152,000, 7.8% under. The board is told to
// take that, as a real UART takes a few percent.
constexpr double kQemuRateTolerance = 10;
constexpr std::uint32_t kConformanceSeed = 3105;
constexpr const char* kPort = "/dev/ttyUSB0";

QemuMachine* machine = nullptr;

class Machine : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* kernel = std::getenv("PALVEK_USB_KERNEL");
    const char* initramfs = std::getenv("PALVEK_USB_INITRAMFS");
    const char* work = std::getenv("PALVEK_USB_WORKDIR");
    if (kernel == nullptr || initramfs == nullptr || work == nullptr) {
      reason_ = "PALVEK_USB_KERNEL, PALVEK_USB_INITRAMFS and PALVEK_USB_WORKDIR are not set: "
                "run scripts/test-usb";
      return;
    }
    QemuMachine::Options options{kernel, initramfs, work, KvmUsable()};
    std::printf("usb tier: booting the guest (%s)\n",
                options.kvm ? "KVM" : "TCG: this machine offers no usable KVM");
    try {
      machine_ = std::make_unique<QemuMachine>(options);
    } catch (const std::exception& e) {
      if (!options.kvm) {
        reason_ = e.what();
        return;
      }
      // KVM that looked usable and ran nothing: QEMU's own emulation is slower, not worse.
      std::printf("usb tier: the guest did not come up under KVM (%s); booting it under TCG\n",
                  e.what());
      options.kvm = false;
      try {
        machine_ = std::make_unique<QemuMachine>(options);
      } catch (const std::exception& again) {
        reason_ = again.what();
        return;
      }
    }
    machine = machine_.get();
  }
  void TearDown() override {
    machine = nullptr;
    machine_.reset();
  }
  static const std::string& Reason() { return reason_; }

 private:
  std::unique_ptr<QemuMachine> machine_;
  static inline std::string reason_;
};

struct Moment {
  const char* name;
  std::function<bool(const BoardRequest&)> is;
};

Bytes RomWithSpeed(const std::array<std::uint8_t, sim::kRomSize>& rom, int speedIndex) {
  Bytes image(rom.begin(), rom.end());
  image[servo::kRomSpeedHigh] = static_cast<std::uint8_t>(RomSpeedCodes[speedIndex] / 16);
  image[servo::kRomSpeedLow] = static_cast<std::uint8_t>(RomSpeedCodes[speedIndex] % 16);
  return image;
}

Bytes Rom(const sim::ServoState& servo) { return Bytes(servo.rom.begin(), servo.rom.end()); }

std::string Describe(const GuestRun& run) {
  return "exit " + std::to_string(run.status) + "\n--- stdout\n" + run.out + "--- stderr\n" +
         run.err;
}

// The value of "key" in a one-line JSON object palvekctl printed, as its text ("" when absent).
std::string JsonValue(const std::string& json, const std::string& key) {
  const std::regex pattern("\"" + key + "\": (\"((?:[^\"\\\\]|\\\\.)*)\"|[^,}]+)");
  std::smatch match;
  if (!std::regex_search(json, match, pattern)) return "";
  return match[2].matched ? match[2].str() : match[1].str();
}

class UsbTier : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(machine, nullptr) << "the guest did not start: " << Machine::Reason();
  }
  void TearDown() override {
    {
      std::lock_guard lock(hookLock_);
      hook_ = nullptr;
    }
    if (machine != nullptr) machine->Plug();  // the next test finds the adapter in
    board_.reset();
  }

  // A new simulated board (and servo) as the adapter's far end, the adapter plugged in anew.
  sim::SimHost& StartBoard(sim::SimOptions options) {
    options.rateTolerancePercent = kQemuRateTolerance;
    options.onFrame = [this](const sim::LogEntry& entry) {
      std::function<void(const sim::LogEntry&)> hook;
      {
        std::lock_guard lock(hookLock_);
        hook = hook_;
      }
      if (hook) hook(entry);
    };
    board_.reset();
    board_ = std::make_unique<sim::SimHost>(std::move(options));
    machine->Attach(board_->SlavePath());
    return *board_;
  }
  sim::SimHost& StartBoard(int id, int speedIndex, bool conformance = false) {
    sim::SimOptions options;
    options.servoId = id;
    options.servoSpeedIndex = speedIndex;
    if (conformance) options.varyUndocumentedSeed = kConformanceSeed;
    return StartBoard(options);
  }

  // palvekctl in the guest, in English, as root unless a user is named.
  static GuestRun Ctl(const std::string& args, const std::string& user = "") {
    const std::string command = "PALVEK_LANG=en palvekctl " + args;
    if (user.empty()) return machine->Shell(command);
    return machine->Shell("su -s /bin/sh " + user + " -c '" + command + "'");
  }

  // The adapter is pulled out the moment the board has carried out the first frame that `moment`
  // picks, before it answers; plugBack puts it back at once, while palvekctl still holds the
  // old device.
  void UnplugAt(const Moment& moment, bool plugBack = false) {
    std::lock_guard lock(hookLock_);
    hook_ = [this, moment, plugBack](const sim::LogEntry& entry) {
      if (unplugged_ || !entry.fromHost || entry.discarded) return;
      if (!moment.is(BoardFrames::Decode(entry.frame))) return;
      if (unplugged_.exchange(true)) return;  // once only
      machine->Unplug();
      if (plugBack) machine->Plug();
    };
  }

  // Plugs the adapter back in and waits for its device node.
  static void PlugBackIn() {
    machine->Plug();
    const GuestRun ready = machine->Shell(
        "for i in $(seq 200); do udevadm settle; [ -c /dev/ttyUSB0 ] && exit 0; usleep 50000; "
        "done; exit 1");
    ASSERT_EQ(ready.status, 0) << "no /dev/ttyUSB0 after the adapter came back";
  }

  // A read that must find the servo as the simulator holds it.
  void ExpectReadFinds(const std::string& port = kPort) {
    const sim::ServoState servo = board_->Servo();
    const GuestRun read = Ctl("read --port " + port + " --json");
    ASSERT_EQ(read.status, 0) << Describe(read);
    EXPECT_EQ(JsonValue(read.out, "id"), std::to_string(servo.id)) << read.out;
    EXPECT_EQ(JsonValue(read.out, "speed"), SpeedName(servo.speedIndex)) << read.out;
  }

  std::unique_ptr<sim::SimHost> board_;
  std::mutex hookLock_;
  std::function<void(const sim::LogEntry&)> hook_;  // guarded by hookLock_; run on the sim's thread
  std::atomic<bool> unplugged_{false};
};

// 1. Through the driver: every operation at each bus speed, once plain and once with every byte
// the documentation leaves open varied. The varied bytes cross the driver alike whatever the bus
// speed, which is the servo's business and not the line's, so they go through it at one speed
// (each speed costs a third of a minute of emulation), the fastest.
class ThroughTheDriver : public UsbTier, public ::testing::WithParamInterface<bool> {};

TEST_P(ThroughTheDriver, EveryOperationAtEveryBusSpeed) {
  const bool conformance = GetParam();
  for (int speed = conformance ? kSpeedCount - 1 : 0; speed < kSpeedCount; ++speed) {
    SCOPED_TRACE(std::string("servo at ") + SpeedName(speed));
    sim::SimHost& board = StartBoard(5, speed, conformance);
    const auto romBefore = board.Servo().rom;
    ExpectReadFinds();

    const int other = (speed + 1) % kSpeedCount;
    const GuestRun write =
        Ctl("write --port " + std::string(kPort) + " --id 12 --speed " + SpeedName(other) + " --json");
    ASSERT_EQ(write.status, 0) << Describe(write);
    EXPECT_EQ(JsonValue(write.out, "result"), "written") << write.out;
    EXPECT_EQ(board.Servo().id, 12);
    EXPECT_EQ(board.Servo().speedIndex, other);
    EXPECT_EQ(Rom(board.Servo()), RomWithSpeed(romBefore, other)) << "only the speed field changes";

    const GuestRun verified = Ctl("write --port " + std::string(kPort) + " --id 7 --speed " +
                                  SpeedName(speed) + " --verify --json");
    ASSERT_EQ(verified.status, 0) << Describe(verified);
    EXPECT_EQ(JsonValue(verified.out, "verified"), "true") << verified.out;
    EXPECT_EQ(board.Servo().id, 7);
    EXPECT_EQ(board.Servo().speedIndex, speed);
    EXPECT_EQ(Rom(board.Servo()), RomWithSpeed(romBefore, speed));

    const GuestRun move = Ctl("move --port " + std::string(kPort) + " --id 7 9000 --json");
    ASSERT_EQ(move.status, 0) << Describe(move);
    EXPECT_EQ(board.Servo().position, 9000);

    const GuestRun assign = Ctl("assign --port " + std::string(kPort) + " --from 20 --to 20 --speed " +
                                SpeedName(speed) + " --json");
    ASSERT_EQ(assign.status, 0) << Describe(assign);
    EXPECT_EQ(board.Servo().id, 20);
    EXPECT_EQ(board.Servo().speedIndex, speed);
  }

  const GuestRun doctor = Ctl("doctor --port " + std::string(kPort));
  EXPECT_EQ(doctor.status, 0) << Describe(doctor);
  EXPECT_NE(doctor.out.find("USB 0403:6001"), std::string::npos) << doctor.out;
  EXPECT_NE(doctor.out.find("driver ftdi_sio"), std::string::npos) << doctor.out;
  for (const char* rate : {"rate 115200", "rate 625000", "rate 1250000"})
    EXPECT_TRUE(std::regex_search(doctor.out, std::regex(std::string("ok +") + rate))) << doctor.out;

  const GuestRun probe = Ctl("doctor --port " + std::string(kPort) + " --probe");
  EXPECT_EQ(probe.status, 0) << Describe(probe);
  EXPECT_TRUE(std::regex_search(probe.out, std::regex("ok +board at"))) << probe.out;
  EXPECT_TRUE(std::regex_search(probe.out, std::regex("ok +servo at"))) << probe.out;
}

INSTANTIATE_TEST_SUITE_P(UsbTier, ThroughTheDriver, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "conformance" : "plain"; });

// 2. The adapter pulled out in the middle of an operation.
const Moment kBeforeIdWrite{"before the ID write", [](const BoardRequest& r) {
                              return r.WritesAt(board::kCommandArea) &&
                                     r.data == servo::IdWriteCommand(12);
                            }};
const Moment kAfterIdWrite{"between the ID write and the ROM write", [](const BoardRequest& r) {
                             return r.WritesAt(board::kCommandArea) &&
                                    r.data == servo::RomReadCommand(12);
                           }};
const Moment kRomWriteSent{"as the ROM write goes out", [](const BoardRequest& r) {
                             return r.IsSend() && r.count == servo::kRomWriteSize;
                           }};

// What a write from ID 7 at 625k to ID 12 at 1.25M leaves, by the moment it was cut.
struct WriteCut {
  const Moment* moment;
  int id;
  int speedIndex;
  bool romWritten;
  bool idWriteWentOut;
};

class UnplugDuringWrite : public UsbTier, public ::testing::WithParamInterface<WriteCut> {};

TEST_P(UnplugDuringWrite, EndsClearlyAndLeavesNothingHalfWritten) {
  const WriteCut cut = GetParam();
  SCOPED_TRACE(cut.moment->name);
  sim::SimHost& board = StartBoard(7, 1);
  const auto romBefore = board.Servo().rom;
  UnplugAt(*cut.moment);
  const GuestRun write = Ctl("write --port " + std::string(kPort) + " --id 12 --speed 1.25M --json");
  ASSERT_TRUE(unplugged_) << "the moment never came:\n" << Describe(write);

  EXPECT_EQ(write.status, 3) << Describe(write);
  EXPECT_EQ(std::count(write.out.begin(), write.out.end(), '\n'), 1) << "one JSON line:\n" << write.out;
  EXPECT_EQ(JsonValue(write.out, "ok"), "false") << write.out;
  EXPECT_EQ(JsonValue(write.out, "reason"), "line_error") << write.out;
  const std::string error = JsonValue(write.out, "error");
  EXPECT_NE(error.find("went away"), std::string::npos) << error;
  if (cut.idWriteWentOut) {
    // What the servo was left with, and what to do about it.
    EXPECT_NE(error.find("ID 12"), std::string::npos) << error;
    EXPECT_NE(error.find("625k"), std::string::npos) << error;
  }

  const sim::ServoState servo = board.Servo();
  EXPECT_EQ(servo.id, cut.id);
  EXPECT_EQ(servo.speedIndex, cut.speedIndex);
  EXPECT_EQ(Rom(servo), RomWithSpeed(romBefore, cut.romWritten ? 2 : 1))
      << "the ROM is the old image or the whole new one, nothing between";

  PlugBackIn();
  ExpectReadFinds();
}

INSTANTIATE_TEST_SUITE_P(
    UsbTier, UnplugDuringWrite,
    ::testing::Values(WriteCut{&kBeforeIdWrite, 7, 1, false, false},
                      WriteCut{&kAfterIdWrite, 12, 1, false, true},
                      WriteCut{&kRomWriteSent, 12, 2, true, true}),
    [](const auto& info) {
      return info.param.moment == &kBeforeIdWrite  ? "BeforeTheIdWrite"
             : info.param.moment == &kAfterIdWrite ? "BetweenTheIdWriteAndTheRomWrite"
                                                   : "AsTheRomWriteGoesOut";
    });

TEST_F(UsbTier, UnplugDuringARead) {
  StartBoard(9, 2);
  UnplugAt({"the first ID read sent", [](const BoardRequest& r) { return r.IsSend(); }});
  const GuestRun read = Ctl("read --port " + std::string(kPort) + " --json");
  ASSERT_TRUE(unplugged_) << Describe(read);
  EXPECT_EQ(read.status, 3) << Describe(read);
  EXPECT_EQ(JsonValue(read.out, "reason"), "line_error") << read.out;
  EXPECT_NE(JsonValue(read.out, "error").find("went away"), std::string::npos) << read.out;
  PlugBackIn();
  ExpectReadFinds();
}

TEST_F(UsbTier, UnplugDuringAssign) {
  sim::SimHost& board = StartBoard(0, 0);
  const auto romBefore = board.Servo().rom;
  UnplugAt({"assign's ROM read after its ID write", [](const BoardRequest& r) {
              return r.WritesAt(board::kCommandArea) && r.data == servo::RomReadCommand(3);
            }});
  const GuestRun assign =
      Ctl("assign --port " + std::string(kPort) + " --from 3 --to 3 --speed 625k --json");
  ASSERT_TRUE(unplugged_) << Describe(assign);
  EXPECT_EQ(assign.status, 3) << Describe(assign);
  EXPECT_NE(assign.out.find("line_error"), std::string::npos) << assign.out;
  EXPECT_EQ(board.Servo().id, 3);
  EXPECT_EQ(Rom(board.Servo()), RomWithSpeed(romBefore, 0)) << "ROM write not made";
  PlugBackIn();
  ExpectReadFinds();
}

// The adapter comes back while palvekctl still holds the device it had: the kernel gives the
// new one another name, and the old one fails.
TEST_F(UsbTier, PluggedBackInWhileTheOldDeviceIsStillOpen) {
  StartBoard(7, 1);
  UnplugAt(kAfterIdWrite, /*plugBack=*/true);
  const GuestRun write = Ctl("write --port " + std::string(kPort) + " --id 12 --speed 1.25M --json");
  ASSERT_TRUE(unplugged_) << Describe(write);
  EXPECT_EQ(write.status, 3) << Describe(write);
  EXPECT_EQ(JsonValue(write.out, "reason"), "line_error") << write.out;
  // udev's by-id name follows the adapter to its new device.
  const GuestRun link = machine->Shell(
      "udevadm settle; for i in $(seq 100); do for l in /dev/serial/by-id/*; do "
      "[ -e \"$l\" ] && echo \"$l\" && exit 0; done; usleep 50000; done; exit 1");
  ASSERT_EQ(link.status, 0) << "no by-id link after the adapter came back";
  ExpectReadFinds(link.out.substr(0, link.out.find('\n')));
}

// 3. The port list follows the adapter.
TEST_F(UsbTier, ThePortListFollowsTheAdapter) {
  StartBoard(1, 0);
  const GuestRun listed = Ctl("ports --json");
  ASSERT_EQ(listed.status, 0) << Describe(listed);
  const std::regex adapter(R"(\{"port": "/dev/ttyUSB0", "description": "[^"]*QEMU[^"]*")");
  EXPECT_TRUE(std::regex_search(listed.out, adapter)) << listed.out;
  EXPECT_NE(listed.out.find("/dev/serial/by-id/usb-"), std::string::npos)
      << "the by-id name udev made:\n" << listed.out;

  machine->Unplug();
  const GuestRun without = machine->Shell(
      "udevadm settle; PALVEK_LANG=en palvekctl ports --json");
  EXPECT_EQ(without.out.find("ttyUSB0"), std::string::npos) << without.out;

  PlugBackIn();
  const GuestRun again = Ctl("ports --json");
  EXPECT_TRUE(std::regex_search(again.out, adapter)) << again.out;
}

// 4. udev: the by-id link, the state file's key, and Palvek's rule.
TEST_F(UsbTier, UdevNamesTheAdapterAndAppliesTheRule) {
  StartBoard(4, 2);
  const GuestRun link = machine->Shell("ls -l /dev/serial/by-id/");
  ASSERT_EQ(link.status, 0) << Describe(link);
  std::smatch name;
  ASSERT_TRUE(std::regex_search(link.out, name, std::regex(R"((usb-\S+) -> \.\./\.\./ttyUSB0)")))
      << link.out;

  machine->Shell("rm -rf /root/.local/state/palvek");
  ExpectReadFinds();
  const GuestRun state = machine->Shell("cat /root/.local/state/palvek/ports");
  EXPECT_NE(state.out.find("\nby-id:" + name[1].str() + "\t"), std::string::npos)
      << "the state file keys the adapter by its by-id name:\n" << state.out;

  const GuestRun timer = machine->Shell("cat /sys/class/tty/ttyUSB0/device/latency_timer");
  EXPECT_EQ(timer.out, "1\n") << "what 60-palvek.rules set";
  const GuestRun doctor = Ctl("doctor --port " + std::string(kPort));
  EXPECT_TRUE(std::regex_search(doctor.out,
                                std::regex("ok +latency +latency timer 1 ms; 60-palvek.rules installed")))
      << doctor.out;
}

// 5. The device's group decides who may open it.
TEST_F(UsbTier, OnlyTheDevicesGroupMayOpenIt) {
  StartBoard(6, 0);
  const GuestRun denied = Ctl("read --port " + std::string(kPort) + " --json", "alice");
  EXPECT_EQ(denied.status, 3) << Describe(denied);
  EXPECT_EQ(JsonValue(denied.out, "reason"), "port_denied") << denied.out;

  const GuestRun doctor = Ctl("doctor --port " + std::string(kPort), "alice");
  EXPECT_EQ(doctor.status, 1) << Describe(doctor);
  EXPECT_TRUE(std::regex_search(doctor.out, std::regex("problem +access"))) << doctor.out;
  EXPECT_TRUE(std::regex_search(doctor.out, std::regex("fix: .*usermod -aG dialout alice")))
      << doctor.out;

  const GuestRun allowed = Ctl("read --port " + std::string(kPort) + " --json", "bob");
  ASSERT_EQ(allowed.status, 0) << Describe(allowed);
  EXPECT_EQ(JsonValue(allowed.out, "id"), "6") << allowed.out;
}

// 6. Palvek lowers the driver's latency timer while the port is open and puts it back after.
TEST_F(UsbTier, TheLatencyTimerIsLoweredWhileOpenAndRestoredAfter) {
  StartBoard(2, 1);
  const std::string timer = "/sys/class/tty/ttyUSB0/device/latency_timer";
  for (const std::string user : {"", "bob"}) {
    SCOPED_TRACE(user.empty() ? "root" : user);
    ASSERT_EQ(machine->Shell("echo 16 > " + timer).status, 0);
    const std::string run = "PALVEK_LANG=en palvekctl read --port /dev/ttyUSB0 >/dev/null";
    // Sampled while palvekctl runs, then once it has closed the port.
    const GuestRun sampled = machine->Shell(
        (user.empty() ? run : "su -s /bin/sh " + user + " -c '" + run + "'") +
        " & pid=$!; while kill -0 $pid 2>/dev/null; do cat " + timer +
        "; usleep 20000; done; wait $pid; echo \"status $?\"; cat " + timer);
    EXPECT_TRUE(std::regex_search(sampled.out, std::regex("(^|\n)1\n")))
        << "lowered while open:\n" << sampled.out;
    EXPECT_NE(sampled.out.find("status 0\n16\n"), std::string::npos)
        << "restored after:\n" << sampled.out;
  }
  machine->Shell("echo 1 > " + timer);
}

}  // namespace
}  // namespace palvek::usbtier

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new palvek::usbtier::Machine);
  return RUN_ALL_TESTS();
}
