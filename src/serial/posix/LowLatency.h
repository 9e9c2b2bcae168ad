// Asks the driver to hand over received bytes at once instead of batching them: the serial
// core's low-latency flag and, for USB adapters that have one, the sysfs latency timer at its
// smallest accepted value. Whatever the driver does not support is skipped silently.
#pragma once

#include <string>

namespace palvek::posix {

class LowLatency {
 public:
  // fd: the open port; devicePath: the /dev path it was opened by.
  void Apply(int fd, const std::string& devicePath);
  // Puts back the latency timer's earlier value, if Apply changed it.
  void Restore();

 private:
  std::string timerPath_;  // empty when nothing needs restoring
  std::string savedTimer_;
};

}  // namespace palvek::posix
