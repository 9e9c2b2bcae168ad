// palvek_bench: runs every benchmark and prints one table, then the figures as name=value
// lines (the last lines of the output, for scripts).
//
//   palvek_bench [--gui-start PATH] [--cli PATH] [--quick]
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "bench/Benches.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: palvek_bench [--gui-start PATH] [--cli PATH] [--quick]\n");
  return 2;
}

// A benchmark that throws a std::exception becomes a note in the report, and the ones after it
// still run. Rows and figures it had added before throwing stay, since nothing here takes them
// back.
template <typename Bench>
void Guarded(palvek::bench::Report& report, const char* name, Bench bench) {
  try {
    bench();
  } catch (const std::exception& e) {
    report.Note(name, "-", std::string("could not run: ") + e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace palvek::bench;
  std::string guiStart;
  std::string cli;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      quick = true;
    } else if ((arg == "--gui-start" || arg == "--cli") && i + 1 < argc) {
      (arg == "--cli" ? cli : guiStart) = argv[++i];
    } else {
      // Reached by an unknown word, and also by --cli or --gui-start standing last, where i + 1 <
      // argc fails because no path follows.
      return Usage();
    }
  }

  Report report;
  Guarded(report, "transact", [&] { RunTransactBench(report, quick ? 3 : 9, quick ? 200 : 400); });
  Guarded(report, "sequences", [&] { RunSequenceBench(report, quick ? 2 : 7, quick ? 1 : 3); });
  Guarded(report, "state file", [&] { RunStateFileBench(report, quick ? 3 : 7); });
  Guarded(report, "processes", [&] { RunProcessBench(report, guiStart, cli, quick ? 2 : 7); });

  // The starting widths are the lengths of the headings "figure" and "value", so a column is at
  // least as wide as its title even when the report has no rows.
  std::size_t nameWidth = 6;
  std::size_t valueWidth = 5;
  for (const Row& row : report.rows) {
    nameWidth = std::max(nameWidth, row.name.size());
    valueWidth = std::max(valueWidth, row.value.size());
  }
  // The * in a printf format reads an int, so passing a size_t there would be undefined behaviour.
  const int nw = static_cast<int>(nameWidth);
  const int vw = static_cast<int>(valueWidth);
  std::printf("%-*s  %*s  %s\n", nw, "figure", vw, "value", "what");
  for (const Row& row : report.rows)
    std::printf("%-*s  %*s  %s\n", nw, row.name.c_str(), vw, row.value.c_str(), row.note.c_str());
  std::printf("\n");
  for (const Figure& f : report.figures)
    std::printf("%s=%s\n", f.name.c_str(), Format(f.value, f.decimals).c_str());
  return 0;
}
