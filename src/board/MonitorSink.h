// Where the traffic monitor's lines go: the monitor window in the GUI, stderr in the
// command-line tool, a recorder in tests. Called on the UI thread only.
#pragma once

#include <string>

namespace palvek {

class MonitorSink {
 public:
  virtual ~MonitorSink() = default;
  virtual void Clear() = 0;
  // line is UTF-8 without a line break.
  virtual void AppendLine(const std::string& line) = 0;
};

}  // namespace palvek
