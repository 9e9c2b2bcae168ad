/*
 * Turns the checks made on one port into output: aligned columns for people, or one JSON object
 * for scripts. PrintText passes status and check name through StatusLabel and CheckLabel, which
 * follow the language, while JsonOf takes StatusWord and the raw name, so those stay the same in
 * every language. AnyProblem decides the object's "ok". The functions share no state, and a report
 * is built whole before it is written or returned.
 */
#include "cli/DoctorReport.h"

#include <algorithm>

#include "cli/AssignReport.h"
#include "cli/Console.h"
#include "cli/Json.h"
#include "servo/SpeedTable.h"

namespace palvek::cli {

namespace {

const char* StatusWord(CheckStatus status) {
  switch (status) {
    case CheckStatus::Ok:
      return "ok";
    case CheckStatus::Warning:
      return "warning";
    case CheckStatus::Problem:
      return "problem";
    case CheckStatus::Info:
      return "info";
  }
  // Reached only by a value outside the enum, which then reads as a problem rather than passing
  // for a good result.
  return "problem";
}

const char* StatusLabel(CheckStatus status, Language language) {
  if (language == Language::English) return StatusWord(status);
  switch (status) {
    case CheckStatus::Ok:
      return "正常";
    case CheckStatus::Warning:
      return "注意";
    case CheckStatus::Problem:
      return "問題";
    case CheckStatus::Info:
      return "情報";
  }
  return "問題";
}

// A check's name as people read it. The names that carry a rate or a speed keep it.
std::string CheckLabel(const std::string& name, Language language) {
  if (language == Language::English) return name;
  // An entry ending in a blank matches as a prefix, the others must match the whole name. So "rate
  // 9600" becomes "速度 9600", and "board" cannot catch "board at 9600" by accident.
  static const std::pair<const char*, const char*> kWords[] = {
      {"adapter", "アダプタ"},  {"access", "権限"},        {"holders", "使用中"},
      {"grabbers", "横取り"},   {"latency", "遅延タイマ"}, {"open", "オープン"},
      {"line", "回線"},         {"ports", "ポート"},       {"rate ", "速度 "},
      {"board at ", "ボード "}, {"board", "ボード"},       {"servo at ", "サーボ "},
      {"servo", "サーボ"},
  };
  for (const auto& [english, japanese] : kWords) {
    const std::string word = english;
    const bool prefix = word.back() == ' ';
    // rfind with position 0 looks at the start of the name alone, which makes it a starts-with
    // test.
    if (prefix ? name.rfind(word, 0) == 0 : name == word)
      return japanese + name.substr(word.size());
  }
  // A name missing from the table is shown as it is, so a new check still appears, in English.
  return name;
}

// Pads text with blanks to width columns.
std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t taken = DisplayWidth(text);
  // The test comes before the subtraction because both sizes are unsigned: 9 columns taken of 8
  // would wrap to a huge count of blanks.
  return text + std::string(taken < width ? width - taken : 0, ' ');
}

}  // namespace

bool AnyProblem(const std::vector<PortCheck>& checks) {
  return std::any_of(checks.begin(), checks.end(),
                     [](const PortCheck& c) { return c.status == CheckStatus::Problem; });
}

void PrintText(Output& out, const std::string& port, const std::vector<PortCheck>& checks,
               Language language, bool colour) {
  constexpr std::size_t kStatusWidth = 8;
  std::size_t width = 0;
  // A first pass finds the widest translated name, so that the details line up whatever the
  // language.
  for (const PortCheck& c : checks)
    width = std::max(width, DisplayWidth(CheckLabel(c.name, language)));
  const std::string fix = language == Language::Japanese ? " 対処: " : " fix: ";
  std::string text = port + "\n";
  for (const PortCheck& c : checks) {
    std::string status = Padded(StatusLabel(c.status, language), kStatusWidth);
    // Colour is added after padding, so that the width was measured on the bare word without its
    // colour codes.
    if (colour && c.status == CheckStatus::Problem) status = Coloured(status, "31");
    if (colour && c.status == CheckStatus::Warning) status = Coloured(status, "33");
    text +=
        "  " + status + " " + Padded(CheckLabel(c.name, language), width) + "  " + c.detail + "\n";
    // The fix text starts with a blank of its own, which stands for the one after the status, so
    // the fix begins in the column of the check names.
    if (!c.fix.empty()) text += "  " + std::string(kStatusWidth, ' ') + fix + c.fix + "\n";
  }
  out.Write(text);
}

std::string JsonOf(const std::string& port, const std::vector<PortCheck>& checks,
                   const DoctorFound& found) {
  std::vector<std::string> items;
  for (const PortCheck& c : checks) {
    JsonObject item;
    item.Add("check", c.name).Add("status", StatusWord(c.status)).Add("detail", c.detail);
    if (!c.fix.empty()) item.Add("fix", c.fix);
    items.push_back(item.Text());
  }
  JsonObject object;
  object.Add("port", port).Add("ok", !AnyProblem(checks));
  if (found.boardRate > 0) object.Add("board_rate", found.boardRate);
  // 0 counts as a found ID, hence the test against negative values. speedIndex is not tested here,
  // so it has to be set together with servoId.
  if (found.servoId >= 0) {
    object.Add("servo_id", found.servoId)
        .Add("servo_speed", SpeedName(found.speedIndex))
        .Add("servo_speed_index", found.speedIndex);
  }
  // The items are already serialised; Add would quote the whole array as one string.
  return object.AddRaw("checks", JsonArray(items)).Text();
}

}  // namespace palvek::cli
