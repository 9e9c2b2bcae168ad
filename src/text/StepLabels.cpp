#include "text/StepLabels.h"

#include <array>
#include <cstddef>

namespace palvek {

namespace {

// Indexed by StepKind. Each label, with the longest speed name it may take, fits on the desktop
// program's indicator, whose width is fixed. The English says what happens to the user's servo,
// not which board command carries it.
constexpr std::array<Wording, 14> kLabels = {{
    {"", ""},
    {"処理", "getting ready"},
    {"Tarnelの初期化", "initialise the Tarnel board"},
    {"ID読取コマンドを配置", "prepare to ask the servo for its ID"},
    {"Vossaの通信速度を変更 ", "try the servo bus at "},
    {"Vossaの受信バッファをクリア", "make room for the servo's answer"},
    {"Vossa0にID読取コマンドを送信", "ask the servo for its ID"},
    {"受信データを取ってくる", "read the servo's answer"},
    {"ID書込コマンドを配置", "prepare the servo's new ID"},
    {"Vossa0にID書込コマンドを送信", "give the servo its new ID"},
    {"ROM読取コマンドを配置", "prepare to read its settings"},
    {"Vossa0にROM読取コマンドを送信", "read the servo's settings"},
    {"ROM書込コマンドを配置", "prepare the servo's new settings"},
    {"Vossa0にROM書込コマンドを送信", "set the servo's bus speed to "},
}};
static_assert(kLabels.size() == static_cast<std::size_t>(StepKind::SendRomWrite) + 1);

}  // namespace

std::string StepLabel::Text(Language language) const {
  return kLabels[static_cast<std::size_t>(kind)].In(language) + detail;
}

StepLabel operator+(const StepLabel& label, std::string_view detail) {
  return {label.kind, label.detail + std::string(detail)};
}

}  // namespace palvek
