// The application's message boxes, modal to the whole application: a text under a caption with
// one OK button, returning once the user confirms, and a question with OK and Cancel. Behind an
// interface so tests can answer them.
#pragma once

#include <string>

namespace palvek {

class MessageService {
 public:
  virtual ~MessageService() = default;
  // text and caption are UTF-8.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // True for OK; Cancel, Escape and the close box answer false.
  virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
};

// The real box, over QMessageBox.
class QtMessageService final : public MessageService {
 public:
  void ShowMessage(const std::string& text, const std::string& caption) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
};

}  // namespace palvek
