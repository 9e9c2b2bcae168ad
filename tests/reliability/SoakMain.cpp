// Long runs against the simulated board: many open/close cycles, many transactions and many ROM
// writes, watching this process's open descriptors, threads and resident memory for growth and
// counting every transaction or write that did not come out as it should. Not a test: run by
// scripts/soak, which reports the figures.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "board/BoardLink.h"
#include "servo/ServoOperations.h"
#include "servo/SpeedTable.h"
#include "sim/SimHost.h"
#include "tests/support/Recorders.h"
#include "tests/support/ServoRig.h"
#include "tests/support/SimLink.h"

namespace {

using namespace palvek;

struct Usage {
  long fds = 0;
  long threads = 0;
  long rssKb = 0;
  long heapKb = 0;  // allocated and not freed: growth here is ours, not the allocator's
};

long CountEntries(const char* dir) {
  long n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

Usage Measure() {
  Usage u;
  u.fds = CountEntries("/proc/self/fd");
  u.threads = CountEntries("/proc/self/task");
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) u.rssKb = std::atol(line.c_str() + 6);
  u.heapKb = static_cast<long>(mallinfo2().uordblks / 1024);
  return u;
}

void Report(const char* phase, long done, long failed, const Usage& start, const Usage& end,
            double seconds) {
  std::printf(
      "%-12s %8ld done %6ld failed  fds %ld -> %ld  threads %ld -> %ld  rss %ld -> %ld kB"
      "  heap %ld -> %ld kB  %.0f s\n",
      phase, done, failed, start.fds, end.fds, start.threads, end.threads, start.rssKb, end.rssKb,
      start.heapKb, end.heapKb, seconds);
  std::fflush(stdout);
}

// What the monitor saw of a failed transaction, to tell a slow reply from a lost one.
void PrintFailure(const char* what, long number, const test::RecordingMonitor& monitor,
                  const sim::SimHost& sim) {
  std::printf("%s %ld failed:", what, number);
  for (const std::string& line : monitor.lines) std::printf(" [%s]", line.c_str());
  std::printf("  the board saw:");
  for (const sim::LogEntry& e : sim.Log())
    std::printf(" %s%zu bytes at %d%s", e.fromHost ? "<-" : "->", e.frame.size(), e.lineRate,
                e.discarded ? " (discarded)" : "");
  // A frame that was only slow shows up here; a lost one never does.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::printf("; a second later:");
  for (const sim::LogEntry& e : sim.Log())
    std::printf(" %s%zu bytes at %d%s", e.fromHost ? "<-" : "->", e.frame.size(), e.lineRate,
                e.discarded ? " (discarded)" : "");
  std::printf("\n");
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

sim::SimOptions FastBoard() {
  sim::SimOptions o;
  o.boardRate = 1250000;
  o.servoId = 5;
  return o;
}

bool Probe(BoardLink& board) {
  Bytes reply;
  return board.MemRead(reply, board::kConfigAddress, 2);
}

// Board transactions, each in a port opened for it alone (open/close cycles) or all in one
// open port. Measured once `settle` have run, so that lazy allocations have settled.
int Probes(const char* phase, long count, bool reopenEachTime, long settle, long reportEvery) {
  if (count <= 0) return 0;
  test::SimLink link(FastBoard());
  link.ui.realTime = true;  // a long run stands for the program's, pauses and all
  if (reopenEachTime) link.comm.Close();
  test::RecordingMonitor monitor;
  BoardLink board(link.comm, link.ui, monitor);
  long failed = 0;
  const auto begin = std::chrono::steady_clock::now();
  Usage start;
  for (long i = 0; i < count; ++i) {
    if (reopenEachTime) link.comm.Open();
    if (!Probe(board)) {
      ++failed;
      PrintFailure(phase, i + 1, monitor, link.sim);
    }
    if (reopenEachTime) link.comm.Close();
    monitor.lines.clear();
    // The simulator's log and the recorded pauses would grow, not the program.
    link.sim.ClearLog();
    link.ui.pauses.clear();
    if (i + 1 == settle) start = Measure();
    if ((i + 1) % reportEvery == 0 || i + 1 == count)
      Report(phase, i + 1, failed, start, Measure(), Since(begin));
  }
  return failed == 0 ? 0 : 1;
}

const char* RomOutcome(bool written, bool untouched) {
  if (written) return "fully written";
  return untouched ? "ROM untouched" : "ROM CHANGED to something else";
}

// A write that failed: where it stopped, the last lines it exchanged, and what the servo holds.
void PrintWriteFailure(long number, const test::RecordingProgress& progress,
                       const test::RecordingMonitor& monitor, const sim::ServoState& servo,
                       const char* outcome) {
  std::printf("write %ld failed at \"%s\":", number,
              progress.steps.empty() ? "" : progress.steps.back().c_str());
  const std::size_t shown = std::min<std::size_t>(monitor.lines.size(), 3);
  for (std::size_t k = monitor.lines.size() - shown; k < monitor.lines.size(); ++k)
    std::printf(" [%.60s]", monitor.lines[k].c_str());
  std::printf("; servo ID %d, speed %d, %s\n", servo.id, servo.speedIndex, outcome);
  std::fflush(stdout);
}

// Writes a new ID and speed again and again. A write that succeeds must leave exactly the first
// image with the new speed field, and the new ID; one that fails must leave the ROM either as
// it was or fully written, never anything else.
int Writes(long count) {
  if (count <= 0) return 0;
  test::ServoRig rig(FastBoard());
  rig.link.ui.realTime = true;  // a long run stands for the program's, pauses and all
  test::SimLink& link = rig.link;
  ServoOperations& ops = rig.ops;
  const auto original = link.sim.Servo().rom;
  long failed = 0;
  long lost = 0;
  const auto begin = std::chrono::steady_clock::now();
  Usage start = Measure();
  for (long i = 0; i < count; ++i) {
    const int id = static_cast<int>(i % 32);
    const int speed = static_cast<int>(i % 3);
    const auto before = link.sim.Servo().rom;
    const bool ok = ops.RunWrite(id, speed).ok();
    auto expected = original;
    const int code = RomSpeedCodes[speed];
    expected[26] = static_cast<std::uint8_t>(code / 16);
    expected[27] = static_cast<std::uint8_t>(code % 16);
    const sim::ServoState servo = link.sim.Servo();
    const bool written = servo.rom == expected && servo.id == id && servo.speedIndex == speed;
    const bool untouched = servo.rom == before;
    if (!ok) {
      ++failed;
      PrintWriteFailure(i + 1, rig.progress, rig.monitor, servo, RomOutcome(written, untouched));
    }
    if (ok ? !written : !(servo.rom == expected || untouched)) ++lost;
    rig.journal.clear();
    rig.host.messages.clear();
    rig.progress.steps.clear();
    rig.monitor.lines.clear();
    link.ui.pauses.clear();
    link.sim.ClearLog();
    if ((i + 1) % 50 == 0 || i + 1 == count) {
      Report("writes", i + 1, failed, start, Measure(), Since(begin));
      std::printf("%-12s %8ld ROM images other than the old one or the new one\n", "", lost);
    }
  }
  return failed == 0 && lost == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  long cycles = 1000;
  long transactions = 100000;
  long writes = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const long value = std::atol(argv[i + 1]);
    if (option == "--cycles") {
      cycles = value;
    } else if (option == "--transactions") {
      transactions = value;
    } else if (option == "--writes") {
      writes = value;
    } else {
      std::fprintf(stderr, "usage: palvek_soak [--cycles N] [--transactions N] [--writes N]\n");
      return 2;
    }
  }
  int status = Probes("transactions", transactions, false, 100, 10000);
  status |= Probes("open/close", cycles, true, 10, 100);
  status |= Writes(writes);
  return status;
}
