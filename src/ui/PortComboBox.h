// The port list's combo box: it tells its owner just before the list drops down (so the list can
// be rebuilt first) and every time a dropped-down list closes, chosen or dismissed.
// GUI thread only.
#pragma once

#include <QComboBox>
#include <functional>

namespace palvek {

class PortComboBox : public QComboBox {
 public:
  explicit PortComboBox(QWidget* parent = nullptr);

  std::function<void()> onDropDown;
  std::function<void()> onCloseUp;

  void showPopup() override;
  void hidePopup() override;

 private:
  bool dropped_ = false;  // a list dropped by showPopup is open and its close-up is still due
};

}  // namespace palvek
