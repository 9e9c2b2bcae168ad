// Other programs on a port, as a user leaves them: a `cat` reading the device without any lock,
// or a program known only by the UUCP lock file it wrote. POSIX only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace palvek::test {

// A child process running a program from PATH, its output thrown away; killed and reaped on
// destruction.
class ChildProgram {
 public:
  explicit ChildProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    // Until exec the child is a copy of this process: its name is ours, and it holds the
    // simulator's own descriptors of a device, which say nothing of what the program opens.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!RunsItsProgram() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ChildProgram() { Kill(SIGKILL); }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  long Pid() const { return pid_; }

  void Kill(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // Waits up to 5 s until the child has the device at `path` open.
  bool WaitUntilHolding(const std::string& path) const {
    struct stat device {};
    if (::stat(path.c_str(), &device) != 0) return false;
    const std::string fdDir = "/proc/" + std::to_string(pid_) + "/fd";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      std::error_code ec;
      for (const auto& fd : std::filesystem::directory_iterator(fdDir, ec)) {
        struct stat st {};
        if (::stat(fd.path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
            st.st_rdev == device.st_rdev)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // "name (pid N)", as the holder search names it.
  std::string Named(const std::string& name) const {
    return name + " (pid " + std::to_string(pid_) + ")";
  }

 private:
  bool RunsItsProgram() const {
    std::error_code ec;
    const auto ours = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto its = std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", ec);
    return !ec && its != ours;
  }

  pid_t pid_ = -1;
};

// A forked copy of this process that opens `path` with `flags` (and sets the exclusive flag when
// asked), then waits to be killed; -1 when that failed. It keeps every descriptor this process
// had, a pseudo-terminal's master included. name: the process name it gives itself, if any.
inline pid_t ForkHolding(const std::string& path, int flags, bool exclusive = false,
                         const char* name = nullptr) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (name != nullptr) ::prctl(PR_SET_NAME, name);
    const int fd = ::open(path.c_str(), flags | O_NOCTTY);
    const bool held = fd >= 0 && (!exclusive || ::ioctl(fd, TIOCEXCL) == 0);
    (void)!::write(ready[1], held ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  char answer = 'n';
  (void)!::read(ready[0], &answer, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  if (answer == 'y') return pid;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// Kills a child with SIGKILL, as a crash or `kill -9` would, and reaps it.
inline void KillNow(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// A UUCP lock file, removed on destruction. Empty `path` when the lock folder cannot be written.
class LockFile {
 public:
  LockFile(const std::string& name, const std::string& content) {
    const std::string candidate = "/run/lock/LCK.." + name;
    std::ofstream out(candidate, std::ios::binary);
    out << content;
    out.flush();
    if (out) path = candidate;
  }
  ~LockFile() {
    if (!path.empty()) std::filesystem::remove(path);
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // The file's bytes now, to show that nobody rewrote it.
  std::string Content() const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string path;
};

// The lock file's usual content: the owner's pid in ten columns and a line break.
inline std::string LockText(long pid) {
  std::string text = std::to_string(pid);
  return std::string(text.size() < 10 ? 10 - text.size() : 0, ' ') + text + "\n";
}

}  // namespace palvek::test
