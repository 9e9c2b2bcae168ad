// The Windows backend on a real COM port. Under Wine the port is COM5, mapped onto the pseudo-
// terminal of the simulated board (115,200 bit/s at power-up); on Windows, set PALVEK_TEST_COM
// to a port with the board attached. Without a port the tests skip.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "serial/CommX.h"
#include "serial/PlainUiThread.h"
#include "serial/windows/WindowsCommDevice.h"
#include "tests/windows/WineHost.h"

namespace palvek {
namespace {

using Clock = std::chrono::steady_clock;

std::string TestPortPath() {
  const char* port = std::getenv("PALVEK_TEST_COM");
  return port != nullptr && *port != '\0' ? port : "\\\\.\\COM5";
}

// Memory read of two bytes at 0x0000: the board's start-up probe. Answer: 05 20 b0 b1 cs.
const std::uint8_t kProbe[] = {0x0A, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x2C};
constexpr std::int32_t kProbeReply = 5;

// A pty keeps neither parity nor two stop bits, and Wine's next change of the line settings then
// fails (EINVAL from tcsetattr). The simulated board checks neither, so under Wine the tests use
// no parity and one stop bit; the rate, which the board does check, stays.
std::uint8_t BoardStopBits() {
  return testing::RunningUnderWine() ? 0 : 2;
}

CommLineSettings BoardLine(const CommLineSettings& base, std::uint32_t rate) {
  CommLineSettings s = base;
  s.BaudRate = rate;
  s.ByteSize = 8;
  s.Parity = testing::RunningUnderWine() ? 0 : 2;
  s.StopBits = BoardStopBits();
  s.Flags = 0x1013;  // no flow control
  return s;
}

class WindowsPort : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = os_windows::OpenWindowsCommDevice(TestPortPath()).device;
    if (!device_) GTEST_SKIP() << "no port at " << TestPortPath();
  }

  // Applies the board's line at 115,200 bit/s with reads that return what is waiting.
  void UseBoardLine() {
    CommLineSettings s;
    ASSERT_TRUE(device_->GetCommState(s));
    ASSERT_TRUE(device_->SetCommState(BoardLine(s, 115'200)));
    CommTimeouts t;
    ASSERT_TRUE(device_->GetCommTimeouts(t));
    t = CommTimeouts{0xFFFFFFFF, 0, 0, 0, 3000};
    ASSERT_TRUE(device_->SetCommTimeouts(t));
    ASSERT_TRUE(device_->Purge(kPurgeTxAbort | kPurgeTxClear | kPurgeRxAbort | kPurgeRxClear));
  }

  std::int32_t WriteAll(const void* bytes, std::int32_t count) {
    std::int32_t done = 0;
    IoStatus status = device_->StartWrite(bytes, count, done);
    if (status == IoStatus::Pending) status = device_->WaitWrite(done);
    EXPECT_EQ(status, IoStatus::Done);
    return done;
  }

  // Polls the input count until it reaches `want` (true) or a generous limit passes.
  bool WaitForInput(std::int32_t want) {
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < limit) {
      std::uint32_t errors = 0;
      std::int32_t inQueue = 0;
      if (device_->ClearCommError(errors, inQueue) && inQueue >= want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::unique_ptr<CommDevice> device_;
};

TEST_F(WindowsPort, StandardRateAndLineSettingsReadBack) {
  CommLineSettings before;
  ASSERT_TRUE(device_->GetCommState(before));
  const CommLineSettings wanted = BoardLine(before, 115'200);
  ASSERT_TRUE(device_->SetCommState(wanted));
  CommLineSettings after;
  ASSERT_TRUE(device_->GetCommState(after));
  EXPECT_EQ(after.BaudRate, 115'200u);
  EXPECT_EQ(after.ByteSize, 8);
  if (!testing::RunningUnderWine()) {  // a pty forgets parity and stop bits
    EXPECT_EQ(after.Parity, 2);
    EXPECT_EQ(after.StopBits, 2);
  }
  EXPECT_EQ(after.Flags & (commflag::kOutxCtsFlow | commflag::kOutX | commflag::kInX), 0u);
}

TEST_F(WindowsPort, ProbeWrittenOverlappedIsAnsweredAndCounted) {
  UseBoardLine();
  EXPECT_EQ(WriteAll(kProbe, sizeof kProbe), static_cast<std::int32_t>(sizeof kProbe));
  ASSERT_TRUE(WaitForInput(kProbeReply)) << "the board did not answer the probe";
  std::uint32_t errors = 0;
  std::int32_t inQueue = 0;
  ASSERT_TRUE(device_->ClearCommError(errors, inQueue));
  EXPECT_EQ(inQueue, kProbeReply);
  EXPECT_EQ(errors & 0x0E, 0u);
}

TEST_F(WindowsPort, ReceivePurgeEmptiesTheInputQueue) {
  UseBoardLine();
  WriteAll(kProbe, sizeof kProbe);
  ASSERT_TRUE(WaitForInput(kProbeReply));
  EXPECT_TRUE(device_->Purge(kPurgeRxAbort | kPurgeRxClear));
  std::uint32_t errors = 0;
  std::int32_t inQueue = -1;
  ASSERT_TRUE(device_->ClearCommError(errors, inQueue));
  EXPECT_EQ(inQueue, 0);
}

TEST_F(WindowsPort, ReadOfWaitingBytesCompletesWithThem) {
  PALVEK_SKIP_UNDER_WINE("overlapped read completion with timeouts");
  UseBoardLine();
  WriteAll(kProbe, sizeof kProbe);
  ASSERT_TRUE(WaitForInput(kProbeReply));
  std::uint8_t reply[16] = {};
  std::int32_t done = 0;
  IoStatus status = device_->StartRead(reply, 8, done);
  while (status == IoStatus::Pending) status = device_->PollRead(1, done);
  ASSERT_EQ(status, IoStatus::Done);
  ASSERT_EQ(done, kProbeReply);
  EXPECT_EQ(reply[0], 0x05);
  EXPECT_EQ(reply[1], 0x20);
}

TEST_F(WindowsPort, ReadWithNothingArrivingEndsByItsTimeout) {
  PALVEK_SKIP_UNDER_WINE("overlapped read timeouts");
  UseBoardLine();
  ASSERT_TRUE(device_->SetCommTimeouts(CommTimeouts{0xFFFFFFFF, 0, 200, 0, 3000}));
  std::uint8_t reply[8];
  std::int32_t done = -1;
  const auto start = Clock::now();
  IoStatus status = device_->StartRead(reply, 8, done);
  while (status == IoStatus::Pending) status = device_->PollRead(1, done);
  EXPECT_EQ(status, IoStatus::Done);
  EXPECT_EQ(done, 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
}

TEST_F(WindowsPort, AWaitingReadEndsItsPollWhenWoken) {
  UseBoardLine();
  ASSERT_TRUE(device_->SetCommTimeouts(CommTimeouts{0xFFFFFFFF, 0, 2000, 0, 3000}));
  const std::function<void()> wake = device_->ReadWaker();
  ASSERT_TRUE(wake);
  std::uint8_t reply[8];
  std::int32_t done = -1;
  ASSERT_EQ(device_->StartRead(reply, 8, done), IoStatus::Pending);
  const auto start = Clock::now();
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wake();
  });
  EXPECT_EQ(device_->PollRead(-1, done), IoStatus::Pending);
  waker.join();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
  // A purge ends the read (under Wine only when its timeout has passed).
  ASSERT_TRUE(device_->Purge(kPurgeRxAbort | kPurgeRxClear));
  EXPECT_EQ(device_->PollRead(-1, done), IoStatus::Failed);
}

TEST_F(WindowsPort, SecondOpenIsRefused) {
  PALVEK_SKIP_UNDER_WINE("exclusive open of a COM port");
  const OpenedDevice second = os_windows::OpenWindowsCommDevice(TestPortPath());
  EXPECT_EQ(second.device, nullptr);
  EXPECT_EQ(second.error.kind, OpenErrorKind::Busy);
}

TEST_F(WindowsPort, CustomRateAndRepeatedSetCommState) {
  PALVEK_SKIP_UNDER_WINE("custom line rates and repeated SetCommState");
  CommLineSettings s;
  ASSERT_TRUE(device_->GetCommState(s));
  for (std::uint32_t rate : {115'200u, 625'000u, 1'250'000u, 115'200u}) {
    ASSERT_TRUE(device_->SetCommState(BoardLine(s, rate))) << rate;
    CommLineSettings back;
    ASSERT_TRUE(device_->GetCommState(back));
    EXPECT_EQ(back.BaudRate, rate);
  }
}

TEST_F(WindowsPort, ModemLinesAndLineEventWake) {
  PALVEK_SKIP_UNDER_WINE("modem lines and WaitCommEvent");
  for (CommEscape f :
       {CommEscape::SetRts, CommEscape::ClrRts, CommEscape::SetDtr, CommEscape::ClrDtr})
    EXPECT_TRUE(device_->EscapeCommFunction(f));
  ASSERT_TRUE(device_->SetCommMask(kEvRxChar | kEvBreak | kEvErr));
  std::uint32_t mask = 0xFFFF;
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device_->WakeEventWait();
  });
  EXPECT_FALSE(device_->WaitCommEvent(mask));
  waker.join();
  // The wait left pending by the wake ends with the mask's removal.
  EXPECT_TRUE(device_->SetCommMask(0));
}

// The component over the backend: everything Open does (queues, purges, the driver's record
// re-applied setting by setting, timeouts, mask, both workers) and Close.
TEST(WindowsComponent, OpensAndClosesTheBoardPort) {
  if (!os_windows::OpenWindowsCommDevice(TestPortPath()).device) GTEST_SKIP() << "no port at " << TestPortPath();
  PlainUiThread ui;
  TCommX comm(ui);
  comm.SetDevicePath(TestPortPath());
  comm.SetLanguage(clEnglish);
  comm.SetBitRate(115'200);
  comm.SetParityBit(testing::RunningUnderWine() ? cpbNone : cpbEven);
  comm.SetStopBit(BoardStopBits() == 2 ? csb2 : csb1);
  comm.SetFlowCtrl(cfcNone);
  comm.SetTimeOutReceive(500);
  ASSERT_NO_THROW(comm.Open());
  EXPECT_TRUE(comm.IsOpen());
  EXPECT_EQ(comm.LineSettings().Flags, 0x1013u);
  EXPECT_EQ(comm.LineSettings().XonLim, 512);
  EXPECT_TRUE(comm.Write(kProbe, sizeof kProbe));
  comm.Close();
  EXPECT_FALSE(comm.IsOpen());
  // The port is free again at once.
  EXPECT_NE(os_windows::OpenWindowsCommDevice(TestPortPath()).device, nullptr);
}

TEST(WindowsComponent, AbsentPortIsRefusedAndStaysClosed) {
  const OpenedDevice absent = os_windows::OpenWindowsCommDevice("\\\\.\\COM231");
  EXPECT_EQ(absent.device, nullptr);
  EXPECT_EQ(absent.error.kind, OpenErrorKind::Absent);
  EXPECT_EQ(DevicePathForPort(12), "\\\\.\\COM12");
  PlainUiThread ui;
  TCommX comm(ui);
  comm.SetPortNo(231);
  comm.SetLanguage(clEnglish);
  try {
    comm.Open();
    FAIL() << "opened an absent port";
  } catch (const ECommError& e) {
    EXPECT_STREQ(e.what(), "Can not open port.");
    EXPECT_EQ(e.OpenFailure().kind, OpenErrorKind::Absent);
    EXPECT_NE(e.OpenFailure().osError, 0);
  }
  EXPECT_FALSE(comm.IsOpen());
}

}  // namespace
}  // namespace palvek
