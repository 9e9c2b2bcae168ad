// palvekctl's standard output, where scripts read its results. Every write is flushed and
// checked at once: a result that could not be written (a full disk, a closed stdout, a reader
// gone) must not end in a status that says success.
//
// Threads: the main thread only.
#pragma once

#include <cstdio>
#include <string>

namespace palvek::cli {

class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes text and flushes it.
  void Write(const std::string& text);
  // The errno of the first write or flush that failed; 0 while none has.
  int Failure() const { return failure_; }

 private:
  std::FILE* file_;
  int failure_ = 0;
};

}  // namespace palvek::cli
