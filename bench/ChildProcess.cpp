/*
 * Starts the child with its standard output on a pipe, drains that pipe to end of file and only
 * then reaps the child. Waiting first could hang both sides once the child had filled the pipe.
 */
#include "bench/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "bench/Measure.h"

extern char** environ;

namespace palvek::bench {

ChildResult RunChild(const std::vector<std::string>& argv) {
  ChildResult result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both pipe ends close on exec; the copy dup2 makes on STDOUT_FILENO does not, so it alone
  // survives into the child.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  pid_t pid = 0;
  result.startNs = NowNs();
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return result;
  }
  result.started = true;

  char buffer[4096];
  // End of file comes once every write end is closed, which is why the parent has given up its
  // own.
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(out[0]);

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // A child ended by a signal keeps exitCode at -1 although started is true.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
  return result;
}

}  // namespace palvek::bench
