// A monitor that drops every line, for the programs beside the tests (the port holder, the
// benchmarks) where the lines would only cost time.
#pragma once

#include <string>

#include "board/MonitorSink.h"

namespace palvek::test {

class DiscardingMonitor final : public MonitorSink {
 public:
  void Clear() override {}
  void AppendLine(const std::string& /*line*/) override {}
};

}  // namespace palvek::test
