// palvekctl's stderr: whole lines (monitor, messages) and, on a terminal, one progress line that
// is redrawn in place and kept below the other lines. Single-threaded: the UI thread only.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace palvek::cli {

class Console {
 public:
  // terminal: whether err is a terminal, and so whether a progress line may be drawn; codeset:
  // the encoding err converts its UTF-8 texts to ("" for none); colour: whether problems and
  // warnings are coloured (on a terminal only).
  Console(std::FILE* err, bool terminal, std::string codeset = {}, bool colour = false)
      : err_(err), terminal_(terminal), codeset_(std::move(codeset)), colour_(terminal && colour) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() { ClearBar(); }

  bool Terminal() const { return terminal_; }
  // text as it reaches err's terminal, for a notice written past the stream (by a signal
  // handler).
  std::string Encoded(const std::string& text) const;
  void Line(const std::string& text);
  // A line that says what went wrong, or what the user should look at: red, or yellow, where
  // colour is on.
  void Problem(const std::string& text);
  void Warning(const std::string& text);
  // Draws (or redraws) the progress line; ignored when err is no terminal.
  void Bar(int position, int maximum, const std::string& label);
  // Draws any one line of text in the progress line's place (a request with a spinner).
  void Status(const std::string& text);
  void ClearBar();

 private:
  void DrawBar();

  std::FILE* err_;
  bool terminal_;
  std::string codeset_;
  bool colour_;
  bool barShown_ = false;
  std::string bar_;  // the progress line as last drawn
};

// text between the terminal's colour codes: "31" red, "33" yellow.
std::string Coloured(const std::string& text, const char* colour);

// The text of a progress line: "[#####.......]  5/12 label".
std::string ProgressLine(int position, int maximum, const std::string& label);

}  // namespace palvek::cli
