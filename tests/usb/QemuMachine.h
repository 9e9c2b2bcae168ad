// A virtual machine running Debian's own kernel with an emulated FTDI USB serial adapter, whose
// far end is a simulated board on a pseudo-terminal of this machine. The USB tier runs palvekctl
// inside it, on the kernel's ftdi_sio driver, and unplugs and plugs in the adapter at will.
//
// Threads: Shell is for one thread at a time (the test's). Unplug, Plug and Attach may be called
// from any thread, the simulator's server thread included: the QEMU monitor connection is
// guarded by monitorLock_.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace palvek::usbtier {

struct GuestRun {
  int status = -1;  // the command's exit status
  std::string out;  // its standard output
  std::string err;  // its standard error
};

class QemuMachine {
 public:
  struct Options {
    std::string kernel;
    std::string initramfs;
    std::string workDir;  // sockets and the console's log
    bool kvm = false;     // else QEMU's own emulation (TCG)
  };

  // Boots the machine and waits until its command agent answers. Throws std::runtime_error with
  // the console's last lines when it does not come up.
  explicit QemuMachine(Options options);
  ~QemuMachine();  // powers the machine off
  QemuMachine(const QemuMachine&) = delete;
  QemuMachine& operator=(const QemuMachine&) = delete;

  // Runs a shell command in the guest as root, in /root, with no standard input.
  GuestRun Shell(const std::string& command,
                 std::chrono::seconds timeout = std::chrono::seconds(120));

  // Puts an adapter on the machine's USB bus whose far end is the tty at `ttyPath` (the slave of
  // a simulator's pseudo-terminal), in place of the one there, and waits until the guest's udev
  // has made its device node.
  void Attach(const std::string& ttyPath);
  // The adapter is pulled out: returns once QEMU has removed it from the bus.
  void Unplug();
  // The adapter is plugged in again, its far end the same as before. Does not wait for the
  // guest, which may still hold the old device open.
  void Plug();

  // The console's output so far (kernel and init messages), for failure reports.
  std::string Console() const;

 private:
  void WaitUntilUp();
  void PowerOff();
  std::string Monitor(const std::string& command);  // one QMP command; throws on an error
  void WaitForEvent(const std::string& event, std::chrono::seconds timeout);
  std::string ReadLine(int fd, std::string& buffer, std::chrono::steady_clock::time_point until);

  Options options_;
  pid_t qemu_ = -1;
  int agentFd_ = -1;
  std::string agentBuffer_;  // what the agent sent past the last whole line
  int tokens_ = 0;

  std::mutex monitorLock_;  // guards everything below
  int monitorFd_ = -1;
  std::string monitorBuffer_;
  std::vector<std::string> events_;  // QMP events not yet waited for
  int chardevs_ = 0;                 // chardevs made so far, for their names
  std::string chardev_;              // the present adapter's far end
  bool plugged_ = false;
};

// Standard base64, as the guest's agent uses both ways.
std::string Base64Encode(const std::string& bytes);
std::string Base64Decode(const std::string& text);

}  // namespace palvek::usbtier
