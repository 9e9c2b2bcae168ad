/*
 * Runs a Linux guest in QEMU and drives it over two Unix sockets, one to an agent in the guest
 * that runs shell commands, one to QEMU's own monitor (QMP). The constructor starts the process
 * and returns once the agent answers. A request to the agent is a token and a base64 command on
 * one line; the answer is the token, the exit status and both outputs in base64. Attach() puts a
 * host serial device behind the guest's USB adapter, and monitor events that arrive between
 * answers are kept in events_ for WaitForEvent().
 */
#include "QemuMachine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace palvek::usbtier {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A character's place in this string is the six-bit value it stands for, in both directions.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr const char* kAdapterId = "adapter";

// QEMU makes its sockets some time after it was started, so a failed connect is tried again every
// 20 ms until the deadline. Each try takes a new socket, since POSIX leaves the state of one
// unspecified after a failed connect. The caller owns the descriptor returned.
int ConnectUnix(const std::string& path, Clock::time_point until) {
  for (;;) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("usb tier: no socket: " + std::string(strerror(errno)));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    if (Clock::now() > until) throw std::runtime_error("usb tier: QEMU did not open " + path);
    std::this_thread::sleep_for(20ms);
  }
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A signal before anything was written is no failure; a short write goes round again with the
    // rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("usb tier: write to QEMU failed: " + std::string(strerror(errno)));
    done += static_cast<std::size_t>(n);
  }
}

std::vector<std::string> SplitSpaces(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    // On the last field space is npos, and substr cuts the huge count down to the end of the line.
    // Neighbouring spaces give empty fields, which the protocol needs: a command without output
    // answers "run3 0" and two spaces, still four fields.
    fields.push_back(line.substr(start, space - start));
    if (space == std::string::npos) return fields;
    start = space + 1;
  }
}

// The value of "key": "..." in a QMP line (enough for the few answers read here).
std::string JsonString(const std::string& line, const std::string& key) {
  const std::string quoted = "\"" + key + "\": \"";
  const std::size_t at = line.find(quoted);
  if (at == std::string::npos) return "";
  const std::size_t start = at + quoted.size();
  return line.substr(start, line.find('"', start) - start);
}

std::string LastLines(const std::string& text, int count) {
  std::size_t at = text.size();
  // Steps back over count + 1 newlines, because the one ending the text counts too: for
  // "a\nb\nc\n" and 2 it stops at the newline after a and returns "b\nc\n".
  for (int i = 0; i <= count && at != std::string::npos && at > 0; ++i) at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at + 1);
}

}  // namespace

std::string Base64Encode(const std::string& bytes) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    // Bits already written stay above the ones still wanted; the mask with 0x3F drops them, so the
    // buffer is never cleared.
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(buffer >> bits) & 0x3F];
    }
  }
  // Left-over bits are filled up with zeros on the right. "A" (0x41) gives 16, Q, and leaves the
  // bits 01, which become 16 again: "QQ", padded to "QQ==".
  if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 0x3F];
  while (out.size() % 4 != 0) out += '=';
  return out;
}

std::string Base64Decode(const std::string& text) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    const char* at = std::strchr(kAlphabet, c);
    // strchr also finds the terminating zero, so '\0' has to be ruled out by itself. Padding and
    // foreign characters are skipped: "QQ==" collects 12 bits, gives 0x41 and drops the last four.
    if (c == '=' || c == '\0' || at == nullptr) continue;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(at - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

QemuMachine::QemuMachine(Options options) : options_(std::move(options)) {
  const std::string agentSocket = options_.workDir + "/agent.sock";
  const std::string monitorSocket = options_.workDir + "/qmp.sock";
  // Removes sockets left by an earlier run, so that connecting reaches only this QEMU.
  unlink(agentSocket.c_str());
  unlink(monitorSocket.c_str());
  // The order of the two -serial options matters: the first becomes the guest's ttyS0, its
  // console, the second the agent's port. wait=off lets the guest boot before anyone connects.
  // With panic=-1 a panic reboots at once, and -no-reboot turns that into the end of QEMU, which
  // WaitUntilUp() notices.
  std::vector<std::string> args = {
      "qemu-system-x86_64",
      "-accel", options_.kvm ? "kvm" : "tcg",
      "-m", "512",
      "-smp", "1",
      "-display", "none",
      "-monitor", "none",
      "-no-reboot",
      "-kernel", options_.kernel,
      "-initrd", options_.initramfs,
      "-append", "console=ttyS0 quiet loglevel=4 panic=-1 rdinit=/init",
      "-serial", "file:" + options_.workDir + "/console.log",
      "-chardev", "socket,id=agent,path=" + agentSocket + ",server=on,wait=off",
      "-serial", "chardev:agent",
      "-qmp", "unix:" + monitorSocket + ",server=on,wait=off",
      "-device", "qemu-xhci,id=xhci",
  };
  std::vector<char*> argv;
  // argv points into the strings of args, which must not change from here until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = options_.workDir + "/qemu.log";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Comes after the log was opened as descriptor 1, so that errors go to the same file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const int spawned = posix_spawnp(&qemu_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, hence strerror(spawned) and not errno.
  if (spawned != 0) {
    qemu_ = -1;
    throw std::runtime_error("usb tier: cannot start qemu-system-x86_64: " +
                             std::string(strerror(spawned)));
  }

  try {
    WaitUntilUp();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the process and sockets must be
    // cleared away here.
    PowerOff();
    throw;
  }
}

void QemuMachine::WaitUntilUp() {
  const std::string agentSocket = options_.workDir + "/agent.sock";
  const std::string monitorSocket = options_.workDir + "/qmp.sock";
  // KVM boots in a few seconds, or never; TCG in about twenty on a busy 2-core machine, and a
  // slower one gets a generous margin.
  const Clock::time_point until = Clock::now() + (options_.kvm ? 30s : 240s);
  monitorFd_ = ConnectUnix(monitorSocket, until);
  ReadLine(monitorFd_, monitorBuffer_, until);  // the greeting
  // QMP accepts no other command before this one.
  Monitor(R"({"execute": "qmp_capabilities"})");
  agentFd_ = ConnectUnix(agentSocket, until);

  // The agent may start before or after the connection; whatever it said before is lost, so
  // it is asked until it answers.
  for (int attempt = 0;; ++attempt) {
    const std::string token = "hello" + std::to_string(attempt);
    WriteAll(agentFd_, token + " " + Base64Encode("true") + "\n");
    // Each hello gets a second, or less when the deadline is nearer.
    const Clock::time_point nextTry = std::min(until, Clock::now() + 1s);
    bool answered = false;
    try {
      for (;;) {
        // Only an answer counts: a line of the port's echo, while the agent is still setting it
        // up, would let the first command go out before anyone reads it.
        const std::vector<std::string> fields = SplitSpaces(ReadLine(agentFd_, agentBuffer_, nextTry));
        // Any hello's answer will do, also a late one to an earlier try. An echoed request has
        // only two fields, token and command, and fails the count.
        if (fields.size() == 4 && fields[0].rfind("hello", 0) == 0 && fields[1] == "0") {
          answered = true;
          break;
        }
      }
    } catch (const std::runtime_error&) {
      int status = 0;
      // Running out of time is normal here, so first see whether QEMU is still alive. Once waitpid
      // has collected it, qemu_ is cleared, or PowerOff() would signal a number that may belong to
      // another process.
      if (waitpid(qemu_, &status, WNOHANG) == qemu_) {
        qemu_ = -1;
        throw std::runtime_error("usb tier: QEMU ended while booting:\n" +
                                 LastLines(Console(), 30));
      }
      if (Clock::now() >= until)
        throw std::runtime_error("usb tier: the guest did not come up; its console:\n" +
                                 LastLines(Console(), 30));
    }
    if (answered) break;
  }
  // Late answers to earlier hellos are skipped by their tokens.
}

QemuMachine::~QemuMachine() { PowerOff(); }

// Asks QEMU to quit, gives it 100 × 50 ms = 5 s and then kills it. All members are reset to −1, so
// a second call does nothing.
void QemuMachine::PowerOff() {
  if (qemu_ > 0) {
    if (monitorFd_ >= 0) {
      try {
        std::lock_guard lock(monitorLock_);
        WriteAll(monitorFd_, R"({"execute": "quit"})" "\n");
      } catch (const std::exception&) {
      }
    }
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (waitpid(qemu_, &status, WNOHANG) == qemu_) {
        qemu_ = -1;
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    if (qemu_ > 0) {
      kill(qemu_, SIGKILL);
      waitpid(qemu_, nullptr, 0);
      qemu_ = -1;
    }
  }
  if (agentFd_ >= 0) close(agentFd_);
  if (monitorFd_ >= 0) close(monitorFd_);
  agentFd_ = monitorFd_ = -1;
}

// Bytes read past the newline stay in buffer for the next call, so each descriptor must always
// come with its own buffer. A line already complete there is returned even after the deadline.
std::string QemuMachine::ReadLine(int fd, std::string& buffer, Clock::time_point until) {
  for (;;) {
    const std::size_t end = buffer.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      // A terminal line may end in "\r\n"; the '\r' would otherwise stick to the last field.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) throw std::runtime_error("usb tier: no answer from the guest in time");
    pollfd p{fd, POLLIN, 0};
    // A timeout and an interrupted poll both go back to the deadline check.
    if (poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 1000))) <= 0) continue;
    char bytes[4096];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n == 0) throw std::runtime_error("usb tier: QEMU closed the connection");
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("usb tier: reading from QEMU failed: " + std::string(strerror(errno)));
    }
    buffer.append(bytes, static_cast<std::size_t>(n));
  }
}

GuestRun QemuMachine::Shell(const std::string& command, std::chrono::seconds timeout) {
  // A new token for each command tells its answer from one that came late.
  const std::string token = "run" + std::to_string(++tokens_);
  WriteAll(agentFd_, token + " " + Base64Encode(command) + "\n");
  const Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    std::string line;
    try {
      line = ReadLine(agentFd_, agentBuffer_, until);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(std::string(e.what()) + " (running: " + command + ")");
    }
    const std::vector<std::string> fields = SplitSpaces(line);
    if (fields.size() != 4 || fields[0] != token) continue;  // a late hello
    GuestRun run;
    run.status = std::stoi(fields[1]);
    run.out = Base64Decode(fields[2]);
    run.err = Base64Decode(fields[3]);
    return run;
  }
}

// The callers hold monitorLock_, except during construction. Events are sorted out first, so that
// the contents of one can't be taken for an answer; an error answer becomes an exception.
std::string QemuMachine::Monitor(const std::string& command) {
  WriteAll(monitorFd_, command + "\n");
  const Clock::time_point until = Clock::now() + 30s;
  for (;;) {
    std::string line = ReadLine(monitorFd_, monitorBuffer_, until);
    if (line.find("\"event\"") != std::string::npos) {
      events_.push_back(line);
      continue;
    }
    if (line.find("\"error\"") != std::string::npos)
      throw std::runtime_error("usb tier: QEMU refused " + command + ": " +
                               JsonString(line, "desc"));
    if (line.find("\"return\"") != std::string::npos) return line;
  }
}

void QemuMachine::WaitForEvent(const std::string& event, std::chrono::seconds timeout) {
  const std::string wanted = "\"event\": \"" + event + "\"";
  const Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    // The event may have come in before the answer to the command that caused it, so the kept ones
    // are searched before reading on. Those older than the match are dropped with it.
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->find(wanted) != std::string::npos) {
        events_.erase(events_.begin(), it + 1);
        return;
      }
    }
    events_.push_back(ReadLine(monitorFd_, monitorBuffer_, until));
  }
}

void QemuMachine::Attach(const std::string& ttyPath) {
  {
    // The lock is held for this block only, because Plug() takes it again further down.
    std::lock_guard lock(monitorLock_);
    const std::string old = chardev_;
    if (plugged_) {
      Monitor(std::string(R"({"execute": "device_del", "arguments": {"id": ")") + kAdapterId +
              "\"}}");
      // device_del only asks for the removal; the guest has to let go first. Until this event the
      // adapter still uses its chardev, which could not be removed.
      WaitForEvent("DEVICE_DELETED", 30s);
      plugged_ = false;
    }
    if (!old.empty())
      Monitor(R"({"execute": "chardev-remove", "arguments": {"id": ")" + old + "\"}}");
    // Each backend gets a fresh name: board1, board2 and so on.
    chardev_ = "board" + std::to_string(++chardevs_);
    Monitor(R"({"execute": "chardev-add", "arguments": {"id": ")" + chardev_ +
            R"(", "backend": {"type": "serial", "data": {"device": ")" + ttyPath + "\"}}}}");
  }
  // The old adapter's device node goes once nothing holds it; the new one takes its name.
  const GuestRun gone = Shell(
      "for i in $(seq 200); do [ -e /dev/ttyUSB0 ] || exit 0; usleep 50000; done; exit 1");
  if (gone.status != 0) throw std::runtime_error("usb tier: /dev/ttyUSB0 stayed after an unplug");
  Plug();
  const GuestRun ready = Shell(
      "for i in $(seq 200); do udevadm settle; [ -c /dev/ttyUSB0 ] && exit 0; usleep 50000; "
      "done; exit 1");
  if (ready.status != 0)
    throw std::runtime_error("usb tier: the guest made no /dev/ttyUSB0 for the adapter; its "
                             "console:\n" + LastLines(Console(), 20));
}

// Leaves chardev_ in place, so a following Plug() brings the adapter back on the same serial
// device.
void QemuMachine::Unplug() {
  std::lock_guard lock(monitorLock_);
  if (!plugged_) return;
  Monitor(std::string(R"({"execute": "device_del", "arguments": {"id": ")") + kAdapterId + "\"}}");
  WaitForEvent("DEVICE_DELETED", 30s);
  plugged_ = false;
}

void QemuMachine::Plug() {
  std::lock_guard lock(monitorLock_);
  if (plugged_) return;
  Monitor(std::string(R"({"execute": "device_add", "arguments": {"driver": "usb-serial", "id": ")") +
          kAdapterId + R"(", "bus": "xhci.0", "chardev": ")" + chardev_ + "\"}}");
  // Reached only if QEMU accepted the device, since Monitor() throws on a refusal.
  plugged_ = true;
}

// Reads the log anew on each call; without a file the result is empty.
std::string QemuMachine::Console() const {
  std::ifstream in(options_.workDir + "/console.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace palvek::usbtier
