// What the board link tells about each transaction, and to whom: the frame sent, the reply as it
// was received and the link's verdict on it. The traffic monitor, the result of an operation and
// palvekctl's reasons are all built from these records, so none of them reads bytes back out of
// monitor text.
//
// Threads: records are made and handed out on the UI thread, inside the link's calls.
#pragma once

#include <vector>

#include "serial/Bytes.h"

namespace palvek {

struct Exchange {
  enum class Verdict {
    Accepted,     // the whole reply with a good checksum (a send's also acknowledged)
    Declined,     // a whole, good reply to a send to the servo, without the acknowledge: the
                  // board sent the command and no servo answered it
    Sent,         // nothing was to be read back
    Silent,       // nothing came back within the receive timeout
    Short,        // part of a reply came back
    BadChecksum,  // a reply of the expected length whose checksum is wrong
    LineFailed,   // the port's device could not read at all
  };

  int command = -1;  // the board command the frame carries (board::kMemWriteCommand, ...), or -1
  Bytes sent;        // the whole frame
  Bytes reply;       // what was received for it, whole or not; empty when nothing was
  Verdict verdict = Verdict::Silent;

  // The board answered the frame with a whole, good reply, whether it took the command or not.
  bool BoardAnswered() const {
    return verdict == Verdict::Accepted || verdict == Verdict::Declined;
  }
};

// Receives what goes over the link as it happens. Called on the UI thread, from inside the link's
// transactions, so an observer must not start one of its own.
class LinkObserver {
 public:
  virtual ~LinkObserver() = default;
  // A frame is about to go out; its Exchanged follows unless the serial component throws first.
  virtual void Sending(const Bytes& frame) = 0;
  // A transaction has ended.
  virtual void Exchanged(const Exchange& exchange) = 0;
  // Bytes read that answer nothing sent now: a late reply to an earlier frame, passed over.
  virtual void Stray(const Bytes& bytes) = 0;
};

// Passes every event to the link's own observer, then to one that watches beside it, if any: a
// recorder of the traffic that leaves what the front end shows as it is.
class WatchedObserver final : public LinkObserver {
 public:
  WatchedObserver(LinkObserver& own, LinkObserver* watcher) : own_(own), watcher_(watcher) {}
  void Sending(const Bytes& frame) override {
    own_.Sending(frame);
    if (watcher_) watcher_->Sending(frame);
  }
  void Exchanged(const Exchange& exchange) override {
    own_.Exchanged(exchange);
    if (watcher_) watcher_->Exchanged(exchange);
  }
  void Stray(const Bytes& bytes) override {
    own_.Stray(bytes);
    if (watcher_) watcher_->Stray(bytes);
  }

 private:
  LinkObserver& own_;
  LinkObserver* watcher_;
};

// Keeps the exchanges of one operation for its result and passes every event on unchanged.
class ExchangeLog final : public LinkObserver {
 public:
  explicit ExchangeLog(LinkObserver& next) : next_(next) {}
  void Sending(const Bytes& frame) override { next_.Sending(frame); }
  void Exchanged(const Exchange& exchange) override {
    exchanges_.push_back(exchange);
    next_.Exchanged(exchange);
  }
  void Stray(const Bytes& bytes) override { next_.Stray(bytes); }

  // The exchanges kept since the last call; the log starts empty again.
  std::vector<Exchange> Take() {
    std::vector<Exchange> taken;
    taken.swap(exchanges_);
    return taken;
  }

 private:
  LinkObserver& next_;
  std::vector<Exchange> exchanges_;
};

}  // namespace palvek
