/*
 * Formats each link event as one text line and appends it to the sink at once, buffering nothing.
 */
#include "board/MonitorLines.h"

#include "board/Frame.h"

namespace palvek {

std::string SentLine(const Bytes& frame) {
  // HexText leads each byte with a space, so 0A FF gives "> 0A FF".
  return ">" + frame::HexText(frame);
}

std::string ReceivedLine(const Bytes& bytes) {
  return "<" + frame::HexText(bytes);
}

void MonitorLines::Sending(const Bytes& frame) {
  monitor_.AppendLine(SentLine(frame));
}

void MonitorLines::Exchanged(const Exchange& exchange) {
  // Without this test, a frame expecting no reply would look like a silent board.
  if (exchange.verdict != Exchange::Verdict::Sent)
    monitor_.AppendLine(ReceivedLine(exchange.reply));
}

void MonitorLines::Stray(const Bytes& bytes) {
  monitor_.AppendLine(ReceivedLine(bytes));
}

}  // namespace palvek
