// The component on a real pseudo-terminal through the Linux backend; the test plays the far end
// on the master side.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "serial/CommX.h"
#include "serial/PlainUiThread.h"
#include "serial/linux/Termios2.h"

namespace palvek {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Opens `comm` expecting the component's refusal; what the opener said was wrong.
OpenError OpenRefusal(TCommX& comm) {
  try {
    comm.Open();
    ADD_FAILURE() << "Open succeeded";
  } catch (const ECommError& e) {
    EXPECT_STREQ(e.what(), "Can not open port.");
    return e.OpenFailure();
  }
  return {};
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slavePath = ptsname(master);
    comm.SetDevicePath(slavePath);
    comm.SetBitRate(1250000);
    comm.SetParityBit(cpbEven);
    comm.SetStopBit(csb2);
    comm.SetFlowCtrl(cfcNone);
  }
  void TearDown() override {
    comm.Close();
    if (master >= 0) close(master);
  }

  void FarEndSends(const Bytes& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads n bytes at the far end, giving up after a generous time.
  Bytes FarEndReceives(std::size_t n) const {
    Bytes got;
    const auto end = Clock::now() + 10s;
    while (got.size() < n && Clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      std::uint8_t chunk[4096];
      const ssize_t r = read(master, chunk, sizeof chunk);
      if (r <= 0) break;
      got.insert(got.end(), chunk, chunk + r);
    }
    return got;
  }

  int master = -1;
  std::string slavePath;
  std::vector<int> pauses;  // the open and close pauses, kept instead of slept through
  PlainUiThread ui{[this](int ms) { pauses.push_back(ms); }};
  TCommX comm{ui};
};

TEST_F(PtyTest, OpensAt1250000With8E2EvenAfterACustomRateAndExclusively) {
  // An earlier program left the line at a rate no standard constant names.
  os_linux::LineTermios odd;
  odd.bitRate = 777777;
  std::uint32_t actual = 0;
  ASSERT_EQ(os_linux::WriteLineTermios(master, odd, actual), 0);

  comm.Open();
  ASSERT_TRUE(comm.IsOpen());
  os_linux::LineTermios seen;
  ASSERT_EQ(os_linux::ReadLineTermios(master, seen), 0);
  EXPECT_EQ(seen.bitRate, 1250000u);
  EXPECT_EQ(seen.dataBits, 8);
  EXPECT_TRUE(seen.twoStopBits);
  // Parity: a pseudo-terminal clears it whatever is asked, and that must not fail the Open.
  EXPECT_FALSE(seen.rtsCts);

  // A second opener is refused, root or not.
  TCommX second{ui};
  second.SetDevicePath(slavePath);
  second.SetLanguage(clEnglish);
  OpenRefusal(second);

  // The other rates the board uses, changed while open.
  for (std::int32_t rate : {115200, 625000}) {
    comm.SetBitRate(rate);
    ASSERT_EQ(os_linux::ReadLineTermios(master, seen), 0);
    EXPECT_EQ(seen.bitRate, static_cast<std::uint32_t>(rate));
  }
}

TEST_F(PtyTest, CloseLeavesTheLineAsOpenFoundIt) {
  // A terminal's settings: echo, line editing, signals, output translation, 9600 bit/s.
  termios before{};
  ASSERT_EQ(tcgetattr(master, &before), 0);
  before.c_iflag |= ICRNL | IXON;
  before.c_oflag |= OPOST | ONLCR;
  before.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  cfsetspeed(&before, B9600);
  ASSERT_EQ(tcsetattr(master, TCSANOW, &before), 0);
  ASSERT_EQ(tcgetattr(master, &before), 0);

  comm.Open();
  termios open{};
  ASSERT_EQ(tcgetattr(master, &open), 0);
  ASSERT_EQ(open.c_lflag & ECHO, 0u);  // raw while it is ours
  comm.Close();

  termios after{};
  ASSERT_EQ(tcgetattr(master, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST_F(PtyTest, TheOwnControllingTerminalIsRefused) {
  // A child in a session of its own, controlled by the pseudo-terminal, asks for it as a port.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    const int terminal = open(slavePath.c_str(), O_RDWR);  // no O_NOCTTY: it becomes ours
    pid_t session = 0;
    if (terminal < 0 || ioctl(terminal, TIOCGSID, &session) != 0) _exit(2);
    // By its name and through /dev/tty.
    const auto ownTerminal = [](const std::string& path) {
      const OpenedDevice opened = DefaultDeviceOpener()(path);
      return !opened.device && opened.error.kind == OpenErrorKind::OwnTerminal;
    };
    const bool refused = ownTerminal(slavePath) && ownTerminal("/dev/tty");
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: it was opened or refused for another reason; 2: it did not become the terminal";
  // For any other process it is a port like another.
  comm.Open();
  EXPECT_TRUE(comm.IsOpen());
}

TEST_F(PtyTest, AMissingDeviceCannotBeOpened) {
  comm.SetDevicePath("/dev/palvek-no-such-port");
  EXPECT_THROW(comm.Open(), ECommError);
  EXPECT_FALSE(comm.IsOpen());
}

// The opener is the one place that learns why a port will not open; each kind the front ends
// word differently comes from the system's own answer.
TEST_F(PtyTest, TheOpenerSaysWhyAPortWouldNotOpen) {
  const std::string loop = testing::TempDir() + "palvek-loop-" + std::to_string(getpid());
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const OpenedDevice held = DefaultDeviceOpener()(slavePath);  // we hold it ourselves
  ASSERT_NE(held.device, nullptr);
  struct Case {
    std::string path;
    OpenErrorKind kind;
  };
  const Case cases[] = {
      {"/dev/palvek-no-such-port", OpenErrorKind::Absent},
      {"/dev/null/below-a-file", OpenErrorKind::Absent},
      {loop, OpenErrorKind::LinkLoop},
      {"/dev/null", OpenErrorKind::NotSerial},
      {slavePath, OpenErrorKind::Busy},  // our own lock and exclusive flag, no other program
  };
  for (const Case& c : cases) {
    const OpenedDevice opened = DefaultDeviceOpener()(c.path);
    EXPECT_EQ(opened.device, nullptr) << c.path;
    EXPECT_EQ(opened.error.kind, c.kind) << c.path;
    EXPECT_NE(opened.error.osError, 0) << c.path;
    EXPECT_TRUE(opened.error.holders.empty()) << c.path;
  }
  unlink(loop.c_str());

  // The component passes the reason on with its own message.
  comm.SetLanguage(clEnglish);
  EXPECT_EQ(OpenRefusal(comm).kind, OpenErrorKind::Busy);
}

TEST_F(PtyTest, APortThisUserMayNotOpenIsDenied) {
  ASSERT_EQ(chmod(slavePath.c_str(), 0), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root opens a device node whatever its mode; nobody does not.
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(2);
    const OpenedDevice opened = DefaultDeviceOpener()(slavePath);
    _exit(!opened.device && opened.error.kind == OpenErrorKind::Denied &&
                  opened.error.osError == EACCES
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened or refused for another reason; 2: no nobody";
}

// A purge of output and a write that the device resumes as room appears are one or the other,
// never interleaved: once Purge returns, the write it ended moves no further byte. The far end
// reads nothing while the write waits for room, so the purge's flush makes room at once; a
// write resumed in that room would put the purged block's bytes out after the purge. Of all the
// write moved, the far end then finds only what its line discipline had taken before the purge
// (its 4 KiB buffer; the purge discards the rest).
TEST_F(PtyTest, APurgeEndsAWaitingWriteWithoutAnotherByte) {
  constexpr std::size_t kFarEndBuffer = 4096;
  const std::unique_ptr<CommDevice> device = DefaultDeviceOpener()(slavePath).device;
  ASSERT_NE(device, nullptr);
  const Bytes block(1 << 20, 0x55);
  // Each round gives a resumed write another chance at the room the flush makes.
  for (int round = 0; round < 20; ++round) {
    std::int32_t done = 0;
    ASSERT_EQ(device->StartWrite(block.data(), static_cast<std::int32_t>(block.size()), done),
              IoStatus::Pending);
    IoStatus ended = IoStatus::Pending;
    std::thread worker([&] { ended = device->WaitWrite(done); });
    std::this_thread::sleep_for(2ms);  // the worker is waiting for room
    ASSERT_TRUE(device->Purge(kPurgeTxAbort | kPurgeTxClear));
    worker.join();
    EXPECT_EQ(ended, IoStatus::Failed) << "round " << round;
    std::size_t arrived = 0;
    std::uint8_t chunk[4096];
    for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 20) > 0;) {
      const ssize_t n = read(master, chunk, sizeof chunk);
      if (n <= 0) break;
      arrived += static_cast<std::size_t>(n);
    }
    ASSERT_LE(arrived, kFarEndBuffer) << "round " << round << ": bytes went out after the purge";
  }
}

TEST_F(PtyTest, ReadTimingFollowsTheTimeouts) {
  comm.SetTimeOutReceive(300);
  comm.Open();
  std::uint8_t buffer[16] = {};

  // Waiting bytes come back at once, with 0xFF as a plain byte.
  FarEndSends({0xFF, 0x00, 0x01, 0xFF, 0xFF});
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(comm.Read(buffer, 16), 5);
  EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{0xFF, 0x00, 0x01, 0xFF, 0xFF}));

  // Nothing arrives: 0 after the timeout.
  auto start = Clock::now();
  EXPECT_EQ(comm.Read(buffer, 4), 0);
  EXPECT_GE(Clock::now() - start, 280ms);

  // Timeout 0: at once, even with nothing waiting.
  comm.SetTimeOutReceive(0);
  EXPECT_EQ(comm.Read(buffer, 4), 0);

  // The Count-th byte ends the wait.
  comm.SetTimeOutReceive(5000);
  std::thread farEnd([&] {
    std::this_thread::sleep_for(30ms);
    FarEndSends({1, 2, 3});
    std::this_thread::sleep_for(30ms);
    FarEndSends({4, 5});
  });
  start = Clock::now();
  EXPECT_EQ(comm.Read(buffer, 5), 5);
  EXPECT_LT(Clock::now() - start, 3s);
  farEnd.join();
  EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(PtyTest, ASilentReadRunsWhatIsSentMeanwhile) {
  comm.SetTimeOutReceive(5000);
  comm.Open();
  std::uint8_t buffer[2];
  // The far end answers only once its task has run: unless the task runs inside the wait, the
  // read ends by its timeout with nothing.
  std::thread farEnd([&] {
    std::this_thread::sleep_for(30ms);
    ui.Send([] {});
    FarEndSends({1, 2});
  });
  EXPECT_EQ(comm.Read(buffer, 2), 2);
  farEnd.join();

  // A handler that purges the input ends the wait.
  std::thread other([&] {
    std::this_thread::sleep_for(30ms);
    ui.Send([&] { comm.PurgeReceive(); });
  });
  EXPECT_EQ(comm.Read(buffer, 2), -1);
  other.join();
}

TEST_F(PtyTest, SixtyFourKibibytesArriveIntactAndInOrder) {
  comm.Open();
  Bytes data(64 * 1024);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 8));
  Bytes received;
  std::thread farEnd([&] { received = FarEndReceives(data.size()); });
  ASSERT_TRUE(comm.WriteText(data));
  farEnd.join();
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);
}

TEST_F(PtyTest, TheFarEndClosingEndsAReadAndCloseStillWorks) {
  comm.SetTimeOutReceive(5000);
  comm.Open();
  std::thread farEnd([&] {
    std::this_thread::sleep_for(50ms);
    close(master);
    master = -1;
  });
  std::uint8_t buffer[4];
  const auto start = Clock::now();
  EXPECT_EQ(comm.Read(buffer, 4), -1);
  EXPECT_LT(Clock::now() - start, 3s);
  farEnd.join();
  EXPECT_FALSE(comm.Write("x", 0) == false);
  comm.Close();
  EXPECT_FALSE(comm.IsOpen());
}

TEST_F(PtyTest, ArrivingBytesRaiseOnReceiveWhileAHandlerIsAssigned) {
  std::int32_t received = 0;
  const auto handler = [&](TCustomCommX&, std::int32_t size) { received = size; };
  const auto waitForReceive = [&] {
    const auto end = Clock::now() + 5s;
    while (received == 0 && Clock::now() < end) ui.WaitAndProcess(5ms);
  };
  comm.OnReceive = handler;
  comm.Open();
  FarEndSends({9, 8, 7});
  waitForReceive();
  EXPECT_EQ(received, 3);

  // Unassigned, the line is not watched; assigned again, it is watched again at once.
  comm.OnReceive = nullptr;
  std::uint8_t buffer[8];
  ASSERT_EQ(comm.Read(buffer, 3), 3);
  FarEndSends({1});
  ASSERT_EQ(comm.Read(buffer, 1), 1);
  received = 0;
  comm.OnReceive = handler;
  FarEndSends({6, 5});
  waitForReceive();
  EXPECT_EQ(received, 2);
}

}  // namespace
}  // namespace palvek
