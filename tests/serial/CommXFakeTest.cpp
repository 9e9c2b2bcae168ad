// The component against the in-memory device: settings, opening and closing, the transmit
// worker, reads and the line-event notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "serial/CommErrors.h"
#include "serial/CommX.h"
#include "serial/Pauses.h"
#include "serial/PlainUiThread.h"
#include "serial/fake/FakeCommDevice.h"

namespace palvek {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kPath = "/dev/fake0";

// Joins a component to a scripted line through the opener of FakePorts, so a test can act on one
// end and look at the other. The order of the members matters: comm comes last and is destroyed
// first, and its closing still asks ui for pauses, which are stored in the vector declared before
// both.
class FakePortTest : public ::testing::Test {
 protected:
  FakePortTest() { comm.SetDevicePath(kPath); }

  // Pumps the UI thread until ready() holds; false after a generous time.
  template <typename Ready>
  bool PumpUntil(Ready ready, std::chrono::milliseconds limit = 5s) {
    // The worker's notifications run on the UI thread, which here is the test's own, so waiting
    // has to process messages; a plain sleep would leave them queued. The condition is tested
    // before the deadline, so one that already holds returns true without pumping.
    const auto end = Clock::now() + limit;
    while (!ready()) {
      if (Clock::now() > end) return false;
      ui.WaitAndProcess(1ms);
    }
    return true;
  }

  // Modem-line commands in the order they were made, leaving out those from before the given
  // moment, so earlier steps of a test do not count.
  std::vector<std::uint32_t> EscapesSince(Clock::time_point since) {
    std::vector<std::uint32_t> escapes;
    for (const auto& call : line->CallsNamed("Escape"))
      if (call.when >= since) escapes.push_back(call.value);
    return escapes;
  }

  // Only ECommError is turned into a result. Another exception type passes through and fails the
  // test rather than being taken for a refused setting.
  static std::optional<ECommError> ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const ECommError& error) {
      return error;
    }
    return std::nullopt;
  }

  static std::string MessageOf(const std::function<void()>& action) {
    const std::optional<ECommError> error = ErrorOf(action);
    // The placeholder makes a missing exception show up as a readable mismatch of messages.
    return error ? error->what() : "(no error)";
  }

  // The fake device needs no settling: the pauses are kept, not slept through.
  std::vector<int> pauses;
  PlainUiThread ui{[this](int ms) { pauses.push_back(ms); }};
  FakePorts ports;
  // Held by the fixture as well, so the recorded calls and the line's state can still be read
  // after the component has closed its device.
  std::shared_ptr<FakeLine> line = ports.Line(kPath);
  TCommX comm{ui, ports.Opener()};
};

// ---------------------------------------------------------------------------------------------
// A closed component

TEST_F(FakePortTest, ClosedComponentStoresSettingsAndTouchesNoDevice) {
  comm.SetBitRate(1250000);
  comm.SetCharSize(7);
  comm.SetParityBit(cpbEven);
  comm.SetStopBit(csb2);
  comm.SetFlowCtrl(cfcNone);
  comm.SetTimeOutTrans(10);
  comm.SetTimeOutReceive(20);
  comm.SetXonChar('a');
  comm.SetXoffChar('b');
  comm.SetBufLenTrans(100);
  comm.SetBufLenReceive(200);
  comm.SetRts(true);
  comm.SetDtr(true);
  comm.PurgeReceive();
  comm.PurgeTrans();
  comm.Close();

  std::uint8_t buffer[4];
  EXPECT_EQ(comm.ReceiveCount(), 0);
  EXPECT_EQ(comm.Read(buffer, 4), -1);
  // One byte cannot be accepted without a port, but an empty write has nothing to send and
  // succeeds even when closed.
  EXPECT_FALSE(comm.Write("x", 1));
  EXPECT_TRUE(comm.Write("x", 0));
  EXPECT_TRUE(comm.WriteText({}));
  EXPECT_EQ(comm.Opening(), PortOpening::None);
  // This covers the purges and the Close above too: on a closed component they do not reach the
  // device.
  EXPECT_TRUE(line->Calls().empty());
  EXPECT_EQ(comm.BitRate(), 1250000);
  EXPECT_EQ(comm.XoffChar(), 'b');
}

TEST_F(FakePortTest, DefaultsAreThoseOfTheComponent) {
  // The fixture has already set a device path, which leaves the port number at its default.
  EXPECT_EQ(comm.PortNo(), 1);
  EXPECT_EQ(comm.BitRate(), 9600);
  EXPECT_EQ(comm.CharSize(), 8);
  EXPECT_EQ(comm.ParityBit(), cpbNone);
  EXPECT_EQ(comm.StopBit(), csb1);
  EXPECT_EQ(comm.FlowCtrl(), cfcRtsCts);
  EXPECT_EQ(comm.TimeOutTrans(), 3000);
  EXPECT_EQ(comm.TimeOutReceive(), 3000);
  EXPECT_EQ(comm.XonChar(), 17);
  EXPECT_EQ(comm.XoffChar(), 19);
  EXPECT_EQ(comm.BufLenTrans(), 2048);
  EXPECT_EQ(comm.BufLenReceive(), 2048);
  EXPECT_EQ(comm.Language(), clJapanese);
  EXPECT_FALSE(comm.IsOpen());
}

TEST_F(FakePortTest, BitRateBelowTenIsRefusedAndNothingChanges) {
  comm.SetLanguage(clEnglish);
  // The port is closed, so the refusal comes from the setter itself and not from a device. Unlike
  // a value the device rejects on an open port, this one is not stored.
  EXPECT_EQ(MessageOf([&] { comm.SetBitRate(9); }), "Bitrate configuration error.");
  EXPECT_EQ(MessageOf([&] { comm.SetBitRate(0); }), "Bitrate configuration error.");
  EXPECT_EQ(comm.BitRate(), 9600);
}

// ---------------------------------------------------------------------------------------------
// Opening, the setters on an open port, closing

TEST_F(FakePortTest, OpenAppliesEverySettingOnTopOfTheDriversRecord) {
  CommLineSettings driver = line->State();
  driver.EofChar = 0x1A;  // a field no setter touches keeps the driver's value
  line->SetDriverState(driver);
  comm.SetBitRate(1250000);
  comm.SetParityBit(cpbEven);
  comm.SetStopBit(csb2);
  comm.SetFlowCtrl(cfcNone);
  comm.SetTimeOutReceive(500);
  comm.Open();
  ASSERT_TRUE(comm.IsOpen());
  EXPECT_NE(comm.Opening(), PortOpening::None);

  const CommLineSettings s = line->State();
  EXPECT_EQ(s.DCBlength, 28u);
  EXPECT_EQ(s.BaudRate, 1250000u);
  EXPECT_EQ(s.ByteSize, 8);
  EXPECT_EQ(s.Parity, 2);
  EXPECT_EQ(s.StopBits, 2);
  EXPECT_EQ(s.Flags, 0x1013u);
  // Both limits are a quarter of the receive buffer length: 2048 / 4 = 512.
  EXPECT_EQ(s.XonLim, 512);
  EXPECT_EQ(s.XoffLim, 512);
  EXPECT_EQ(s.XonChar, 17);
  EXPECT_EQ(s.XoffChar, 19);
  EXPECT_EQ(s.EofChar, 0x1A);
  // The 500 is the receive timeout set above, the final 3000 the transmit timeout left at its
  // default.
  EXPECT_EQ(line->Timeouts(), (CommTimeouts{0xFFFFFFFFu, 0, 500, 0, 3000}));

  // Queue sizes, then both purges, before any setting; seven settings applied; then the mask.
  std::vector<std::string> names;
  // Kept parallel to names, so an index in the expected list below also finds that call's
  // argument: 1 is SetupComm, 2 and 3 are the purges, 12 is SetCommMask.
  std::vector<std::uint32_t> values;
  for (const auto& call : line->Calls()) {
    names.push_back(call.name);
    values.push_back(call.value);
  }
  const std::vector<std::string> expected = {
      "OpenDevice",   "SetupComm",    "Purge",        "Purge",        "SetCommState",
      "SetCommState", "SetCommState", "SetCommState", "SetCommState", "SetCommTimeouts",
      "SetCommState", "SetCommState", "SetCommMask"};
  // The line-event worker may already have narrowed the mask to the events listened to.
  names.resize(std::min(names.size(), expected.size()));
  // Has to stop the test on a mismatch, because the indexed checks that follow need thirteen
  // recorded calls.
  ASSERT_EQ(names, expected);
  EXPECT_EQ(values[1], 2048u);
  EXPECT_EQ(values[2], 5u);
  EXPECT_EQ(values[3], 10u);
  EXPECT_EQ(values[12], 0xC1u);
  EXPECT_TRUE(line->DeviceOpen());
}

TEST_F(FakePortTest, SettersOnAnOpenPort) {
  comm.Open();

  // Flag words of the flow-control modes.
  const std::pair<TCommFlowCtrls, std::uint32_t> flows[] = {
      {cfcRtsCts, 0x2017},   {cfcDtrDsr, 0x102B},  {cfcXonXoff, 0x1313},
      {cfcHalfHigh, 0x0013}, {cfcHalfLow, 0x1013}, {cfcNone, 0x1013}};
  // cfcHalfLow and cfcNone give the same flag word, and cfcHalfHigh differs from them in one bit.
  // What sets the half-duplex modes apart from cfcNone while sending is the RTS switching around
  // each batch, which has its own test below.
  for (auto [mode, flags] : flows) {
    comm.SetFlowCtrl(mode);
    EXPECT_EQ(line->State().Flags, flags) << mode;
  }

  // The receive buffer length carries the flow-control limits with it.
  const auto since = Clock::now();
  comm.SetBufLenReceive(1000);
  // A quarter of the new length: 1000 / 4 = 250. The queue size goes to the device first, then the
  // record with the new limits.
  EXPECT_EQ(line->State().XonLim, 250);
  EXPECT_EQ(line->State().XoffLim, 250);
  std::vector<std::string> order;
  for (const auto& call : line->Calls())
    if (call.when >= since) order.push_back(call.name);
  EXPECT_EQ(order, (std::vector<std::string>{"SetupComm", "SetCommState"}));

  // The worker's character time follows the bit rate.
  comm.SetBitRate(4800);
  // 10000 / 4800 is 2 in whole milliseconds, plus one gives 3.
  EXPECT_EQ(comm.TransCharacterTime(), 3);
  comm.SetBitRate(1250000);
  EXPECT_EQ(comm.TransCharacterTime(), 1);
  EXPECT_EQ(line->State().BaudRate, 1250000u);

  comm.SetTimeOutReceive(2100);
  EXPECT_EQ(line->Timeouts().ReadTotalTimeoutConstant, 2100u);

  // Opening again is refused and changes nothing.
  const PortOpening opening = comm.Opening();
  // The language was left at its default, hence the Japanese text.
  EXPECT_EQ(MessageOf([&] { comm.Open(); }), "ポートは、すでにオープンされています");
  EXPECT_EQ(comm.Opening(), opening);
  EXPECT_EQ(comm.TransCharacterTime(), 1);
}

TEST_F(FakePortTest, ARefusedSettingOnAnOpenPortRaisesAndKeepsTheRejectedValue) {
  comm.Open();
  comm.SetLanguage(clEnglish);
  line->RefuseState([](const CommLineSettings& s) { return s.Parity == 1; });
  // The setter stores the value before it tries to apply it, so the exception does not undo the
  // change: ParityBit reports cpbOdd although the device never took it. A caller that wants the
  // old value back has to set it again.
  EXPECT_EQ(MessageOf([&] { comm.SetParityBit(cpbOdd); }), "Parity configuration error.");
  EXPECT_TRUE(comm.IsOpen());
  EXPECT_EQ(comm.ParityBit(), cpbOdd);
  // The record keeps the rejected field, so the next apply sends it again.
  EXPECT_EQ(MessageOf([&] { comm.SetCharSize(7); }), "Data bit configuration error.");

  line->RefuseState([](const CommLineSettings& s) { return s.BaudRate == 4800; });
  // Succeeds because the new rule objects only to 4800, and it replaces the rejected parity in the
  // record. Without this step the record would still hold cpbOdd.
  comm.SetParityBit(cpbNone);
  EXPECT_EQ(MessageOf([&] { comm.SetBitRate(4800); }), "Bitrate configuration error.");
  // The character time is updated only after a successful apply.
  EXPECT_EQ(comm.TransCharacterTime(), CharacterTimeMs(9600));

  line->RefuseTimeouts(true);
  EXPECT_EQ(MessageOf([&] { comm.SetTimeOutReceive(5); }), "Timeout configuration error.");
  line->RefuseSetupComm(true);
  EXPECT_EQ(MessageOf([&] { comm.SetBufLenTrans(5); }), "Comport buffer can not be ready.");
}

TEST_F(FakePortTest, OpenFailuresLeaveThePortClosed) {
  struct Case {
    const char* name;
    std::function<void()> script;
    const char* message;
    CommFailure failure;
  };
  const Case cases[] = {
      {"bit rate", [&] { line->RefuseState([](auto& s) { return s.BaudRate == 9600; }); },
       "通信速度の設定でエラーが発生しました", CommFailure::BitRate},
      {"flow control", [&] { line->RefuseState([](auto& s) { return s.Flags == 0x2017; }); },
       "通信フロー制御の設定で失敗しました", CommFailure::FlowCtrl},
      {"xoff, the last setter", [&] { line->RefuseState([](auto& s) { return s.XoffChar == 0; }); },
       "Xoff文字の設定でエラーが発生しました", CommFailure::XoffChar},
      {"buffers", [&] { line->RefuseSetupComm(true); },
       "通信用ポートのバッファを準備できませんでした", CommFailure::BufLen},
  };
  // Gives the last case something to catch. The record holds 0 in this field only once the final
  // setter has run, so the rule lets the earlier applies through and refuses that one.
  comm.SetXoffChar(0);
  for (const Case& c : cases) {
    // Lifts the refusals of the previous case, which would otherwise fail the open at the wrong
    // step.
    line->RefuseState(nullptr);
    line->RefuseSetupComm(false);
    c.script();
    const std::optional<ECommError> error = ErrorOf([&] { comm.Open(); });
    ASSERT_TRUE(error) << c.name;
    EXPECT_STREQ(error->what(), c.message) << c.name;
    // The device opened; what failed was a step after it.
    EXPECT_EQ(error->Failure(), c.failure) << c.name;
    // OpenFailure describes why a device could not be opened. Here it did open, so the kind stays
    // None and Failure names the step that went wrong.
    EXPECT_EQ(error->OpenFailure().kind, OpenErrorKind::None) << c.name;
    EXPECT_FALSE(comm.IsOpen()) << c.name;
    // Open has to release the device itself when a later step fails; otherwise the next case would
    // find the port in use.
    EXPECT_FALSE(line->DeviceOpen()) << c.name;
  }
  // The tear-down went through Close: DTR and RTS dropped.
  EXPECT_FALSE(line->CallsNamed("Escape").empty());

  comm.SetDevicePath("/dev/nothing-here");
  comm.SetLanguage(clEnglish);
  const std::optional<ECommError> absent = ErrorOf([&] { comm.Open(); });
  ASSERT_TRUE(absent);
  EXPECT_STREQ(absent->what(), "Can not open port.");
  EXPECT_EQ(absent->Failure(), CommFailure::OpenFailed);
  // The message is the same for a missing device and a busy one. Only the kind tells them apart.
  EXPECT_EQ(absent->OpenFailure().kind, OpenErrorKind::Absent);
  EXPECT_FALSE(comm.IsOpen());

  // An opener that gives no reason still fails the open, as one of unknown cause.
  TCommX silent{ui, [](const std::string&) { return OpenedDevice{}; }};
  const std::optional<ECommError> unknown = ErrorOf([&] { silent.Open(); });
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->Failure(), CommFailure::OpenFailed);
  EXPECT_EQ(unknown->OpenFailure().kind, OpenErrorKind::Other);
}

TEST_F(FakePortTest, ASecondComponentCannotOpenAPortInUse) {
  comm.Open();
  TCommX second{ui, ports.Opener()};
  second.SetDevicePath(kPath);
  const std::optional<ECommError> error = ErrorOf([&] { second.Open(); });
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->what(), "ポートをオープンできませんでした");
  // Busy, where a path with no device gives Absent under the same message.
  EXPECT_EQ(error->OpenFailure().kind, OpenErrorKind::Busy);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_TRUE(comm.IsOpen());
}

TEST_F(FakePortTest, ChangingThePortWhileOpenReopensOrEndsClosed) {
  auto other = ports.Line("/dev/fake1");
  comm.Open();
  const PortOpening first = comm.Opening();
  comm.SetDevicePath("/dev/fake1");
  EXPECT_TRUE(comm.IsOpen());
  EXPECT_NE(comm.Opening(), first);  // what was learned on the first opening is not kept
  EXPECT_FALSE(line->DeviceOpen());
  EXPECT_TRUE(other->DeviceOpen());

  comm.SetLanguage(clEnglish);
  // The port in use is given up before the new one is known to open, and a failure does not go
  // back to it. The component ends closed, with neither device held.
  EXPECT_EQ(MessageOf([&] { comm.SetDevicePath("/dev/missing"); }), "Can not open port.");
  EXPECT_FALSE(comm.IsOpen());
  EXPECT_FALSE(other->DeviceOpen());
}

TEST_F(FakePortTest, CloseDropsDtrThenRtsFirstAndTheDestructorCloses) {
  const auto since = Clock::now();
  {
    // Shares the fixture's ui, so its pauses land in the fixture's vector. Leaving the block runs
    // the destructor, which is the only thing that closes this port.
    TCommX scoped{ui, ports.Opener()};
    scoped.SetDevicePath(kPath);
    scoped.SetFlowCtrl(cfcNone);
    scoped.Open();
    EXPECT_TRUE(line->Dtr());
    EXPECT_TRUE(line->Rts());
    EXPECT_EQ(pauses, std::vector<int>{pauses::Ms(pauses::kAfterOpen)}) << "the line settles";
    // Leaves only the pauses of closing for the check after the block.
    pauses.clear();
  }
  // Closing gives the lines, then the workers, their time.
  EXPECT_EQ(pauses, (std::vector<int>{pauses::Ms(pauses::kLinesDown),
                                      pauses::Ms(pauses::kWorkersStopping)}));
  EXPECT_FALSE(line->DeviceOpen());
  EXPECT_FALSE(line->Dtr());
  EXPECT_FALSE(line->Rts());
  std::vector<std::string> afterMask;
  bool seenMask = false;
  for (const auto& call : line->Calls()) {
    if (call.when < since) continue;
    // The flag is set further down, so the mask call that ends the opening is not collected
    // itself. Later mask calls are skipped because the worker may narrow the mask at a moment the
    // test cannot predict.
    if (seenMask && call.name != "SetCommMask") afterMask.push_back(call.name);
    if (call.name == "SetCommMask" && call.value == 0xC1) seenMask = true;
  }
  ASSERT_GE(afterMask.size(), 4u);
  EXPECT_EQ(afterMask[0], "Escape");
  EXPECT_EQ(afterMask[1], "Escape");
  // The interval includes the opening, so this also shows that Open sent no such command of its
  // own. cfcNone keeps the half-duplex RTS switching out of the list.
  EXPECT_EQ(EscapesSince(since),
            (std::vector<std::uint32_t>{static_cast<std::uint32_t>(CommEscape::ClrDtr),
                                        static_cast<std::uint32_t>(CommEscape::ClrRts)}));
  EXPECT_EQ(afterMask.back(), "CloseDevice");
}

// ---------------------------------------------------------------------------------------------
// Transmission

Bytes Pattern(std::size_t n) {
  Bytes bytes(n);
  // The term i * 7 alone repeats every 256 bytes, so blocks of 2048 would all look alike. Adding i
  // / 256 makes them differ: bytes 0, 2048 and 4096 are 0, 8 and 16, and swapped or repeated
  // blocks show up.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return bytes;
}

TEST_F(FakePortTest, WriteCutsBlocksOfBufLenTransAndKeepsTheOrder) {
  comm.Open();
  // Holding the output first keeps the worker from draining the queue before the counts are read.
  line->HoldWrites(true);
  const Bytes data = Pattern(5000);
  ASSERT_TRUE(comm.WriteText(data));
  EXPECT_EQ(comm.PendingByteCount(), 5000);
  // 5000 bytes are cut into 2048, 2048 and 904. The block the worker is already holding counts
  // too, both here and in the pending bytes.
  EXPECT_EQ(comm.QueuedBlockCount(), 3);
  ASSERT_TRUE(comm.Write("!", 1));
  line->HoldWrites(false);
  ASSERT_TRUE(PumpUntil([&] { return comm.PendingByteCount() == 0; }));
  // The single byte went out as a block of its own and was not added to the 904 bytes before it,
  // although there was room.
  EXPECT_EQ(line->WriteLengths(), (std::vector<std::int32_t>{2048, 2048, 904, 1}));
  Bytes expected = data;
  expected.push_back('!');
  EXPECT_EQ(line->Written(), expected);
  EXPECT_EQ(comm.QueuedBlockCount(), 0);
}

TEST_F(FakePortTest, AFrameWithNothingQueuedIsOnTheLineWhenWriteReturns) {
  comm.Open();
  ASSERT_TRUE(comm.Write("abc", 3));
  // Checked without pumping: with an empty queue the bytes are out before Write returns.
  EXPECT_EQ(line->Written(), (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(comm.PendingByteCount(), 0);
  // Output held by flow control: the frame waits with the worker and the next one behind it.
  line->HoldWrites(true);
  // True means accepted, not sent. Both writes return while the line is held, and their 2 + 1
  // bytes stay pending.
  ASSERT_TRUE(comm.Write("de", 2));
  ASSERT_TRUE(comm.Write("f", 1));
  EXPECT_EQ(comm.PendingByteCount(), 3);
  line->HoldWrites(false);
  ASSERT_TRUE(PumpUntil([&] { return comm.PendingByteCount() == 0; }));
  EXPECT_EQ(line->Written(), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST_F(FakePortTest, WriteWaitsAtThirtyTwoBlocksAndKeepsTheUiAlive) {
  // One byte per block, so the 40 bytes below need 40 blocks, more than the queue takes at once.
  comm.SetBufLenTrans(1);
  comm.Open();
  line->HoldWrites(true);
  std::atomic<bool> uiRanDuringWait{false};
  std::atomic<int> blocksSeenAtLimit{0};
  std::thread farEnd([&] {
    // Runs beside the test thread, which is shut inside WriteText until the hold is lifted. Only
    // another thread can watch the queue fill up and then release it.
    ASSERT_TRUE(line->WaitUntil([](const FakeLine& l) { return l.WritePendingLocked(); }, 5s));
    while (comm.QueuedBlockCount() < kMaxQueuedBlocks) std::this_thread::sleep_for(1ms);
    // Write is now stuck waiting for room; the UI thread must still take tasks.
    ui.Send([&] { uiRanDuringWait = true; });
    blocksSeenAtLimit = comm.QueuedBlockCount();
    // The first block is still held by the device, so no second write has been started.
    EXPECT_EQ(line->WriteLengths().size(), 1u);
    line->HoldWrites(false);
  });
  const Bytes data = Pattern(40);
  EXPECT_TRUE(comm.WriteText(data));
  // Joined before the flags are read, so the far end has finished setting them.
  farEnd.join();
  EXPECT_TRUE(uiRanDuringWait);
  EXPECT_EQ(blocksSeenAtLimit, kMaxQueuedBlocks);
  ASSERT_TRUE(PumpUntil([&] { return comm.PendingByteCount() == 0; }));
  EXPECT_EQ(line->Written(), data);
}

TEST_F(FakePortTest, PurgeTransEndsAWriteHeldByFlowControl) {
  comm.Open();
  line->HoldWrites(true);
  ASSERT_TRUE(comm.WriteText(Pattern(3000)));
  // The first block has to be with the device before the purge. Purged while still queued, it
  // would leave no WriteAborted to find below.
  ASSERT_TRUE(line->WaitUntil([](const FakeLine& l) { return l.WritePendingLocked(); }, 5s));
  comm.PurgeTrans();
  EXPECT_EQ(comm.PendingByteCount(), 0);
  EXPECT_EQ(comm.QueuedBlockCount(), 0);
  EXPECT_TRUE(line->Written().empty());
  EXPECT_EQ(line->CallsNamed("WriteAborted").size(), 1u);
  EXPECT_EQ(line->WriteLengths().size(), 1u);  // the second block was never started

  // The discard is over: later output goes out again.
  line->HoldWrites(false);
  ASSERT_TRUE(comm.WriteText({'o', 'k'}));
  ASSERT_TRUE(PumpUntil([&] { return comm.PendingByteCount() == 0; }));
  EXPECT_EQ(line->Written(), (Bytes{'o', 'k'}));
}

TEST_F(FakePortTest, AnErrorReportDuringPurgeTransDoesNotDeadlock) {
  std::vector<std::int32_t> errors;
  comm.OnError = [&](TCustomCommX&, std::int32_t state) { errors.push_back(state); };
  comm.Open();
  line->HoldWrites(true);
  ASSERT_TRUE(comm.Write("abc", 3));
  ASSERT_TRUE(line->WaitUntil([](const FakeLine& l) { return l.WritePendingLocked(); }, 5s));
  // The aborted write finds an overrun; its report needs the UI thread, which is in PurgeTrans.
  line->SetPendingErrors(kCeOverrun | kCeBreak);
  comm.PurgeTrans();
  EXPECT_EQ(comm.PendingByteCount(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
  // The break flag is not part of the state handed to OnError. It has an event of its own, and no
  // OnBreak handler is set here.
  EXPECT_EQ(errors, (std::vector<std::int32_t>{kCeOverrun}));
}

TEST_F(FakePortTest, AHandlerThatThrowsDuringPurgeTransSurfacesAfterThePurge) {
  comm.OnError = [](TCustomCommX&, std::int32_t) { throw std::runtime_error("handler"); };
  comm.Open();
  line->HoldWrites(true);
  ASSERT_TRUE(comm.Write("abc", 3));
  ASSERT_TRUE(line->WaitUntil([](const FakeLine& l) { return l.WritePendingLocked(); }, 5s));
  line->SetPendingErrors(kCeFrame);
  // The handler runs while PurgeTrans waits for the worker, so its exception comes out of
  // PurgeTrans. It is passed on only after the queue has been emptied, as the next check shows.
  EXPECT_THROW(comm.PurgeTrans(), std::runtime_error);
  EXPECT_EQ(comm.PendingByteCount(), 0);
  // The discard is over despite the exception.
  line->HoldWrites(false);
  ASSERT_TRUE(comm.Write("z", 1));
  ASSERT_TRUE(PumpUntil([&] { return comm.PendingByteCount() == 0; }));
  EXPECT_EQ(line->Written(), (Bytes{'z'}));
}

TEST_F(FakePortTest, AWriteHeldPastTimeOutTransEndsQuietly) {
  std::vector<std::int32_t> errors;
  comm.OnError = [&](TCustomCommX&, std::int32_t state) { errors.push_back(state); };
  comm.SetTimeOutTrans(30);
  comm.Open();
  line->HoldWrites(true);
  ASSERT_TRUE(comm.Write("abc", 3));
  // The bytes of a timed-out write are dropped from the count as well, so the queue does not stay
  // blocked behind them. A caller cannot tell from the count alone whether they were sent.
  ASSERT_TRUE(PumpUntil([&] { return comm.PendingByteCount() == 0; }));
  EXPECT_EQ(line->CallsNamed("WriteTimedOut").size(), 1u);
  EXPECT_TRUE(line->Written().empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(FakePortTest, HalfDuplexModesSwitchRtsAroundEachBatch) {
  // 300 bit/s: a character time of 34 ms, long enough to see the steps apart.
  comm.SetBitRate(300);
  struct Case {
    TCommFlowCtrls mode;
    std::vector<CommEscape> escapes;
  };
  const Case cases[] = {
      {cfcHalfHigh, {CommEscape::SetRts, CommEscape::ClrRts}},
      {cfcHalfLow, {CommEscape::ClrRts, CommEscape::SetRts}},
      {cfcNone, {}},
  };
  comm.Open();
  for (const Case& c : cases) {
    comm.SetFlowCtrl(c.mode);
    const auto sent = Clock::now();
    ASSERT_TRUE(comm.Write("ab", 2));
    // Falls within the 50 ms wait before the batch starts, so both writes share one pair of RTS
    // switches. Two batches would give four commands and fail the count below.
    ASSERT_TRUE(comm.Write("cd", 2));
    ASSERT_TRUE(PumpUntil([&] { return comm.PendingByteCount() == 0; }));
    // The pending count reaches zero before RTS is switched back, one character time later, so the
    // calls cannot be examined yet.
    std::this_thread::sleep_for(100ms);  // past the end-of-batch step

    std::vector<FakeLine::Call> escapes, writes;
    for (const auto& call : line->Calls()) {
      if (call.when < sent) continue;
      if (call.name == "Escape") escapes.push_back(call);
      // A block may reach the device through either call, depending on the path it took, and both
      // count as output.
      if (call.name == "StartWrite" || call.name == "WriteNow") writes.push_back(call);
    }
    ASSERT_FALSE(writes.empty());
    ASSERT_EQ(escapes.size(), c.escapes.size()) << c.mode;
    if (c.escapes.empty()) continue;
    EXPECT_EQ(escapes[0].value, static_cast<std::uint32_t>(c.escapes[0]));
    EXPECT_EQ(escapes[1].value, static_cast<std::uint32_t>(c.escapes[1]));
    // 50 ms, the switch, one character time, the writes, one character time, the switch back.
    EXPECT_GE(escapes[0].when - sent, 45ms);
    EXPECT_GE(writes.front().when - escapes[0].when, 30ms);
    EXPECT_GE(escapes[1].when - writes.back().when, 30ms);
  }
}

// ---------------------------------------------------------------------------------------------
// Reception

TEST_F(FakePortTest, ReadTakesWaitingBytesAtOnceAndWaitsForTheCountOtherwise) {
  comm.SetTimeOutReceive(2000);
  comm.Open();
  std::uint8_t buffer[8] = {};

  line->Send({1, 2, 3, 4, 5});
  // Fewer bytes than asked for is a normal result: what is already waiting is returned without
  // using the timeout.
  EXPECT_EQ(comm.Read(buffer, 8), 5);
  EXPECT_EQ(buffer[4], 5);

  line->Send({1, 2, 3});
  EXPECT_EQ(comm.Read(buffer, 5), 3);  // bytes waiting: no wait for the rest

  std::thread farEnd([&] {
    std::this_thread::sleep_for(30ms);
    line->Send({6, 7});
    std::this_thread::sleep_for(30ms);
    line->Send({8, 9, 10});
  });
  const auto start = Clock::now();
  // Nothing is waiting when this read starts, so it waits for the full count and gathers both
  // pieces: 6 and 7 first, then 8, 9 and 10.
  EXPECT_EQ(comm.Read(buffer, 5), 5);
  EXPECT_LT(Clock::now() - start, 1500ms);  // well before the 2000 ms timeout
  EXPECT_EQ(buffer[0], 6);
  EXPECT_EQ(buffer[4], 10);
  farEnd.join();

  // A missing buffer counts as a failure, -1, while a read that merely runs out of time returns 0,
  // as the two reads after it show.
  EXPECT_EQ(comm.Read(nullptr, 5), -1);
  comm.SetTimeOutReceive(0);
  EXPECT_EQ(comm.Read(buffer, 5), 0);
  comm.SetTimeOutReceive(50);
  EXPECT_EQ(comm.Read(buffer, 5), 0);
}

TEST_F(FakePortTest, AHandlerThatPurgesOrClosesEndsThePendingRead) {
  comm.SetTimeOutReceive(3000);
  comm.Open();
  std::uint8_t buffer[4];
  // The purge has to come first, because it leaves the port open for the second round; after the
  // close no read could wait any more.
  for (bool close : {false, true}) {
    std::thread other([&] {
      std::this_thread::sleep_for(30ms);
      // Read is waiting on the UI thread at this point, so the task can end it only because Read
      // processes messages while it waits.
      ui.Send([&] {
        if (close)
          comm.Close();
        else
          comm.PurgeReceive();
      });
    });
    // The -1 sets an interrupted read apart from one that timed out, which would give 0 after 3000
    // ms.
    EXPECT_EQ(comm.Read(buffer, 4), -1) << (close ? "close" : "purge");
    other.join();
  }
  EXPECT_FALSE(comm.IsOpen());
  EXPECT_FALSE(line->DeviceOpen());
}

TEST_F(FakePortTest, LineEventsBecomeEventsInTheOrderErrorBreakReceived) {
  std::vector<std::string> seen;
  comm.OnError = [&](TCustomCommX& sender, std::int32_t state) {
    EXPECT_EQ(&sender, &comm);
    seen.push_back("error " + std::to_string(state));
  };
  comm.OnBreak = [&](TCustomCommX&) { seen.push_back("break"); };
  comm.OnReceive = [&](TCustomCommX&, std::int32_t size) {
    seen.push_back("receive " + std::to_string(size));
  };
  comm.Open();

  struct Case {
    Bytes bytes;
    std::uint32_t flags;
    std::vector<std::string> expected;
  };
  // The number is the sum of the reported flags, so overrun and framing together give 2 + 8 = 10.
  // In the last case kCeRxOver is sent along but left out, and the state stays 8.
  const Case cases[] = {
      {{}, kCeFrame, {"error 8"}},
      {{}, kCeRxParity, {"error 4"}},
      {{}, kCeOverrun | kCeFrame, {"error 10"}},
      {{}, kCeBreak, {"break"}},
      {{0x41, 0x42}, kCeFrame | kCeBreak | kCeRxOver, {"error 8", "break", "receive 2"}},
  };
  for (const Case& c : cases) {
    seen.clear();
    line->Send(c.bytes, c.flags);
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= c.expected.size(); }));
    // The expected events have arrived by now. The extra time and the pump after it let a surplus
    // event appear and fail the comparison.
    std::this_thread::sleep_for(20ms);
    ui.ProcessMessages();
    EXPECT_EQ(seen, c.expected);
    // The handlers do not read the line, so bytes left by a case have to be cleared to stay out of
    // later sizes.
    comm.PurgeReceive();
  }

  // Overflow alone is never reported. A break sent after it comes through behind anything the
  // overflow could have caused, so once the break is seen the overflow has had its turn.
  seen.clear();
  line->Send({}, kCeRxOver);
  line->Send({}, kCeBreak);
  ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
  ui.ProcessMessages();
  EXPECT_EQ(seen, std::vector<std::string>{"break"});
}

TEST_F(FakePortTest, ReceiveIsNotRaisedForBytesAlreadyRead) {
  int receives = 0;
  int breaks = 0;
  comm.OnReceive = [&](TCustomCommX&, std::int32_t) { ++receives; };
  comm.OnBreak = [&](TCustomCommX&) { ++breaks; };
  comm.Open();
  // The worker's notification for the bytes is queued, not yet run, when they are read.
  std::atomic<int> queued{0};
  // The waker is used here to notice that the worker has queued something. The loop below sleeps
  // instead of pumping, since pumping would run the notification before the bytes are read.
  ui.ExchangeWaker([&] { ++queued; });
  line->Send({1, 2, 3});
  const auto end = Clock::now() + 5s;
  while (queued == 0 && Clock::now() < end) std::this_thread::sleep_for(1ms);
  ui.ExchangeWaker({});
  ASSERT_GT(queued, 0) << "the worker never told of the bytes";
  std::uint8_t buffer[3];
  comm.SetTimeOutReceive(0);
  EXPECT_EQ(comm.Read(buffer, 3), 3);
  // Two breaks after it: the worker tells of the second only once it has told of everything
  // before, so by then the receive has had its turn.
  line->Send({}, kCeBreak);
  ASSERT_TRUE(PumpUntil([&] { return breaks == 1; }));
  line->Send({}, kCeBreak);
  ASSERT_TRUE(PumpUntil([&] { return breaks == 2; }));
  EXPECT_EQ(receives, 0);
}

TEST_F(FakePortTest, NotificationsWithoutHandlersChangeNothing) {
  comm.Open();
  line->Send({1, 2}, kCeFrame);
  std::this_thread::sleep_for(30ms);
  ui.ProcessMessages();
  // Nothing read the line: the two bytes are still waiting.
  EXPECT_EQ(line->InputCount(), 2);
}

TEST_F(FakePortTest, TheWorkerWaitsOnlyForEventsWithHandlers) {
  // With no mask call recorded yet, this returns a value that none of the waits below accept.
  const auto lastMask = [&] {
    const auto masks = line->CallsNamed("SetCommMask");
    return masks.empty() ? 0xFFFFFFFFu : masks.back().value;
  };
  comm.Open();
  // Nobody listens: replies must not wake the worker at all.
  ASSERT_TRUE(PumpUntil([&] { return lastMask() == 0; }));
  // These two bytes stay in the input and count later: the first receive event reports 2 + 1 = 3.
  // The framing error sent with them is not reported afterwards.
  line->Send({1, 2}, kCeFrame);

  // Handlers assigned while the port is open hear the next events, not the earlier ones.
  std::vector<std::int32_t> received, errors;
  comm.OnError = [&](TCustomCommX&, std::int32_t state) { errors.push_back(state); };
  comm.OnReceive = [&](TCustomCommX&, std::int32_t size) { received.push_back(size); };
  // The new mask has to be in place before the next byte is sent, or the worker might not be
  // waiting for it yet.
  ASSERT_TRUE(PumpUntil([&] { return lastMask() == (kEvRxChar | kEvErr); }));
  line->Send({3});
  ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received, (std::vector<std::int32_t>{3}));  // everything waiting by then
  EXPECT_TRUE(errors.empty());
  line->Send({}, kCeOverrun);
  ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, (std::vector<std::int32_t>{kCeOverrun}));

  comm.OnReceive = nullptr;
  comm.OnError = nullptr;
  EXPECT_FALSE(comm.OnReceive);
  // Taking the handlers away while the port is open narrows the mask again, so the worker goes
  // back to waiting for no event at all.
  ASSERT_TRUE(PumpUntil([&] { return lastMask() == 0; }));
}

TEST_F(FakePortTest, ErrorsOfAFailedReadAreReportedInsideRead) {
  std::vector<std::int32_t> errors;
  comm.OnError = [&](TCustomCommX&, std::int32_t state) { errors.push_back(state); };
  comm.SetTimeOutReceive(3000);
  comm.Open();
  std::thread other([&] {
    std::this_thread::sleep_for(30ms);
    // Set before the purge that ends the read, so that the flag is there when the failing read
    // looks for errors.
    line->SetPendingErrors(kCeRxParity);
    ui.Send([&] { comm.PurgeReceive(); });
  });
  std::uint8_t buffer[4];
  EXPECT_EQ(comm.Read(buffer, 4), -1);
  other.join();
  // Checked without pumping after the read: the handler has already been called by the time Read
  // returns -1.
  EXPECT_EQ(errors, (std::vector<std::int32_t>{kCeRxParity}));
}

}  // namespace
}  // namespace palvek
