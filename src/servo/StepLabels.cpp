#include "servo/StepLabels.h"

#include <array>
#include <cstddef>

namespace palvek {

namespace {

// Indexed by StepKind. Each label, with the longest speed name it may take, fits on the desktop
// program's indicator, whose width is fixed.
constexpr std::array<Wording, 14> kLabels = {{
    {"", ""},
    {"処理", "processing"},
    {"Tarnelの初期化", "initialise the Tarnel board"},
    {"ID読取コマンドを配置", "place the ID read command"},
    {"Vossaの通信速度を変更 ", "set the Vossa bus speed to "},
    {"Vossaの受信バッファをクリア", "clear the Vossa receive buffer"},
    {"Vossa0にID読取コマンドを送信", "send the ID read command to Vossa0"},
    {"受信データを取ってくる", "fetch the received data"},
    {"ID書込コマンドを配置", "place the ID write command"},
    {"Vossa0にID書込コマンドを送信", "send the ID write command to Vossa0"},
    {"ROM読取コマンドを配置", "place the ROM read command"},
    {"Vossa0にROM読取コマンドを送信", "send the ROM read command to Vossa0"},
    {"ROM書込コマンドを配置", "place the ROM write command"},
    {"Vossa0にROM書込コマンドを送信", "send Vossa0 the ROM write for "},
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
