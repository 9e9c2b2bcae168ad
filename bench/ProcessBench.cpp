// Whole processes: how long the windows take to appear and how much memory the program and the
// command-line tool need at their peak.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "bench/Benches.h"
#include "bench/ChildProcess.h"
#include "sim/SimHost.h"

namespace palvek::bench {

namespace {

struct Peak {
  double mb = 0;
  std::string who;
};

void GuiStart(Report& report, const std::string& program, int starts, Peak& peak) {
  // No display is needed, and none may interfere with the timing.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<double> ms;
  double rss = 0;
  for (int i = 0; i < starts; ++i) {
    const ChildResult child = RunChild({program});
    const auto at = child.output.find("shown_ns=");
    if (child.exitCode != 0 || at == std::string::npos) continue;
    const long long shown = std::atoll(child.output.c_str() + at + 9);
    ms.push_back(static_cast<double>(shown - child.startNs) / 1e6);
    rss = std::max(rss, child.peakRssMb);
  }
  if (ms.empty()) {
    report.Note("gui_start_ms", "-", "palvek_gui_start did not show its window");
    return;
  }
  report.Add("gui_start_ms", Median(ms), 0,
             "process start to first paint, offscreen, median of " + std::to_string(ms.size()) +
                 "; target <= 300");
  report.Note("gui_peak_rss_mb", Format(rss, 1), "palvek windows at start");
  if (rss > peak.mb) peak = {rss, "GUI start"};
}

void CliRead(Report& report, const std::string& program, Peak& peak) {
  sim::SimHost sim;
  const ChildResult child = RunChild({program, "read", "--port", sim.SlavePath()});
  if (child.exitCode != 0) {
    report.Note("cli_peak_rss_mb", "-",
                "palvekctl read ended with status " + std::to_string(child.exitCode));
    return;
  }
  report.Note("cli_peak_rss_mb", Format(child.peakRssMb, 1), "palvekctl read on the simulator");
  if (child.peakRssMb > peak.mb) peak = {child.peakRssMb, "palvekctl read"};
}

// One palvekctl read in a new process against sim, keeping what it learns in stateDir; its wall
// time in seconds, or a negative value when it failed.
double TimedRead(const std::string& program, const sim::SimHost& sim, const std::string& stateDir) {
  setenv("PALVEK_STATE_DIR", stateDir.c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  const ChildResult child = RunChild({program, "read", "--port", sim.SlavePath()});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return child.exitCode == 0 ? took.count() : -1;
}

// A new process reading a servo at 1.25M that an earlier process found, against a new process
// whose read needs no miss at all (board and servo at the first rate and speed tried). Both
// against the simulator with realistic timing, where each missed speed costs the board's 1.5 s
// servo timeout.
void NewProcessRead(Report& report, const std::string& program, int rounds) {
  namespace fs = std::filesystem;
  const fs::path state =
      fs::temp_directory_path() / ("palvek-bench-state-" + std::to_string(getpid()));
  std::vector<double> remembered;
  std::vector<double> noMiss;
  for (int i = 0; i < rounds; ++i) {
    fs::remove_all(state);
    sim::SimOptions plain;
    plain.realistic = true;
    sim::SimHost first(plain);
    const double baseline = TimedRead(program, first, state.string());
    fs::remove_all(state);
    sim::SimOptions fast = plain;
    fast.servoSpeedIndex = 2;
    sim::SimHost second(fast);
    const double earlier = TimedRead(program, second, state.string());
    const double later = TimedRead(program, second, state.string());
    if (baseline > 0 && earlier > 0 && later > 0) {
      noMiss.push_back(baseline);
      remembered.push_back(later);
    }
  }
  fs::remove_all(state);
  setenv("PALVEK_STATE_DIR", "", 1);
  if (remembered.empty()) {
    report.Note("new_process_read_vs_first", "-", "palvekctl read failed on the simulator");
    return;
  }
  const double ratio = Median(remembered) / Median(noMiss);
  report.Add("new_process_read_vs_first", ratio, 3,
             "read of a servo left at 1.25M " + Format(Median(remembered), 2) + " s vs " +
                 Format(Median(noMiss), 2) + " s needing no miss, median of " +
                 std::to_string(remembered.size()) + "; target <= 1.2");
}

}  // namespace

void RunProcessBench(Report& report, const std::string& guiStart, const std::string& cli,
                     int starts) {
  // Nothing the processes learn reaches the user's own state folder, nor comes from it.
  setenv("PALVEK_STATE_DIR", "", 1);
  Peak peak;
  if (!guiStart.empty()) GuiStart(report, guiStart, starts, peak);
  if (!cli.empty()) CliRead(report, cli, peak);
  if (!cli.empty()) NewProcessRead(report, cli, std::min(starts, 5));
  if (peak.mb > 0) report.Add("peak_rss_mb", peak.mb, 1, peak.who + "; target <= 60");
}

}  // namespace palvek::bench
