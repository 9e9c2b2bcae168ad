// Whatever the line delivers, in whatever pieces and at whatever moments, the board link must
// neither crash nor take a bad reply for a good one.
//
// Input: an operation selector, its argument, a receive timeout, then a script for the far end.
// Each script entry is a header byte (bits 0-4: length; bits 5-6: when to send it: at once,
// after 1 ms, once the next frame has been written, after 2 ms; bit 7: the next byte holds line
// error flags to report with it) followed by that many reply bytes.
//
// Threads: the fuzzer's thread is the UI thread and owns the component; one far-end thread per
// input plays the script through the fake line, whose own lock guards everything it shares.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>

#include "board/BoardLine.h"
#include "board/BoardLink.h"
#include "board/Exchange.h"
#include "board/Frame.h"
#include "serial/CommX.h"
#include "serial/PlainUiThread.h"
#include "serial/fake/FakeCommDevice.h"

namespace {

using namespace palvek;
using namespace std::chrono_literals;

constexpr const char* kPath = "/fuzz/board";

void Require(bool condition) {
  if (!condition) std::abort();
}

// Every frame that goes out is followed by exactly one record of it; the last one is kept so
// that each command's outcome can be checked against the record the monitor and results see.
class CheckingObserver : public LinkObserver {
 public:
  void Sending(const Bytes& frame) override {
    Require(!pending_);
    pending_ = true;
    sent_ = frame;
  }
  void Exchanged(const Exchange& exchange) override {
    Require(pending_ && exchange.sent == sent_);
    pending_ = false;
    last = exchange;
  }
  void Stray(const Bytes& bytes) override { Require(!bytes.empty()); }

  std::optional<Exchange> last;

 private:
  bool pending_ = false;
  Bytes sent_;
};

// Built once: opening costs 100 ms and closing 600 ms by design.
struct Link {
  Link() : line(ports.Line(kPath)), comm(ui, ports.Opener()), board(comm, ui, observer) {
    comm.SetDevicePath(kPath);
    ConfigureBoardLine(comm);
    comm.Open();
  }
  FakePorts ports;
  std::shared_ptr<FakeLine> line;
  PlainUiThread ui;
  TCommX comm;
  CheckingObserver observer;
  BoardLink board;
};

// Plays the script on its own thread: the far end answering the frames the link writes.
class FarEnd {
 public:
  FarEnd(FakeLine& line, const std::uint8_t* data, std::size_t size)
      : line_(line),
        data_(data, data + size),
        framesBefore_(line.WriteLengths().size()),
        thread_([this] { Play(); }) {}
  ~FarEnd() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Play() {
    std::size_t at = 0;
    std::size_t framesSeen = framesBefore_;
    while (at < data_.size() && !stop_) {
      const std::uint8_t header = data_[at++];
      std::uint32_t errors = 0;
      if ((header & 0x80) != 0 && at < data_.size()) errors = data_[at++] & 0x1F;
      const std::size_t length = std::min<std::size_t>(header & 0x1F, data_.size() - at);
      const Bytes bytes(data_.begin() + static_cast<std::ptrdiff_t>(at),
                        data_.begin() + static_cast<std::ptrdiff_t>(at + length));
      at += length;
      switch ((header >> 5) & 3) {
        case 1:
          std::this_thread::sleep_for(1ms);
          break;
        case 2: {
          const std::size_t seen = framesSeen;
          if (!line_.WaitUntil([seen](const FakeLine& l) { return l.WriteCountLocked() > seen; },
                               20ms))
            return;
          framesSeen = line_.WriteLengths().size();
          break;
        }
        case 3:
          std::this_thread::sleep_for(2ms);
          break;
        default:
          break;
      }
      line_.Send(bytes, errors);
    }
  }

  FakeLine& line_;
  const Bytes data_;
  const std::size_t framesBefore_;  // frames the line had seen before this input
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Link link;
  if (size < 3) return 0;
  const int op = data[0] % 5;
  const int argument = data[1];
  link.comm.SetTimeOutReceive(data[2] % 8);
  // The far end answers within the input's moments or never: a send waits no longer than any
  // other transaction.
  link.board.SetServoReplyTimeout(data[2] % 8);
  FarEnd farEnd(*link.line, data + 3, size - 3);

  switch (op) {
    case 0: {  // a bare transaction, with lengths in and out of range
      Bytes frame{0x0A, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x2C};
      const int asked = argument * 2 - 100;
      int expected = asked;
      const bool ok = link.board.Transact(frame, expected);
      if (asked < 0 || asked > 256) {
        Require(!ok && expected == -1 && frame.empty());
      } else if (asked == 0) {
        Require(ok && expected == 0);
      } else {
        Require(expected >= -1 && expected <= asked);
        Require(ok ? static_cast<int>(frame.size()) == asked && frame::CheckFrame(frame)
                   : frame.empty());
      }
      break;
    }
    case 1: {
      Bytes reply{0x55};
      const bool ok = link.board.MemRead(reply, 0x0400, argument);
      Require(ok ? static_cast<int>(reply.size()) == argument + 3 && frame::CheckFrame(reply)
                 : reply.empty());
      Require(!ok || reply == link.observer.last->reply);
      break;
    }
    case 2: {
      Bytes payload(static_cast<std::size_t>(argument), 0xFF);
      const bool ok = link.board.MemWrite(payload, 0x0400);
      Require(ok ? payload.size() == 4 && frame::CheckFrame(payload) : payload.empty());
      Require(!ok || link.observer.last->verdict == Exchange::Verdict::Accepted);
      break;
    }
    case 3: {
      const bool ok = link.board.SendToServo(argument);
      // Taken only with the acknowledge in the status place of a whole, good reply.
      Require(ok == (link.observer.last->verdict == Exchange::Verdict::Accepted));
      Require(!ok || link.observer.last->reply[2] == board::kAcknowledge);
      break;
    }
    default:
      link.board.InitBoard();
      Require(link.comm.BitRate() == 1250000);
      break;
  }
  Require(!link.board.Busy());
  link.observer.last.reset();
  return 0;
}
