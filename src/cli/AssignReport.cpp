/*
 * Results go to out_ and problems and warnings to console_, with --json as well, so messages do
 * not mix with the results. Servo reports one record as it comes; Summary works from the outcome's
 * own list and needs nothing that Servo left behind. Both build JSON through ServoJson, so a servo
 * looks the same in its own line and in the summary. The text table measures cells in terminal
 * columns, not bytes, to line up wide characters.
 */
#include "cli/AssignReport.h"

#include <algorithm>

#include "cli/FailureJson.h"
#include "cli/Json.h"
#include "servo/SpeedTable.h"

namespace palvek::cli {

namespace {

const char* ResultKey(ServoRecord::Result result) {
  switch (result) {
    case ServoRecord::Result::Assigned:
      return "assigned";
    case ServoRecord::Result::AlreadySet:
      return "already_set";
    case ServoRecord::Result::Unchecked:
      return "unchecked";
    case ServoRecord::Result::Failed:
      return "failed";
  }
  return "";
}

const char* EndKey(AssignOutcome::End end) {
  switch (end) {
    case AssignOutcome::End::Done:
      return "done";
    case AssignOutcome::End::Quit:
      return "quit";
    case AssignOutcome::End::Interrupted:
      return "interrupted";
    case AssignOutcome::End::Failed:
      return "failed";
  }
  return "";
}

JsonObject ServoJson(const ServoRecord& r) {
  JsonObject json;
  // Unchecked is not ok here, although the text output prints it as given: its object carries
  // error and reason just as a failed one does.
  const bool done =
      r.result == ServoRecord::Result::Assigned || r.result == ServoRecord::Result::AlreadySet;
  json.Add("ok", done)
      .Add("servo", r.number)
      .Add("result", ResultKey(r.result))
      .Add("old_id", r.oldId)
      .Add("old_speed", SpeedName(r.oldSpeed))
      .Add("id", r.newId)
      .Add("speed", SpeedName(r.newSpeed));
  if (!done) {
    json.Add("error", r.message).Add("reason", r.reason);
    if (r.left) AddServoLeft(json, *r.left);
  }
  return json;
}

// The halfwidth forms from U+FF61 on are left out of the ranges, so they count as one column.
bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

}  // namespace

std::size_t DisplayWidth(const std::string& utf8) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length of the sequence, and the mask keeps its payload bits. E3 81
    // 82 has length 3: E3 & 0F is 3, and six bits from each of the next two bytes make U+3042,
    // which is wide and adds 2.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    // The size check keeps a sequence cut off at the end of the text from being read past it.
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    width += Wide(c) ? 2 : 1;
    i += length;
  }
  return width;
}

std::string IdRanges(const std::vector<int>& ids) {
  std::string text;
  // Each turn takes one run of consecutive IDs and goes on behind it: 4, 5, 6, 12 becomes "4-6,
  // 12". An empty list gives an empty text.
  for (std::size_t i = 0; i < ids.size();) {
    std::size_t last = i;
    while (last + 1 < ids.size() && ids[last + 1] == ids[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(ids[i]);
    if (last > i) text += "-" + std::to_string(ids[last]);
    i = last + 1;
  }
  return text;
}

void AssignReport::Print(const std::string& text) {
  out_.Write(text + "\n");
}

void AssignReport::Servo(const ServoRecord& r) {
  if (r.result == ServoRecord::Result::Failed) {
    console_.Problem("palvekctl: " + msgs_.AssignNotGiven(r.number, r.oldId, SpeedName(r.oldSpeed),
                                                          r.newId, r.message));
  } else if (r.result == ServoRecord::Result::Unchecked) {
    console_.Warning("palvekctl: " + msgs_.AssignUnchecked(r.number, r.message));
  }
  // A Failed record gets a line on standard output only as JSON; in text mode the problem above is
  // all that is printed.
  if (json_) {
    Print(ServoJson(r).Text());
  } else if (r.result == ServoRecord::Result::AlreadySet) {
    Print(msgs_.AssignAlreadySet(r.number, r.newId, SpeedName(r.newSpeed)));
  } else if (r.result == ServoRecord::Result::Assigned ||
             r.result == ServoRecord::Result::Unchecked) {
    Print(msgs_.AssignGiven(r.number, r.oldId, SpeedName(r.oldSpeed), r.newId,
                            SpeedName(r.newSpeed)));
  }
}

std::string AssignReport::Table(const std::vector<ServoRecord>& servos) const {
  std::vector<std::vector<std::string>> rows{msgs_.AssignTableTitles()};
  for (const ServoRecord& r : servos) {
    rows.push_back({std::to_string(r.number), std::to_string(r.oldId), SpeedName(r.oldSpeed),
                    std::to_string(r.newId), SpeedName(r.newSpeed),
                    r.result == ServoRecord::Result::AlreadySet  ? msgs_.AssignAlreadySetMark()
                    : r.result == ServoRecord::Result::Unchecked ? msgs_.AssignUncheckedMark()
                                                                 : ""});
  }
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], DisplayWidth(row[c]));
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // The subtraction cannot go below zero, since widths[c] is the maximum over these same
      // cells. The last cell gets no padding.
      if (c + 1 < row.size()) line += std::string(widths[c] - DisplayWidth(row[c]) + 2, ' ');
    }
    // An empty mark leaves the padding of the cell before it at the end of the line. On a line of
    // blanks only, npos + 1 wraps to 0 and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

void AssignReport::Summary(const AssignSettings& settings, const AssignOutcome& outcome) {
  const bool failed = outcome.end == AssignOutcome::End::Failed;
  if (failed) console_.Problem("palvekctl: " + outcome.message);
  // A run stopped by Ctrl-C did not do what it was asked to; q is the person's own way to end.
  const bool ok =
      outcome.end == AssignOutcome::End::Done || outcome.end == AssignOutcome::End::Quit;
  if (json_) {
    std::vector<std::string> servos;
    for (const ServoRecord& r : outcome.servos) servos.push_back(ServoJson(r).Text());
    std::vector<std::string> ids;
    for (const int id : outcome.notGiven) ids.push_back(std::to_string(id));
    JsonObject json;
    json.Add("ok", ok).Add("ended", EndKey(outcome.end));
    if (failed) {
      json.Add("error", outcome.message).Add("reason", outcome.reason);
      if (outcome.left) AddServoLeft(json, *outcome.left);
    }
    // Both arrays are JSON text already, so they go in raw.
    json.AddRaw("servos", JsonArray(servos)).AddRaw("not_given", JsonArray(ids));
    Print(json.Text());
    return;
  }
  // A blank line parts the table from the lines printed as each servo was done.
  std::string text = "\n";
  // Table ends each row with a line break of its own; the single message needs one added.
  text += outcome.servos.empty() ? msgs_.AssignNoServo() + "\n" : Table(outcome.servos);
  text += outcome.notGiven.empty() ? msgs_.AssignAllGiven(settings.from, settings.to)
                                   : msgs_.AssignIdsNotGiven(IdRanges(outcome.notGiven));
  Print(text);
}

}  // namespace palvek::cli
