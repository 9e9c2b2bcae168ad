// The read sequence and position moves as the user meets them, against the simulator with line
// timing. The read is compared with its minimum: what the simulated line, board and servo
// take (each frame's characters at its rate, the board's turnaround, the servo's bytes on its
// bus and its answer delay) plus the sequence's own fixed pauses. The difference is what the
// host side adds.
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/Benches.h"
#include "bench/BoardPort.h"
#include "serial/CommX.h"
#include "serial/PlainUiThread.h"
#include "servo/ServoOperations.h"
#include "sim/BoardModel.h"
#include "sim/ServoModel.h"
#include "sim/SimHost.h"
#include "tests/support/BoardFrames.h"
#include "tests/support/Recorders.h"

namespace palvek::bench {

namespace {

using std::chrono::microseconds;

// The read sequence's fixed pauses on success: before the first frame, and at the end.
constexpr double kReadPausesUs = (kReadStartPause + kEndPause) * 1000.0;
// The write's: before the first frame, after the ID write, and at the end.
constexpr double kWritePausesUs = (kWriteStartPause + kIdWritePause + kEndPause) * 1000.0;

// The board's memory as far as the timing depends on it: what a memory write stored there.
struct BoardShadow {
  Bytes commandArea;
  std::uint8_t busSpeed = 0;

  void Observe(const test::BoardRequest& request) {
    if (!request.IsMemWrite() || request.data.empty()) return;
    const int address = request.address;
    const Bytes& data = request.data;
    if (address == board::kCommandArea) commandArea = data;
    if (address <= board::kBusSpeedAddress &&
        address + static_cast<int>(data.size()) > board::kBusSpeedAddress)
      busSpeed = data[static_cast<std::size_t>(board::kBusSpeedAddress - address)];
  }
};

double CharUs(int rate) {
  return static_cast<double>(sim::CharTime(rate).count());
}

// The least time the simulated far end needs for the frames in `log`, starting from `servo`.
double LineMinimumUs(const std::vector<sim::LogEntry>& log, sim::ServoState servo) {
  BoardShadow shadow;
  double total = 0;
  const test::BoardFrames frames(log);
  for (const test::SentFrame& sent : frames.Sent()) {
    if (!sent.reply) continue;
    total += CharUs(sent.lineRate) * static_cast<double>(sent.frame.size()) +
             static_cast<double>(sim::kTurnaround.count()) +
             CharUs(sent.replyRate) * static_cast<double>(sent.reply->size());
    shadow.Observe(sent.request);
    if (sent.request.IsSend() && test::BoardFrames::Acknowledged(*sent.reply)) {
      const int count = sent.request.count;
      const Bytes command(
          shadow.commandArea.begin(),
          shadow.commandArea.begin() +
              std::min<std::size_t>(shadow.commandArea.size(), static_cast<std::size_t>(count)));
      const int speed = sim::SpeedIndexOfBusByte(shadow.busSpeed);
      const sim::ServoAnswer answer = sim::ServoHear(servo, command, speed, {});
      const double busChar =
          CharUs(sim::kBusRates[static_cast<std::size_t>(speed < 0 ? 0 : speed)]);
      total += static_cast<double>(sim::ServoAnswerDelay(answer.command).count()) +
               busChar * static_cast<double>(count + static_cast<int>(answer.bytes.size()) +
                                             sim::kEndOfAnswerChars);
    }
  }
  return total;
}

// A port on the simulator with the board link's line settings.
struct SimPort {
  explicit SimPort(const sim::SimOptions& options) : sim(options), comm(ui) {
    SetUpBoardPort(comm, sim.SlavePath());
    comm.Open();
  }
  sim::SimHost sim;
  PlainUiThread ui;
  TCommX comm;
  test::RecordingMonitor monitor;
  test::RecordingProgress progress;
  test::ScriptedHost host;
};

double MsSince(std::int64_t start) {
  return static_cast<double>(NowNs() - start) / 1e6;
}

void ReadOperation(Report& report, int reads) {
  sim::SimOptions options;
  options.realistic = true;
  SimPort port(options);

  std::vector<double> opMs;
  std::vector<double> minimumMs;
  int failures = 0;
  for (int i = 0; i < reads; ++i) {
    // Each read meets a board fresh from power-up, which answers the first probe, and new
    // operations that know nothing of it yet: a first contact.
    ServoOperations operations(port.comm, port.ui, port.monitor, port.progress, port.host);
    port.sim.SetBoardRate(115200);
    port.sim.ClearLog();
    const sim::ServoState servo = port.sim.Servo();
    const std::int64_t start = NowNs();
    const OperationResult result = operations.RunRead();
    const double ms = MsSince(start);
    if (!result.ok()) {
      ++failures;
      continue;
    }
    opMs.push_back(ms);
    minimumMs.push_back((kReadPausesUs + LineMinimumUs(port.sim.Log(), servo)) / 1000.0);
  }
  if (opMs.empty()) {
    report.Note("read_op_ms", "-", "every read failed");
    return;
  }
  const double op = Median(opMs);
  const double minimum = Median(minimumMs);
  report.Add("read_op_ms", op, 1,
             "RunRead, servo at 115.2k, " + std::to_string(opMs.size()) + " runs" +
                 (failures ? ", " + std::to_string(failures) + " failed" : ""));
  report.Note("read_op_minimum_ms", Format(minimum, 1),
              Format(kReadPausesUs / 1000.0, 0) + " ms of pauses + line, board and servo time");
  report.Add("read_op_vs_minimum", op / minimum, 3, "target <= 1.05");
}

// Read, write to another ID and speed, read again: what a user does with a new servo, in one
// open session. Its minimum sends every frame once, at the first try: the sequences' pauses
// and the line, board and servo time of exactly the frames a flow without a single miss sends.
// A second read is set against a first read of a fresh board that needs no miss.
void Flow(Report& report, int flows) {
  sim::SimOptions options;
  options.realistic = true;
  SimPort port(options);
  constexpr int kNewId = 12;
  constexpr int kNewSpeed = 2;

  std::vector<double> flowMs;
  std::vector<double> minimumMs;
  std::vector<double> againVsFirst;
  int failures = 0;
  for (int i = 0; i < flows; ++i) {
    ServoOperations operations(port.comm, port.ui, port.monitor, port.progress, port.host);
    port.sim.SetBoardRate(115200);
    port.sim.SetServo(sim::ServoState{});  // a new servo: ID 0 at 115.2k
    port.sim.ClearLog();
    const sim::ServoState servo = port.sim.Servo();
    const std::int64_t start = NowNs();
    const bool read = operations.RunRead().ok();
    const double firstReadMs = MsSince(start);
    const bool written = read && operations.RunWrite(kNewId, kNewSpeed).ok();
    const std::int64_t againStart = NowNs();
    const OperationResult check = operations.RunRead();
    const double againMs = MsSince(againStart);
    const double ms = MsSince(start);
    if (!written || !check.ok() || check.id != kNewId || check.speedIndex != kNewSpeed) {
      ++failures;
      continue;
    }
    flowMs.push_back(ms);
    minimumMs.push_back(
        (2 * kReadPausesUs + kWritePausesUs + LineMinimumUs(port.sim.Log(), servo)) / 1000.0);
    againVsFirst.push_back(againMs / firstReadMs);
  }
  if (flowMs.empty()) {
    report.Note("flow_s", "-", "every flow failed");
    return;
  }
  const std::string runs = std::to_string(flowMs.size()) + " runs" +
                           (failures ? ", " + std::to_string(failures) + " failed" : "");
  report.Add("flow_s", Median(flowMs) / 1000.0, 2,
             "read, write ID 12 at 1.25M, read, one session, " + runs);
  report.Note("flow_minimum_s", Format(Median(minimumMs) / 1000.0, 2),
              Format((2 * kReadPausesUs + kWritePausesUs) / 1e6, 2) +
                  " s of pauses + line, board and servo time of every frame sent once");
  report.Add("flow_vs_minimum", Median(flowMs) / Median(minimumMs), 3, "target <= 1.2");
  report.Add("read_again_vs_first", Median(againVsFirst), 3,
             "the flow's second read against its first (a fresh board, no miss); target <= 1.2");
}

void MoveRate(Report& report, double seconds) {
  sim::SimOptions options;
  options.realistic = true;
  options.boardRate = 1250000;
  options.servoSpeedIndex = 2;
  SimPort port(options);
  ServoOperations operations(port.comm, port.ui, port.monitor, port.progress, port.host);
  if (!operations.Commands().SetBusSpeed(2)) {
    report.Note("move_rate_hz", "-", "the simulated board did not take the bus speed");
    return;
  }
  port.sim.ClearLog();
  const sim::ServoState servo = port.sim.Servo();
  int moves = 0;
  const std::int64_t start = NowNs();
  const std::int64_t end = start + static_cast<std::int64_t>(seconds * 1e9);
  std::int64_t now = start;
  while (now < end) {
    operations.MovePosition(0, 3500 + (moves % 80) * 100);
    ++moves;
    now = NowNs();
  }
  const double elapsed = static_cast<double>(now - start) / 1e9;
  const double rate = moves / elapsed;
  const std::vector<sim::LogEntry> log = port.sim.Log();
  const double ceiling = moves / (LineMinimumUs(log, servo) / 1e6);
  // A move that the board did not acknowledge would make the rate look better than it is.
  const test::BoardFrames frames(log);
  const std::vector<test::SentFrame>& sent = frames.Sent();
  const auto acknowledged = std::count_if(sent.begin(), sent.end(), [](const test::SentFrame& s) {
    return s.request.IsSend() && s.reply && test::BoardFrames::Acknowledged(*s.reply);
  });
  report.Add("move_rate_hz", rate, 0,
             "MovePosition back to back at 1.25M, " + std::to_string(acknowledged) + " of " +
                 std::to_string(moves) + " acknowledged; the simulated line allows " +
                 Format(ceiling, 0));
}

}  // namespace

void RunSequenceBench(Report& report, int reads, double moveSeconds) {
  ReadOperation(report, reads);
  Flow(report, 3);
  MoveRate(report, moveSeconds);
}

}  // namespace palvek::bench
