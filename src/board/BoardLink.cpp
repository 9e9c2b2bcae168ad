#include "board/BoardLink.h"

#include <array>

#include "board/Frame.h"
#include "board/ScopedFlag.h"

namespace palvek {

namespace {

constexpr int kReplyBuffer = 256;

void PutAddress(Bytes& bytes, int address) {
  bytes.push_back(static_cast<std::uint8_t>(address & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((address >> 8) & 0xFF));
}

}  // namespace

BoardLink::BoardLink(TCommX& comm, UiThread& ui, MonitorSink& monitor)
    : comm_(comm), ui_(ui), monitor_(monitor) {}

void BoardLink::BuildFrame(Bytes& payload) {
  frame::BuildFrame(payload);
}
bool BoardLink::CheckFrame(const Bytes& frame) {
  return frame::CheckFrame(frame);
}
std::string BoardLink::HexText(const Bytes& bytes) {
  return frame::HexText(bytes);
}

bool BoardLink::Transact(Bytes& frame, int& expected) {
  // The component has one input queue and one pending read: a second transaction started from
  // a handler inside our wait would purge our reply and collide with our read.
  if (busy_ || expected < 0 || expected > kReplyBuffer) {
    frame.clear();
    expected = -1;
    return false;
  }
  ScopedFlag busy(busy_);
  if (unsettled_) Settle();

  monitor_.AppendLine(">" + HexText(frame));
  // The one pump of a transaction comes before the frame goes out, not between writing and
  // reading: a slow pump there (a repaint of a long monitor) lets the first reply bytes arrive
  // before the read starts, and a read that finds bytes waiting returns them at once, short.
  ui_.ProcessMessages();
  comm_.PurgeTrans();
  comm_.PurgeReceive();
  comm_.WriteText(frame);
  if (expected == 0) return true;

  std::array<std::uint8_t, kReplyBuffer> buffer{};
  const int received = comm_.Read(buffer.data(), expected);
  frame.clear();
  if (received > 0) frame.assign(buffer.begin(), buffer.begin() + received);
  const bool ok = received == expected && CheckFrame(frame);
  monitor_.AppendLine("<" + HexText(frame));
  if (!ok) frame.clear();
  unsettled_ = received >= 0 && received < expected;
  expected = received;
  return ok;
}

void BoardLink::Settle() {
  // A reply that missed its timeout arrives after the next transaction's purge, and with the
  // right length and a valid checksum it would pass for that transaction's reply, and every
  // reply after it for the one before. So after a short reply the line is used again only once
  // the board has been silent for a whole receive timeout; what arrives meanwhile is shown and
  // dropped. A board that never falls silent is given up on after a few rounds: the purge of the
  // next transaction still clears what is waiting.
  constexpr int kMaxRounds = 8;
  std::array<std::uint8_t, kReplyBuffer> buffer{};
  for (int round = 0; round < kMaxRounds; ++round) {
    const int received = comm_.Read(buffer.data(), kReplyBuffer);
    if (received <= 0) break;
    monitor_.AppendLine("<" + HexText(Bytes(buffer.begin(), buffer.begin() + received)));
  }
  unsettled_ = false;
}

bool BoardLink::MemWrite(Bytes& data, int address) {
  Bytes payload{0x00, 0x02};
  PutAddress(payload, address);
  payload.push_back(0x00);
  payload.insert(payload.end(), data.begin(), data.end());
  data.clear();
  if (static_cast<int>(payload.size()) > frame::kMaxPayload) return false;
  data = std::move(payload);
  BuildFrame(data);
  int expected = 4;
  return Transact(data, expected) && CheckFrame(data);
}

bool BoardLink::MemRead(Bytes& reply, int address, int count) {
  reply.clear();
  if (count < 1 || count > frame::kMaxFrame - 3) return false;
  reply = {0x00, 0x20, 0x00, 0x00, 0x00};
  PutAddress(reply, address);
  reply.push_back(static_cast<std::uint8_t>(count));
  BuildFrame(reply);
  int expected = count + 3;
  return Transact(reply, expected) && CheckFrame(reply);
}

bool BoardLink::SendToServo(int count) {
  Bytes frame{0x0E, 0x00, static_cast<std::uint8_t>(count & 0xFF)};
  PutAddress(frame, board::kCommandArea);
  PutAddress(frame, board::kReplyArea);
  BuildFrame(frame);
  int expected = 4;
  return Transact(frame, expected) && frame[2] == board::kAcknowledge && CheckFrame(frame);
}

bool BoardLink::InitBoard() {
  bool found = false;
  for (int rate : board::kProbeRates) {
    comm_.SetBitRate(rate);
    Bytes probe;
    if (MemRead(probe, board::kConfigAddress, 2)) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  Bytes config(12, 0x00);
  config[0] = 0x80;
  const bool written = MemWrite(config, board::kConfigAddress);
  comm_.SetBitRate(board::kWorkRate);
  return written;
}

}  // namespace palvek
