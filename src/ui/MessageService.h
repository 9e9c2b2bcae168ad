// The application's message box: a text under a caption with one OK button, modal to the whole
// application, returning once the user confirms. Behind an interface so tests can answer it.
#pragma once

#include <string>

namespace palvek {

class MessageService {
 public:
  virtual ~MessageService() = default;
  // text and caption are UTF-8.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// The real box, over QMessageBox.
class QtMessageService final : public MessageService {
 public:
  void ShowMessage(const std::string& text, const std::string& caption) override;
};

}  // namespace palvek
