/*
 * Maps each way the port can fail to a fixed message in Japanese or English, which TCustomCommX
 * throws as the text of an ECommError beside the failure code.
 */
#include "serial/CommErrors.h"

namespace palvek {

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* CommErrorText(CommFailure failure, TCommLanguage language) {
  // A language other than clJapanese gets the English text.
  const bool japanese = language == clJapanese;
  // With no default label, a compiler that checks enum switches can point out an enumerator added
  // without a message.
  switch (failure) {
    case CommFailure::AlreadyOpen:
      return japanese ? "ポートは、すでにオープンされています" : "Port is already open.";
    case CommFailure::OpenFailed:
      return japanese ? "ポートをオープンできませんでした" : "Can not open port.";
    case CommFailure::TransThread:
      return japanese ? "送信用スレッドを生成できませんでした"
                      : "Can not generate transfering thread.";
    case CommFailure::ReceiveThread:
      return japanese ? "受信用スレッドを生成できませんでした"
                      : "Can not generate receiving thread.";
    case CommFailure::BitRate:
      return japanese ? "通信速度の設定でエラーが発生しました" : "Bitrate configuration error.";
    case CommFailure::CharSize:
      return japanese ? "通信ビット数の設定でエラーが発生しました"
                      : "Data bit configuration error.";
    case CommFailure::ParityBit:
      return japanese ? "通信パリティチェックの設定でエラーが発生しました"
                      : "Parity configuration error.";
    case CommFailure::StopBit:
      return japanese ? "通信ストップビット数の設定でエラーが発生しました"
                      : "Stop bit configuration error.";
    case CommFailure::FlowCtrl:
      return japanese ? "通信フロー制御の設定で失敗しました" : "Flow control configuration error.";
    case CommFailure::TimeOut:
      return japanese ? "通信タイムアウト時間の設定で失敗しました" : "Timeout configuration error.";
    case CommFailure::XonChar:
      return japanese ? "Xon文字の設定でエラーが発生しました"
                      : "Xon charactor configuration error.";
    case CommFailure::XoffChar:
      return japanese ? "Xoff文字の設定でエラーが発生しました"
                      : "Xoff charactor configuration error.";
    case CommFailure::BufLen:
      return japanese ? "通信用ポートのバッファを準備できませんでした"
                      : "Comport buffer can not be ready.";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast; the caller gets
  // an empty text, not null.
  return "";
}

}  // namespace palvek
