// Runs a program to its end, keeping its standard output and its own peak resident memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace palvek::bench {

struct ChildResult {
  bool started = false;
  int exitCode = -1;     // -1 when it did not exit normally
  std::string output;    // standard output; standard error is discarded
  std::int64_t startNs;  // CLOCK_MONOTONIC just before the process was created
  double peakRssMb = 0;  // of this child alone
};

ChildResult RunChild(const std::vector<std::string>& argv);

}  // namespace palvek::bench
