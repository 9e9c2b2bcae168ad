/*
 * Decides whether KVM can run a guest: /dev/kvm must open for reading and writing, and the
 * processor's flags must name vmx or svm.
 */
#include "KvmProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace palvek::usbtier {

bool KvmUsable() {
  const int fd = open("/dev/kvm", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream flags(line.substr(line.find(':') + 1));
    for (std::string flag; flags >> flag;)
      if (flag == "vmx" || flag == "svm") return true;
    // The first flags line settles it.
    return false;
  }
  return false;
}

}  // namespace palvek::usbtier
