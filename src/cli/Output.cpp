/*
 * Latches the errno of the first failed write or flush; later failures leave it unchanged.
 */
#include "cli/Output.h"

#include <cerrno>

namespace palvek::cli {

void Output::Write(const std::string& text) {
  errno = 0;
  const bool written = std::fputs(text.c_str(), file_) >= 0 && std::fflush(file_) == 0;
  // EIO stands in when errno stayed 0, which Failure() would report as no failure.
  if (!written && failure_ == 0) failure_ = errno != 0 ? errno : EIO;
}

}  // namespace palvek::cli
