// What palvekctl assign prints: a line for each servo as it is done (or not given its ID), and
// at the end a summary of the run; as text, or as JSON lines with --json.
//
// Threads: the UI thread only.
#pragma once

#include <string>
#include <vector>

#include "cli/AssignLoop.h"
#include "cli/Console.h"
#include "cli/Messages.h"
#include "cli/Output.h"

namespace palvek::cli {

class AssignReport final : public AssignSink {
 public:
  // out: standard output; console: standard error, for messages.
  AssignReport(Output& out, Console& console, const Messages& messages, bool json)
      : out_(out), console_(console), msgs_(messages), json_(json) {}

  void Servo(const ServoRecord& record) override;
  // The message of a failure that ended the run, then the table (or the summary object).
  void Summary(const AssignSettings& settings, const AssignOutcome& outcome);

 private:
  void Print(const std::string& text);
  std::string Table(const std::vector<ServoRecord>& servos) const;

  Output& out_;
  Console& console_;
  const Messages& msgs_;
  bool json_;
};

// IDs in ascending order as short ranges: "4-9, 12".
std::string IdRanges(const std::vector<int>& ids);

// The columns a text takes on a terminal: two for East Asian wide characters, one otherwise.
std::size_t DisplayWidth(const std::string& utf8);

}  // namespace palvek::cli
