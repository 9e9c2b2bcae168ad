// Runs a program to its end with pipes on stdin, stdout and stderr (or a pseudo-terminal as its
// stderr), and gathers what it printed.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace palvek::test {

struct ProcessResult {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string input;                                     // written to its stdin
  std::vector<std::pair<std::string, std::string>> env;  // set in addition to ours
  bool stderrTerminal = false;                           // stderr on a pseudo-terminal
  int timeoutSeconds = 60;                               // only catches a hang
  std::function<void(int pid)> started;                  // called once it runs
  bool readersGone = false;       // nobody reads its stdout and stderr: writes there fail
  std::vector<int> closedStreams;  // standard descriptors (0-2) it starts without
  std::string stdoutPath;          // its stdout goes to this file (opened for writing) instead
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace palvek::test
