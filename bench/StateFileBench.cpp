// The state file at its largest: what a run pays to read it when a port opens (Recall) and to
// read and rewrite it after an operation (Keep). The file is made just under the size the
// memory still reads, of as many short keys as fit: the most lines it can hold.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/Benches.h"
#include "ports/PortMemory.h"

namespace palvek::bench {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLargestRead = 1 << 20;  // PortMemory reads nothing larger

// A key per line, as short as a key can be made, in the format before names were kept (the
// shortest lines): how many fit under the limit.
std::string LargestFile(std::size_t& keys) {
  std::string text = std::string(kPortMemoryHeaderWithoutNames) + "\n";
  for (keys = 0;; ++keys) {
    const std::string line = "k" + std::to_string(keys) + "\t0\t0\t0\n";
    if (text.size() + line.size() >= kLargestRead) break;
    text += line;
  }
  return text;
}

template <typename Step>
double MedianMs(int rounds, Step step) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const std::int64_t start = NowNs();
    step(i);
    ms.push_back(static_cast<double>(NowNs() - start) / 1e6);
  }
  return Median(ms);
}

}  // namespace

void RunStateFileBench(Report& report, int rounds) {
  const fs::path dir =
      fs::temp_directory_path() / ("palvek-bench-state-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::size_t keys = 0;
  const std::string text = LargestFile(keys);
  const auto writeFile = [&] { std::ofstream(dir / kPortMemoryFile, std::ios::binary) << text; };
  writeFile();
  PortMemory memory(dir.string());
  const double recall = MedianMs(rounds, [&](int) { memory.Recall("k0"); });
  const double keep = MedianMs(rounds, [&](int i) {
    writeFile();
    memory.Keep("k1", {115200, i % 3, 5}, "/dev/ttyUSB0");
  });
  fs::remove_all(dir);
  report.Note("state_file_keys", std::to_string(keys), "short keys in a state file of 1 MiB");
  report.Add("state_recall_ms", recall, 1, "reading that file as a port opens; target <= 250");
  report.Add("state_keep_ms", keep, 1,
             "reading and rewriting it after an operation (the write included); target <= 250");
}

}  // namespace palvek::bench
