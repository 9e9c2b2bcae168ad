/*
 * Gives no device for a bare name, whatever it is.
 */
#include "cli/BarePortName.h"

namespace palvek::cli {

std::optional<std::string> DeviceForBareName(const std::string&) {
  return std::nullopt;
}

}  // namespace palvek::cli
