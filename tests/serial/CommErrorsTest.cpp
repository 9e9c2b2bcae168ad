/*
 * Pins down two plain functions of the serial layer by table: the Japanese and English wording
 * CommErrorText gives for a failure, and the whole milliseconds CharacterTimeMs gives for a bit
 * rate. Neither test opens a port.
 */
#include <gtest/gtest.h>

#include <string>

#include "serial/CommErrors.h"

namespace palvek {
namespace {

TEST(CommErrorText, EveryFailureInBothLanguages) {
  struct Case {
    CommFailure failure;
    const char* japanese;
    const char* english;
  };
  const Case cases[] = {
      {CommFailure::AlreadyOpen, "ポートは、すでにオープンされています", "Port is already open."},
      {CommFailure::OpenFailed, "ポートをオープンできませんでした", "Can not open port."},
      {CommFailure::TransThread, "送信用スレッドを生成できませんでした",
       "Can not generate transfering thread."},
      {CommFailure::ReceiveThread, "受信用スレッドを生成できませんでした",
       "Can not generate receiving thread."},
      {CommFailure::BitRate, "通信速度の設定でエラーが発生しました",
       "Bitrate configuration error."},
      {CommFailure::CharSize, "通信ビット数の設定でエラーが発生しました",
       "Data bit configuration error."},
      {CommFailure::ParityBit, "通信パリティチェックの設定でエラーが発生しました",
       "Parity configuration error."},
      {CommFailure::StopBit, "通信ストップビット数の設定でエラーが発生しました",
       "Stop bit configuration error."},
      {CommFailure::FlowCtrl, "通信フロー制御の設定で失敗しました",
       "Flow control configuration error."},
      {CommFailure::TimeOut, "通信タイムアウト時間の設定で失敗しました",
       "Timeout configuration error."},
      {CommFailure::XonChar, "Xon文字の設定でエラーが発生しました",
       "Xon charactor configuration error."},
      {CommFailure::XoffChar, "Xoff文字の設定でエラーが発生しました",
       "Xoff charactor configuration error."},
      {CommFailure::BufLen, "通信用ポートのバッファを準備できませんでした",
       "Comport buffer can not be ready."},
  };
  for (const Case& c : cases) {
    // Both sides are compared as text, character for character, so a change to a message has to be
    // made in the table too.
    EXPECT_EQ(std::string(CommErrorText(c.failure, clJapanese)), c.japanese);
    EXPECT_EQ(std::string(CommErrorText(c.failure, clEnglish)), c.english);
  }
}

TEST(CharacterTimeMs, FollowsTheBitRate) {
  // The expected figures fit ten bit times in whole milliseconds, rounded down, plus one. At 300
  // bit/s that is 10000 / 300 = 33, so 34; at 115200 the division gives 0 and the result is still
  // 1, so the time is not zero even at high rates.
  const std::pair<int, int> cases[] = {{300, 34},   {1200, 9},   {4800, 3},    {9600, 2},
                                       {115200, 1}, {625000, 1}, {1250000, 1}, {10, 1001}};
  for (auto [rate, ms] : cases) EXPECT_EQ(CharacterTimeMs(rate), ms) << rate;
}

}  // namespace
}  // namespace palvek
