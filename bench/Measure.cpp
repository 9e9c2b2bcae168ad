/*
 * Reads the clocks as whole nanoseconds and reduces samples to percentiles, interpolating between
 * sorted neighbours.
 */
#include "bench/Measure.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace palvek::bench {

namespace {
std::int64_t Read(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
}  // namespace

std::int64_t NowNs() {
  return Read(CLOCK_MONOTONIC);
}

std::int64_t ProcessCpuNs() {
  return Read(CLOCK_PROCESS_CPUTIME_ID);
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const double position = fraction * static_cast<double>(values.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(position));
  const auto high = static_cast<std::size_t>(std::ceil(position));
  return values[low] + (values[high] - values[low]) * (position - static_cast<double>(low));
}

double Median(std::vector<double> values) {
  return Percentile(std::move(values), 0.5);
}

// Text beyond 63 characters is cut off.
std::string Format(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace palvek::bench
