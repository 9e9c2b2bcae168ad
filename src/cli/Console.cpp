/*
 * Writes whole lines to err while keeping one progress line beneath them. Status saves the text it
 * draws, so that Line can erase the bar, print in its place and draw it again below.
 */
#include "cli/Console.h"

#include <algorithm>

#include "cli/LocaleText.h"

namespace palvek::cli {

namespace {
constexpr int kBarWidth = 20;
// Carriage return, then erase to the end of the line: the progress line is drawn over itself.
constexpr const char* kReturnAndErase = "\r\x1b[K";
}  // namespace

std::string ProgressLine(int position, int maximum, const std::string& label) {
  // At least 1, so that the division below is defined; a maximum of 0 shows as 0/1.
  const int max = std::max(maximum, 1);
  const int pos = std::clamp(position, 0, max);
  // Rounds down: 5 of 12 gives 100 / 12 = 8 marks and 12 dots, and the bar is full only at the
  // maximum.
  const int filled = pos * kBarWidth / max;
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
  const std::string count = std::to_string(pos) + "/" + std::to_string(max);
  // Pads to five characters, so the label stays put as 9/12 becomes 10/12.
  line += std::string(count.size() < 5 ? 5 - count.size() : 0, ' ') + count;
  if (!label.empty()) line += " " + label;
  return line;
}

std::string Coloured(const std::string& text, const char* colour) {
  return std::string("\x1b[") + colour + "m" + text + "\x1b[0m";
}

void Console::Problem(const std::string& text) {
  Line(colour_ ? Coloured(text, "31") : text);
}

void Console::Warning(const std::string& text) {
  Line(colour_ ? Coloured(text, "33") : text);
}

std::string Console::Encoded(const std::string& text) const {
  return EncodedText(text, codeset_);
}

void Console::Line(const std::string& text) {
  if (barShown_) std::fputs(kReturnAndErase, err_);
  std::fputs(text.c_str(), err_);
  std::fputc('\n', err_);
  if (barShown_) DrawBar();
  std::fflush(err_);
}

void Console::Bar(int position, int maximum, const std::string& label) {
  Status(ProgressLine(position, maximum, label));
}

void Console::Status(const std::string& text) {
  if (!terminal_) return;
  bar_ = text;
  barShown_ = true;
  std::fputs(kReturnAndErase, err_);
  DrawBar();
  std::fflush(err_);
}

// Ends without a newline, so the cursor stays on the bar's line for kReturnAndErase to wipe.
void Console::DrawBar() {
  std::fputs(bar_.c_str(), err_);
}

void Console::ClearBar() {
  // With no bar shown, no escape codes reach err, even from the destructor.
  if (!barShown_) return;
  std::fputs(kReturnAndErase, err_);
  std::fflush(err_);
  barShown_ = false;
}

}  // namespace palvek::cli
