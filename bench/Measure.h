// Clocks and statistics shared by the benchmarks. Monotonic time is comparable across
// processes on Linux, which lets a child report the moment it reached a point of interest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace palvek::bench {

// CLOCK_MONOTONIC, nanoseconds.
std::int64_t NowNs();
// CPU time of the whole process (every thread), nanoseconds.
std::int64_t ProcessCpuNs();

double Median(std::vector<double> values);
double Percentile(std::vector<double> values, double fraction);

// One row of the printed table.
struct Row {
  std::string name;
  std::string value;
  std::string note;
};

// A figure for the machine-readable lines at the end, "name=value".
struct Figure {
  std::string name;
  double value;
  int decimals;
};

std::string Format(double value, int decimals);

}  // namespace palvek::bench
