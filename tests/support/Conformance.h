// The operation suites run twice: against the plain simulator, and under the `conformance` label
// against its conformance mode, where every reply byte the documentation leaves open varies.
// ctest sets PALVEK_CONFORMANCE_SEED for the second run; the seed is in each test's name, and
// running a test binary with the same value replays the same replies. Some suites run once more
// against a conformance board that acknowledges every send to the servo, answered or not: the
// value is then the seed followed by kAcknowledgeEverySend ("2:acknowledge-every-send").
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "sim/SimHost.h"

namespace palvek::test {

inline constexpr const char* kConformanceSeedVariable = "PALVEK_CONFORMANCE_SEED";
inline constexpr std::string_view kAcknowledgeEverySend = ":acknowledge-every-send";

// `options` as this run of the tests wants them: in the conformance mode when the variable is
// set. A value that is no seed throws, so that a mistyped run fails instead of running plain.
inline sim::SimOptions AsThisRunWants(sim::SimOptions options) {
  const char* value = std::getenv(kConformanceSeedVariable);
  if (value == nullptr) return options;
  std::string text = value;
  const bool acknowledgeEverySend =
      text.size() > kAcknowledgeEverySend.size() && text.ends_with(kAcknowledgeEverySend);
  if (acknowledgeEverySend) text.resize(text.size() - kAcknowledgeEverySend.size());
  std::uint32_t seed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument(std::string(kConformanceSeedVariable) + " is no seed: \"" + text +
                                "\"");
  options.varyUndocumentedSeed = seed;
  options.acknowledgeEverySend = acknowledgeEverySend;
  return options;
}

// A simulator made as this run wants it (see AsThisRunWants).
struct TestSimHost : sim::SimHost {
  explicit TestSimHost(sim::SimOptions options = {})
      : sim::SimHost(AsThisRunWants(std::move(options))) {}
};

}  // namespace palvek::test
