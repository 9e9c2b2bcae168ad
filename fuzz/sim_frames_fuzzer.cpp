// Whatever a program under test sends, the simulated board must find frames without losing or
// inventing a byte, and act on them without touching memory it does not have.
//
// Input: entries of a header byte (bits 0-5: length; bits 6-7: the line rate it arrives at),
// a pause byte (milliseconds since the last entry), then that many bytes. A fault for the board
// to show is picked from the first byte.
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "sim/BoardModel.h"
#include "sim/FaultTable.h"
#include "sim/Frames.h"
#include "sim/ServoModel.h"

namespace {

using namespace palvek;
using namespace palvek::sim;

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr int kRates[] = {115200, 625000, 1250000, 9600};
constexpr Fault kFaults[] = {Fault::None,           Fault::Silent,      Fault::WrongChecksum,
                             Fault::ShortByOne,     Fault::ExtraBytes,  Fault::LateReply,
                             Fault::NonAcknowledge, Fault::ServoAbsent, Fault::ServoOtherSpeed,
                             Fault::PartialRom,     Fault::Vanish};

// A parsed frame is exactly what a sender built: its size byte counts it, its checksum holds.
void CheckChunk(const ParsedChunk& chunk) {
  Require(!chunk.bytes.empty());
  if (chunk.discarded) return;
  Require(chunk.bytes.size() >= 2 && chunk.bytes[0] == chunk.bytes.size());
  Require(Checksum(chunk.bytes, chunk.bytes.size() - 1) == chunk.bytes.back());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FrameParser parser;
  BoardModel board(115200);
  ServoState servo;
  servo.rom = DefaultRom(0);
  FaultTable faults;
  faults.Set(kFaults[data[0] % std::size(kFaults)], -1, data[0] / std::size(kFaults) % 4);
  const BoardTiming timing{(data[0] & 0x80) != 0, 600};

  auto now = Clock::time_point{} + std::chrono::hours(1);
  std::size_t fed = 0;
  std::size_t out = 0;
  auto take = [&](const std::vector<ParsedChunk>& chunks) {
    for (const ParsedChunk& chunk : chunks) {
      CheckChunk(chunk);
      out += chunk.bytes.size();
      if (chunk.discarded) continue;
      const BoardResult result = board.Execute(chunk.bytes, servo, faults, timing);
      Require(!result.reply || result.frame.size() <= 257);
      Require(servo.id >= 0 && servo.id < 32);
      if (result.rateAfter != 0) board.SetRate(result.rateAfter);
    }
  };

  std::size_t at = 1;
  while (at + 2 <= size) {
    const std::uint8_t header = data[at];
    now += std::chrono::milliseconds(data[at + 1]);
    at += 2;
    const std::size_t length = std::min<std::size_t>(header & 0x3F, size - at);
    const Bytes bytes(data + at, data + at + length);
    at += length;
    fed += length;
    take(parser.Expire(now));
    take(parser.Feed(bytes, kRates[header >> 6], now));
  }
  take(parser.Expire(now + std::chrono::seconds(1)));
  Require(fed == out);  // every byte came out, as a frame or thrown away
  return 0;
}
