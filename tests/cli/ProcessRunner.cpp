/*
 * Forks and executes a program with its standard streams redirected, feeds it its input, gathers
 * stdout and stderr until both close, then reaps it for its exit status. One deadline covers both
 * the gathering loop and the waiting loop, and SIGKILL is sent at most once between them. Failing
 * to set up a pipe, the pseudo-terminal or the fork throws std::runtime_error, while a failed open
 * or exec in the child shows only as exit status 126 or 127.
 */
#include "tests/cli/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace palvek::test {

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int in[2];
  int out[2];
  int err[2];
  Check(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0, "pipe");
  if (options.stderrTerminal) {
    // The master lands in err[0] and the slave in err[1], so later code treats them like a pipe's
    // read and write ends. openpty takes no close-on-exec flag, hence the fcntl calls.
    Check(::openpty(&err[0], &err[1], nullptr, nullptr, nullptr) == 0, "openpty");
    ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(err[1], F_SETFD, FD_CLOEXEC);
  } else {
    Check(::pipe2(err, O_CLOEXEC) == 0, "pipe");
  }

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const pid_t pid = ::fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // palvekctl remembers each adapter in the user's state folder: a test starts from nothing
    // and leaves nothing in the developer's, unless it names a folder of its own.
    ::setenv("PALVEK_STATE_DIR", "", 1);
    for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
    if (!options.stdoutPath.empty()) {
      // There is no O_CREAT, so the file must already exist.
      const int file = ::open(options.stdoutPath.c_str(), O_WRONLY);
      if (file < 0) ::_exit(126);
      ::dup2(file, 1);
      ::close(file);
    }
    for (int fd : options.closedStreams) ::close(fd);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Runs before the input is written and before the deadline is set, so time spent here does not
  // count towards the timeout.
  if (options.started) options.started(static_cast<int>(pid));
  int open = 2;
  if (options.readersGone) {
    ::close(out[0]);
    ::close(err[0]);
    // poll skips negative descriptors, and open = 0 goes straight to the waiting loop.
    out[0] = err[0] = -1;
    open = 0;
  }

  ProcessResult result;
  // Small inputs only: they fit the pipe, so writing first cannot block.
  if (!options.input.empty()) {
    [[maybe_unused]] auto n = ::write(in[1], options.input.data(), options.input.size());
  }
  ::close(in[1]);

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  bool killed = false;
  while (open > 0) {
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    // Waking every 100 ms lets a silent program still meet the deadline check.
    if (::poll(fds, 2, 100) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        // End of a pipe, or EIO on a pseudo-terminal whose last writer has gone.
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // A program can close its outputs and keep running, so the deadline still applies here.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    ::usleep(20'000);
  }
  // A run ended by SIGKILL (9) gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace palvek::test
