// A counted string of 8-bit bytes that may hold 0x00: every command, reply and ROM image.
#pragma once

#include <cstdint>
#include <vector>

namespace palvek {

using Bytes = std::vector<std::uint8_t>;

}  // namespace palvek
