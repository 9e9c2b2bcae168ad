// The traffic monitor's view of the link: ">" and the frame sent, "<" and what came back (a stray
// as much as a reply), each byte as a space and two upper-case hex digits. Nothing else writes
// frame lines, so this is where their text is decided.
#pragma once

#include <string>

#include "board/Exchange.h"
#include "board/MonitorSink.h"

namespace palvek {

std::string SentLine(const Bytes& frame);
std::string ReceivedLine(const Bytes& bytes);

class MonitorLines final : public LinkObserver {
 public:
  explicit MonitorLines(MonitorSink& monitor) : monitor_(monitor) {}
  void Sending(const Bytes& frame) override;
  // A "<" line for every exchange that read, an empty one included: a silent board shows as "<".
  void Exchanged(const Exchange& exchange) override;
  void Stray(const Bytes& bytes) override;

 private:
  MonitorSink& monitor_;
};

}  // namespace palvek
