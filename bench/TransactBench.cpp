// One transaction (10-byte probe out, 5-byte reply back) through BoardLink::Transact and
// TCommX, against the floor: the same exchange as a plain blocking poll/read loop on the same
// pseudo-terminal and the same responder. The two alternate in blocks so that the load of the
// machine falls on both alike.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "bench/Benches.h"
#include "bench/BoardPort.h"
#include "bench/PtyResponder.h"
#include "board/BoardLink.h"
#include "serial/CommX.h"
#include "serial/PlainUiThread.h"
#include "tests/support/DiscardingMonitor.h"

namespace palvek::bench {

namespace {

// The floor: write the probe, then poll and read until the whole reply is in.
bool FloorTransaction(int fd) {
  std::size_t sent = 0;
  while (sent < kProbeFrame.size()) {
    const ssize_t n = ::write(fd, kProbeFrame.data() + sent, kProbeFrame.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  std::uint8_t reply[16];
  std::size_t got = 0;
  while (got < kProbeReply.size()) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, reply + got, kProbeReply.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool CommTransaction(BoardLink& link) {
  Bytes frame = kProbeFrame;
  int expected = static_cast<int>(kProbeReply.size());
  return link.Transact(frame, expected);
}

struct Series {
  std::vector<double> wallUs;
  std::int64_t cpuNs = 0;
  long sleeps = 0;  // voluntary context switches of the whole process: every thread's wake-ups
  int failures = 0;
};

long VoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

template <typename Exchange>
void RunBlock(Series& series, int count, Exchange exchange) {
  const std::int64_t cpuStart = ProcessCpuNs();
  const long sleepsStart = VoluntarySwitches();
  for (int i = 0; i < count; ++i) {
    const std::int64_t start = NowNs();
    const bool ok = exchange();
    const std::int64_t end = NowNs();
    if (ok)
      series.wallUs.push_back(static_cast<double>(end - start) / 1000.0);
    else
      ++series.failures;
  }
  series.cpuNs += ProcessCpuNs() - cpuStart;
  series.sleeps += VoluntarySwitches() - sleepsStart;
}

double Transactions(const Series& s) {
  return static_cast<double>(s.wallUs.size() + static_cast<std::size_t>(s.failures));
}

double CpuPerTransactionUs(const Series& s) {
  return static_cast<double>(s.cpuNs) / 1000.0 / Transactions(s);
}

double SleepsPerTransaction(const Series& s) {
  return static_cast<double>(s.sleeps) / Transactions(s);
}

}  // namespace

void RunTransactBench(Report& report, int rounds, int perRound) {
  PtyResponder responder;
  // Held open throughout, so the pty never hangs up between rounds.
  const int floorFd = ::open(responder.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (floorFd < 0) throw std::runtime_error("cannot open the pty for the plain loop");
  // Raw of its own accord: the component puts the line back as it found it when it closes.
  termios raw{};
  if (::tcgetattr(floorFd, &raw) != 0) throw std::runtime_error("cannot read the pty's settings");
  ::cfmakeraw(&raw);
  if (::tcsetattr(floorFd, TCSANOW, &raw) != 0)
    throw std::runtime_error("cannot make the pty raw for the plain loop");

  PlainUiThread ui;
  TCommX comm(ui);
  SetUpBoardPort(comm, responder.SlavePath());
  test::DiscardingMonitor monitor;
  BoardLink link(comm, ui, monitor);

  // The component is closed while the plain loop runs: its line-event worker watches the same
  // tty and would wake on the plain loop's replies, charging the floor with the component's
  // costs. The plain loop starts in the second round, and the rounds are one more than the
  // floor's blocks.
  Series discard;
  Series floor;
  Series transact;
  for (int round = 0; round < rounds; ++round) {
    if (round > 0) {
      RunBlock(discard, 20, [&] { return FloorTransaction(floorFd); });
      RunBlock(floor, perRound, [&] { return FloorTransaction(floorFd); });
    }
    comm.Open();
    RunBlock(discard, 20, [&] { return CommTransaction(link); });
    RunBlock(transact, perRound, [&] { return CommTransaction(link); });
    if (round + 1 < rounds) comm.Close();  // the silent wait below needs the port open
  }

  const double floorUs = Median(floor.wallUs);
  const double transactUs = Median(transact.wallUs);
  const double floorCpu = CpuPerTransactionUs(floor);
  const double transactCpu = CpuPerTransactionUs(transact);
  const std::string n = std::to_string(transact.wallUs.size()) + " each, alternating";
  report.Add("transact_us_median", transactUs, 1,
             "p90 " + Format(Percentile(transact.wallUs, 0.9), 1) + " us; " + n);
  report.Add("floor_us_median", floorUs, 1,
             "p90 " + Format(Percentile(floor.wallUs, 0.9), 1) + " us; plain poll/read loop");
  report.Add("transact_vs_floor", transactUs / floorUs, 2, "target <= 1.3");
  report.Note("transact_cpu_us", Format(transactCpu, 1), "process CPU per transaction");
  report.Note("floor_cpu_us", Format(floorCpu, 1), "process CPU per transaction");
  report.Add("transact_cpu_vs_floor", transactCpu / floorCpu, 2, "target <= 1.5");
  report.Note("transact_wakeups", Format(SleepsPerTransaction(transact), 2),
              "thread sleeps per transaction (load-independent); plain loop: " +
                  Format(SleepsPerTransaction(floor), 2));
  if (transact.failures + floor.failures > 0)
    report.Note("failed_transactions",
                std::to_string(transact.failures) + " / " + std::to_string(floor.failures),
                "Transact / plain loop; left out of the medians");

  // A board that never answers: the whole receive timeout is spent waiting.
  responder.SetSilent(true);
  comm.SetTimeOutReceive(2000);
  const std::int64_t cpuStart = ProcessCpuNs();
  const std::int64_t start = NowNs();
  Bytes frame = kProbeFrame;
  int expected = static_cast<int>(kProbeReply.size());
  link.Transact(frame, expected);
  const double wallNs = static_cast<double>(NowNs() - start);
  const double cpuNs = static_cast<double>(ProcessCpuNs() - cpuStart);
  responder.SetSilent(false);
  report.Add("silent_wait_cpu_percent", 100.0 * cpuNs / wallNs, 2,
             "Read of a silent board, " + Format(wallNs / 1e6, 0) + " ms; target <= 2");

  comm.Close();
  ::close(floorFd);
}

}  // namespace palvek::bench
