// Whole processes: how long the windows take to appear and how much memory the program and the
// command-line tool need at their peak.
#include <cstdlib>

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

}  // namespace

void RunProcessBench(Report& report, const std::string& guiStart, const std::string& cli,
                     int starts) {
  Peak peak;
  if (!guiStart.empty()) GuiStart(report, guiStart, starts, peak);
  if (!cli.empty()) CliRead(report, cli, peak);
  if (peak.mb > 0) report.Add("peak_rss_mb", peak.mb, 1, peak.who + "; target <= 60");
}

}  // namespace palvek::bench
