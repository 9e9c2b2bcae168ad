#include "board/BoardLink.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "board/Frame.h"
#include "board/ReceiveTimeout.h"
#include "board/ScopedFlag.h"

namespace palvek {

namespace {

constexpr int kReplyBuffer = 256;
constexpr std::size_t kReplyData = 2;  // where a memory read's data bytes begin in its reply

void PutAddress(Bytes& bytes, int address) {
  bytes.push_back(static_cast<std::uint8_t>(address & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((address >> 8) & 0xFF));
}

// The board command a frame we send carries; -1 for none known.
int CommandOf(const Bytes& frame) {
  if (frame.size() < 3) return -1;
  if (frame[1] == board::kServoSendCommand) return frame[1];
  if (frame[1] == 0x00 && frame.size() >= 4 &&
      (frame[2] == board::kMemWriteCommand || frame[2] == board::kMemReadCommand))
    return frame[2];
  return -1;
}

// What the link makes of `received` bytes (-1: the port could not read) now in exchange.reply.
Exchange::Verdict Judge(const Exchange& exchange, int received, int expected) {
  using V = Exchange::Verdict;
  const Bytes& reply = exchange.reply;
  if (received < 0) return V::LineFailed;
  if (received == 0) return V::Silent;
  if (received < expected) return V::Short;
  if (!frame::CheckFrame(reply)) return V::BadChecksum;
  // Length and checksum are all a reply is judged on, but for the one byte the board defines
  // beyond them: the acknowledge of a send, which says a servo answered. A reply's size byte,
  // its byte 1 and a memory write's byte 2 are left to the board; boards differ in them.
  if (exchange.command == board::kServoSendCommand &&
      (reply.size() <= board::kAcknowledgePlace ||
       reply[board::kAcknowledgePlace] != board::kAcknowledge))
    return V::Declined;
  return V::Accepted;
}

// How long the line must stay silent after a short reply before the next frame goes out: the
// time a USB adapter may hold received data, and a little over two replies' worth of bytes.
constexpr int kAdapterHoldMs = 20;
constexpr int kQuietCharacters = 32;
constexpr int kBitsPerCharacter = 12;  // start, 8 data, parity, 2 stop

int QuietPeriodMs(int rate) {
  if (rate <= 0) return kAdapterHoldMs;
  const long long bits = static_cast<long long>(kQuietCharacters) * kBitsPerCharacter * 1000;
  return kAdapterHoldMs + static_cast<int>((bits + rate - 1) / rate);
}

}  // namespace

std::vector<int> board::ProbeOrder(int knownRate) {
  std::vector<int> order;
  if (std::find(std::begin(kProbeRates), std::end(kProbeRates), knownRate) != std::end(kProbeRates))
    order.push_back(knownRate);
  for (int rate : kProbeRates)
    if (rate != knownRate) order.push_back(rate);
  return order;
}

BoardLink::BoardLink(TCommX& comm, UiThread& ui, LinkObserver& observer)
    : comm_(comm), ui_(ui), observer_(observer) {}

BoardLink::BoardLink(TCommX& comm, UiThread& ui, MonitorSink& monitor)
    : comm_(comm), ui_(ui), ownLines_(std::in_place, monitor), observer_(*ownLines_) {}

bool BoardLink::Transact(Bytes& frame, int& expected) {
  const std::optional<Exchange> exchange = Run(frame, expected);
  if (!exchange) {
    frame.clear();
    expected = -1;
    return false;
  }
  if (exchange->verdict == Exchange::Verdict::Sent) return true;
  expected = exchange->verdict == Exchange::Verdict::LineFailed
                 ? -1
                 : static_cast<int>(exchange->reply.size());
  const bool ok = exchange->BoardAnswered();
  frame = ok ? exchange->reply : Bytes{};
  return ok;
}

int BoardLink::ReadReply(Bytes& reply, int expected) {
  std::array<std::uint8_t, kReplyBuffer> buffer{};
  const int received = comm_.Read(buffer.data(), expected);
  reply.clear();
  if (received > 0) reply.assign(buffer.begin(), buffer.begin() + received);
  return received;
}

std::optional<Exchange> BoardLink::Run(const Bytes& frame, int expected) {
  // The component has one input queue and one pending read: a second transaction started from
  // a handler inside our wait would purge our reply and collide with our read.
  if (busy_ || expected < 0 || expected > kReplyBuffer) return std::nullopt;
  ScopedFlag busy(busy_);
  Exchange exchange;
  exchange.command = CommandOf(frame);
  exchange.sent = frame;
  if (unsettled_) Settle(expected);

  observer_.Sending(frame);
  // The one pump of a transaction comes before the frame goes out, not between writing and
  // reading: a slow pump there (a repaint of a long monitor) lets the first reply bytes arrive
  // before the read starts, and a read that finds bytes waiting returns them at once, short.
  ui_.ProcessMessages();
  comm_.PurgeTrans();
  comm_.PurgeReceive();
  comm_.WriteText(frame);
  if (expected == 0) {
    exchange.verdict = Exchange::Verdict::Sent;
    observer_.Exchanged(exchange);
    return exchange;
  }

  const int received = ReadReply(exchange.reply, expected);
  exchange.verdict = Judge(exchange, received, expected);
  // -1 from a port that is still open: the device itself failed, not the board.
  if (received < 0 && comm_.IsOpen()) lostOpening_ = comm_.Opening();
  observer_.Exchanged(exchange);
  if (exchange.BoardAnswered()) {
    Remember(comm_.BitRate());
  } else {
    inStepOpening_ = PortOpening::None;
    // The reply it was waiting for may still come, whole or in part.
    if (received >= 0) unsettled_ = ShortReply{comm_.BitRate(), expected};
  }
  return exchange;
}

void BoardLink::Settle(int expected) {
  // What arrives now is shown and dropped, until the line has been quiet for a while. A reply
  // is judged by its length and checksum alone, so the one late reply that could pass for the
  // next is one of the same length at the same rate, whatever command it answers: that one is
  // waited for a whole receive timeout, the time the board was given to answer. A late reply of
  // another length that still comes after the quiet period is cut at the wrong place, so it
  // comes short or its checksum lands on a data byte (1 in 256), and one at another rate
  // arrives as garbage: for those a short quiet period at the line's rate is enough. Either way the
  // whole settle is bounded by about one receive timeout, so a line that never falls silent is
  // given up on: the next transaction's purge still clears what is waiting, and its checks do the
  // rest.
  const ShortReply last = *unsettled_;
  const int rate = comm_.BitRate();
  const int timeout = comm_.TimeOutReceive();
  Drain(last.rate == rate && last.length == expected ? timeout
                                                     : std::min(QuietPeriodMs(rate), timeout));
}

bool BoardLink::Drain(int quietMs) {
  // What arrives is shown and dropped until the line has been quiet for quietMs, for about one
  // receive timeout (or quietMs, if longer) at most.
  unsettled_.reset();
  const int timeout = comm_.TimeOutReceive();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout, quietMs));
  ReceiveTimeoutScope scope(comm_, quietMs);
  std::array<std::uint8_t, kReplyBuffer> buffer{};
  bool arrived = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    if (left < quietMs) comm_.SetTimeOutReceive(static_cast<int>(left));
    const int received = comm_.Read(buffer.data(), kReplyBuffer);
    if (received <= 0) break;
    arrived = true;
    observer_.Stray(Bytes(buffer.begin(), buffer.begin() + received));
  }
  scope.Restore();
  return arrived;
}

void BoardLink::Remember(int rate) {
  knownOpening_ = comm_.Opening();
  knownRate_ = rate;
}

int BoardLink::KnownRate() const {
  return comm_.IsOpen() && comm_.Opening() == knownOpening_ ? knownRate_ : 0;
}

void BoardLink::ExpectRate(int rate) {
  if (std::find(std::begin(board::kProbeRates), std::end(board::kProbeRates), rate) !=
      std::end(board::kProbeRates))
    Remember(rate);
}

bool BoardLink::MemWrite(Bytes& data, int address) {
  Bytes payload{0x00, board::kMemWriteCommand};
  PutAddress(payload, address);
  payload.push_back(0x00);
  payload.insert(payload.end(), data.begin(), data.end());
  data.clear();
  if (static_cast<int>(payload.size()) > frame::kMaxPayload) return false;
  frame::BuildFrame(payload);
  const std::optional<Exchange> exchange = Run(payload, 4);
  if (!exchange || exchange->verdict != Exchange::Verdict::Accepted) return false;
  data = exchange->reply;
  return true;
}

bool BoardLink::MemRead(Bytes& reply, int address, int count) {
  reply.clear();
  if (count < 1 || count > frame::kMaxFrame - 3) return false;
  Bytes frame{0x00, board::kMemReadCommand, 0x00, 0x00, 0x00};
  PutAddress(frame, address);
  frame.push_back(static_cast<std::uint8_t>(count));
  frame::BuildFrame(frame);
  const std::optional<Exchange> exchange = Run(frame, count + 3);
  if (!exchange || exchange->verdict != Exchange::Verdict::Accepted) return false;
  reply = exchange->reply;
  return true;
}

bool BoardLink::SendToServo(int count) {
  Bytes frame{board::kServoSendCommand, 0x00, static_cast<std::uint8_t>(count & 0xFF)};
  PutAddress(frame, board::kCommandArea);
  PutAddress(frame, board::kReplyArea);
  frame::BuildFrame(frame);
  // Given up on any sooner, a send to a servo that is not there would be answered after the
  // link had moved on, in the middle of the next transaction or of the next run's first.
  ReceiveTimeoutScope slow(comm_, std::max(comm_.TimeOutReceive(), servoReplyTimeout_));
  const std::optional<Exchange> exchange = Run(frame, 4);
  slow.Restore();
  return exchange && exchange->verdict == Exchange::Verdict::Accepted;
}

bool BoardLink::InStep() const {
  return comm_.IsOpen() && inStepOpening_ != PortOpening::None && inStepOpening_ == comm_.Opening();
}

BoardLink::ProbeAnswer BoardLink::ProbeHere() {
  const bool inStep = InStep();
  Bytes reply;
  if (!MemRead(reply, board::kConfigAddress, 2)) return ProbeAnswer::None;
  // The probe reads the configuration block from its start, the bus speed byte included; it
  // counts only once the reply is known to be this probe's own.
  const std::uint8_t busSpeed = reply[kReplyData + board::kBusSpeedAddress - board::kConfigAddress];
  if (inStep) {
    probed_ = busSpeed;
    return ProbeAnswer::Alone;
  }
  // Out of step, a whole reply may still be the answer to an earlier frame: one that a run which
  // has ended sent on this port, or one this link gave up on. Its length and checksum cannot say
  // so, whatever it answers. The board answers its frames in the order they came, so when more
  // follows, the reply was an older one with this probe's own behind it; when nothing does, it
  // was the last the board had to say, and the link is in step.
  if (Drain(QuietPeriodMs(comm_.BitRate()))) return ProbeAnswer::BehindOthers;
  inStepOpening_ = comm_.Opening();
  probed_ = busSpeed;
  return ProbeAnswer::Alone;
}

int BoardLink::ProbeRound(const std::vector<int>& order) {
  for (int rate : order) {
    if (comm_.BitRate() != rate) comm_.SetBitRate(rate);
    ProbeAnswer answer = ProbeHere();
    // What came behind the older reply has been let through: the line is quiet now.
    if (answer == ProbeAnswer::BehindOthers) answer = ProbeHere();
    if (answer == ProbeAnswer::Alone) return rate;
  }
  return 0;
}

int BoardLink::FindBoard(const std::vector<int>& order) {
  const bool inStep = InStep();
  ReceiveTimeoutScope quick(comm_, std::min(board::kQuickProbeTimeout, comm_.TimeOutReceive()));
  int rate = ProbeRound(order);
  quick.Restore();
  if (rate != 0) return rate;
  // A board slower than the quick round allows (a slow adapter) is still found; a silent one
  // costs little more than it would with full timeouts alone. What is on its way is let through
  // first: the quick round's late replies, which at the rate they were asked at would arrive on
  // top of the full round's own, and on a link out of step the answer to a send a run before
  // this one made: a board busy with a send takes no other frame until it has answered it.
  Drain(inStep ? comm_.TimeOutReceive() : std::max(comm_.TimeOutReceive(), servoReplyTimeout_));
  return ProbeRound(order);
}

bool BoardLink::ComeInStep() {
  if (InStep()) return true;
  return !LineLost() && FindBoard({comm_.BitRate()}) != 0;
}

bool BoardLink::InitBoard() {
  busSpeedBefore_.reset();
  probed_.reset();
  const bool found = FindBoard(board::ProbeOrder(KnownRate())) != 0;
  bool written = false;
  if (found) {
    Bytes config(12, 0x00);
    config[0] = 0x80;
    written = MemWrite(config, board::kConfigAddress);
  }
  if (written) busSpeedBefore_ = probed_;
  if (comm_.BitRate() != board::kWorkRate) comm_.SetBitRate(board::kWorkRate);
  // The configuration moves the board to the rate of normal work once it has replied.
  if (written) Remember(board::kWorkRate);
  return written;
}

}  // namespace palvek
