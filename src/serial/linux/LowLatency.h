// Asks the driver to hand over received bytes at once instead of batching them: the serial
// core's low-latency flag and, for USB adapters that have one, the sysfs latency timer at its
// smallest accepted value. Whatever the driver does not support is skipped silently.
#pragma once

#include <string>
#include <utility>

namespace palvek::os_linux {

class LowLatency {
 public:
  // sysfsRoot: where sysfs is mounted; tests give a tree of their own.
  explicit LowLatency(std::string sysfsRoot = "/sys") : sysfsRoot_(std::move(sysfsRoot)) {}

  // fd: the open port; devicePath: the /dev path it was opened by.
  void Apply(int fd, const std::string& devicePath);
  // Puts back what Apply changed: the low-latency flag and the latency timer's earlier value.
  // Call it while the port is still open.
  void Restore();

 private:
  std::string sysfsRoot_;
  int flaggedFd_ = -1;     // the port whose low-latency flag Apply set
  std::string timerPath_;  // empty when nothing needs restoring
  std::string savedTimer_;
};

}  // namespace palvek::os_linux
