/*
 * Apply asks for prompt delivery in two independent steps, the driver flag through ioctl and then
 * the timer file in sysfs, and records what each one changed. Restore undoes just those recorded
 * changes and clears the records, so a second call does nothing. It reuses the descriptor given to
 * Apply.
 */
#include "serial/linux/LowLatency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace palvek::os_linux {

namespace {

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool WriteValue(const std::string& path, const std::string& value) {
  std::ofstream out(path);
  out << value << '\n';
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

void LowLatency::Apply(int fd, const std::string& devicePath) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0 && !(serial.flags & ASYNC_LOW_LATENCY)) {
    serial.flags |= ASYNC_LOW_LATENCY;
    if (ioctl(fd, TIOCSSERIAL, &serial) == 0) flaggedFd_ = fd;
  }

  char resolved[PATH_MAX];
  // Sysfs lists the port under its device name, so a link that leads to /dev/ttyUSB0 must be
  // resolved to ttyUSB0 first.
  if (realpath(devicePath.c_str(), resolved) == nullptr) return;
  std::string name = resolved;
  name = name.substr(name.find_last_of('/') + 1);
  const std::string timer = sysfsRoot_ + "/class/tty/" + name + "/device/latency_timer";
  const std::string saved = ReadLine(timer);
  if (saved.empty() || saved == "1") return;
  // Drivers clamp or refuse values below their minimum; try upward until one is taken.
  for (int ms = 1; ms <= 16; ++ms) {
    // A clamped write can still succeed, so the value is read back: if 1 is stored as 2, the texts
    // differ and the loop tries 2.
    if (WriteValue(timer, std::to_string(ms)) && ReadLine(timer) == std::to_string(ms)) {
      timerPath_ = timer;
      savedTimer_ = saved;
      return;
    }
  }
}

void LowLatency::Restore() {
  // Only a flag that we set is cleared: one the port had before stays.
  serial_struct serial{};
  if (flaggedFd_ >= 0 && ioctl(flaggedFd_, TIOCGSERIAL, &serial) == 0) {
    serial.flags &= ~ASYNC_LOW_LATENCY;
    (void)ioctl(flaggedFd_, TIOCSSERIAL, &serial);
  }
  flaggedFd_ = -1;
  if (timerPath_.empty()) return;
  WriteValue(timerPath_, savedTimer_);
  timerPath_.clear();
}

}  // namespace palvek::os_linux
