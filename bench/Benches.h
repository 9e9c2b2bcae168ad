// The benchmarks palvek_bench runs. Each adds its rows to the table and its figures to the
// closing name=value lines; a benchmark that cannot run adds a row saying why and no figure.
#pragma once

#include <string>
#include <vector>

#include "bench/Measure.h"

namespace palvek::bench {

struct Report {
  std::vector<Row> rows;
  std::vector<Figure> figures;
  void Add(const std::string& name, double value, int decimals, const std::string& note = "") {
    rows.push_back({name, Format(value, decimals), note});
    figures.push_back({name, value, decimals});
  }
  void Note(const std::string& name, const std::string& value, const std::string& note = "") {
    rows.push_back({name, value, note});
  }
};

// Transact through TCommX against a plain poll/read/write loop on one pty, alternating, and
// the CPU of a Read that waits for a silent board.
void RunTransactBench(Report& report, int rounds, int perRound);

// The whole read sequence against the simulator with line timing, against its minimum; and
// back-to-back position commands at 1,250,000 bit/s.
void RunSequenceBench(Report& report, int reads, double moveSeconds);

// The state file at the largest size it is read at: reading it, and reading and rewriting it.
void RunStateFileBench(Report& report, int rounds);

// Child processes: the windows' start-up (palvek_gui_start) and the peak resident memory of it
// and of a command-line read against the simulator. Empty paths skip that part.
void RunProcessBench(Report& report, const std::string& guiStart, const std::string& cli,
                     int starts);

}  // namespace palvek::bench
