// Test doubles for the sinks and the operation host, shared by every test binary. Each records
// what it was told; give several of them one Journal to check the order of calls across them.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/MonitorSink.h"
#include "servo/OperationHost.h"
#include "servo/ProgressSink.h"

namespace palvek::test {

// Calls across recorders in order, as short texts: "monitor:<line>", "clear", "show:12:処理",
// "step:<text>", "set:12", "hide", "enable:0", "found:5:1", "message:<text>|<caption>".
using Journal = std::vector<std::string>;

class RecordingMonitor : public MonitorSink {
 public:
  explicit RecordingMonitor(Journal* journal = nullptr) : journal_(journal) {}
  void Clear() override {
    lines.clear();
    ++clears;
    Note("clear");
  }
  void AppendLine(const std::string& line) override {
    lines.push_back(line);
    Note("monitor:" + line);
    if (onLine) onLine(line);
  }
  // Lines that are not frame lines (">" sent, "<" received).
  std::vector<std::string> TextLines() const {
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [](const std::string& l) { return l.empty() || (l[0] != '>' && l[0] != '<'); });
    return out;
  }
  std::vector<std::string> FrameLines(char marker) const {
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [marker](const std::string& l) { return !l.empty() && l[0] == marker; });
    return out;
  }

  std::vector<std::string> lines;
  int clears = 0;
  // Runs after each line is recorded: lets a test act at an exact point of a sequence.
  std::function<void(const std::string&)> onLine;

 private:
  void Note(const std::string& entry) {
    if (journal_) journal_->push_back(entry);
  }
  Journal* journal_;
};

// Behaves as the indicator does (bar limited to its range, label kept on an empty message).
class RecordingProgress : public ProgressSink {
 public:
  explicit RecordingProgress(Journal* journal = nullptr) : journal_(journal) {}
  void ShowProgress(int max, const std::string& text) override {
    maximum = max;
    position = 0;
    message = text;
    visible = true;
    Note("show:" + std::to_string(max) + ":" + text);
  }
  void StepProgress(const std::string& text) override {
    if (!text.empty()) message = text;
    position = std::min(position + 1, maximum);
    steps.push_back(message);
    Note("step:" + message);
  }
  void SetProgress(int pos, const std::string& text) override {
    if (!text.empty()) message = text;
    position = std::clamp(pos, 0, maximum);
    Note("set:" + std::to_string(pos));
  }
  void HideProgress() override {
    visible = false;
    Note("hide");
  }
  std::string Message() const override { return message; }

  int maximum = 100;
  int position = 0;
  std::string message = "処理中";
  bool visible = false;
  std::vector<std::string> steps;  // the label after each step

 private:
  void Note(const std::string& entry) {
    if (journal_) journal_->push_back(entry);
  }
  Journal* journal_;
};

// Records what the sequence asks of the front end; onMessage runs inside the "modal box".
class ScriptedHost : public OperationHost {
 public:
  explicit ScriptedHost(Journal* journal = nullptr) : journal_(journal) {}
  void SetWindowEnabled(bool on) override {
    enabled = on;
    Note(std::string("enable:") + (on ? "1" : "0"));
  }
  void ShowFound(int id, int speedIndex) override {
    foundId = id;
    foundSpeed = speedIndex;
    Note("found:" + std::to_string(id) + ":" + std::to_string(speedIndex));
  }
  bool ConfirmWrite(int foundId, int foundSpeed, int newId, int newSpeed) override {
    Note("confirm:" + std::to_string(foundId) + ":" + std::to_string(foundSpeed) + "->" +
         std::to_string(newId) + ":" + std::to_string(newSpeed));
    if (onConfirm) onConfirm();
    return confirm;
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.push_back({text, caption});
    Note("message:" + text + "|" + caption);
    if (onMessage) onMessage();
  }

  struct Message {
    std::string text;
    std::string caption;
  };
  bool enabled = true;
  int foundId = -1;
  int foundSpeed = -1;
  std::vector<Message> messages;
  std::function<void()> onMessage;
  bool confirm = true;              // the answer to every ConfirmWrite
  std::function<void()> onConfirm;  // runs while the question would be open
  bool StopRequested() override { return stop; }
  bool stop = false;  // a stop request (Ctrl-C) has arrived

 private:
  void Note(const std::string& entry) {
    if (journal_) journal_->push_back(entry);
  }
  Journal* journal_;
};

}  // namespace palvek::test
