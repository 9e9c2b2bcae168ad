#include "servo/FailureTexts.h"

#include "servo/SpeedTable.h"

namespace palvek {

namespace {

const std::string kRatesAdviceJa =
    "115,200・625,000・1,250,000 bit/s のすべてを出せるアダプタを使ってください。";
const std::string kRatesAdviceEn =
    "Use an adapter that can run at 115,200, 625,000 and 1,250,000 bit/s.";

}  // namespace

std::string GroupedRate(std::uint32_t rate) {
  std::string digits = std::to_string(rate);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string FailureText(Failure failure, Language language, ReadNamed read) {
  const bool ja = language == Language::Japanese;
  const bool button = read == ReadNamed::Button;
  // "check it with a read", as this front end starts one.
  const std::string checkJa =
      button ? "読取ボタンで確認してください。" : "read で確認してください。";
  std::string text;
  switch (failure) {
    case Failure::PortClosed:
      text = ja ? "シリアルポートが開いていません。COMM の一覧でボードのポートを選んでください。"
                : "no serial port is open. Choose the board's port in the list of ports.";
      break;
    case Failure::NoBoard:
      text = ja ? "どの通信速度でもボードが応答しません。ボードの電源、ケーブル、ポートを確認して"
                  "ください。"
                : "no board answered at any line rate (115,200, 625,000 or 1,250,000 bit/s). "
                  "Check the board's power, the cable and that this is the board's port.";
      break;
    case Failure::BoardStartFailed:
      text = ja ? "ボードは応答しましたが、初期設定を受け付けませんでした。ボードの電源を入れ直し"
                  "て、もう一度実行してください。"
                : "the board answered but did not take its start-up configuration. Switch the "
                  "board off and on and try again.";
      break;
    case Failure::NoServo:
      text = ja ? "ボードは応答しましたが、どのバス速度でもサーボが応答しません。サーボの電源、ボ"
                  "ードのサーボポート (SIO1〜SIO4) "
                  "への接続、サーボが1台だけ接続されていることを確認してください。"
                : "the board answered, but no servo answered at any bus speed (115.2k, 625k, "
                  "1.25M). Check the servo's power, that it is plugged into the board's servo "
                  "port (SIO1 to SIO4), and that it is the only servo connected.";
      break;
    case Failure::BoardStopped:
      text = ja ? "途中でボードが応答しなくなりました。ボードの電源とケーブルを確認してください。"
                : "the board stopped answering part-way. Check the board's power and the "
                  "cable.";
      break;
    case Failure::ServoChanged:
      text = ja ? "書き込む直前に読み直したサーボが、見つけたサーボと違いました。何も書き込んでいま"
                  "せん。"
                : "the servo asked again just before writing was not the one found. Nothing was "
                  "written.";
      break;
    case Failure::WriteIncomplete:
      // What the servo was left with follows, from how far the write got (ServoLeftText).
      text = ja ? "サーボは見つかりましたが、書込が途中で止まりました。"
                : "the servo was found, but the write stopped part-way.";
      break;
    case Failure::BusSpeedNotSwitched:
      text = ja ? "書込は終わりましたが、ボードが新しいバス速度に切り替わりませんでした。" + checkJa
                : std::string(
                      "the servo was written, but the board did not switch to the new "
                      "bus speed afterwards. ") +
                      (button ? "Press Read" : "Run read") + " to check the servo.";
      break;
    case Failure::VerifyMismatch:
      text = ja ? "確認の読取で違う値が返りました。" : "the check read answered other values.";
      break;
    case Failure::VerifyNotMade:
      text = ja ? "書き込みましたが、確認の読取ができませんでした。" + checkJa
                : std::string("the servo was written, but the check read could not be made. ") +
                      (button ? "Press Read" : "Run read") + " to check the servo.";
      break;
    case Failure::MoveNotAnswered:
      text =
          ja ? std::string("ボードが位置コマンドに応答しません。電源を入れたばかりのボードは、") +
                   (button ? "先に読取ボタンを押してください。" : "先に read を実行してください。")
             : std::string(
                   "the board did not take the position command. Check power and cable; a "
                   "board that was just switched on needs ") +
                   (button ? "Read pressed first." : "a read first.");
      break;
    case Failure::MoveServoSilent:
      text = MoveServoSilentText(-1, false, language);
      break;
    case Failure::LineLost:
      text = ja ? "使用中にポートが使えなくなりました。アダプタが抜けたか、ボードの電源が切れた可"
                  "能性があります。"
                : "the port went away while in use: the adapter was unplugged, or the board "
                  "was switched off.";
      break;
    case Failure::LineError:
      text = ja ? "シリアルポートのエラーで中断しました"
                : "the serial port failed during the operation";
      break;
    case Failure::RateRefused:
      text = ja ? "アダプタのドライバが、ボードに必要な通信速度を受け付けませんでした。" +
                      kRatesAdviceJa
                : "the adapter's driver did not take a bit rate the board needs. " + kRatesAdviceEn;
      break;
  }
  return text;
}

std::string FailureMessage(Failure failure, Language language, const std::string& lastStep) {
  std::string text = FailureText(failure, language, ReadNamed::Command);
  // The search asks at the board's three bus speeds only: a servo set to another is out of its
  // reach, whatever is checked.
  if (failure == Failure::NoServo)
    text = JoinSentences(text,
                         language == Language::Japanese
                             ? "この3つ以外のバス速度に設定されたサーボは、このボードでは見つけら"
                               "れません。"
                             : "A servo set to a bus speed other than these three cannot be found "
                               "through this board.",
                         language);
  if (!lastStep.empty()) {
    text += language == Language::Japanese ? " (最後の手順: " + lastStep + ")"
                                           : " (last step: " + lastStep + ")";
  }
  return text;
}

std::string DriverRateText(const RefusedRate& refused, Language language,
                           const std::string& adapter) {
  const std::string asked = GroupedRate(refused.asked) + " bit/s";
  const std::string made = GroupedRate(refused.made) + " bit/s";
  if (language == Language::Japanese) {
    const std::string driver =
        adapter.empty() ? "アダプタのドライバ" : "アダプタ (" + adapter + ") のドライバ";
    return driver + (refused.made == 0 ? "が " + asked + " を受け付けませんでした。"
                                       : "は " + asked + " の代わりに " + made +
                                             " で動きます。ボードが読み取れないほどの違いです。");
  }
  return "the adapter's driver" + (adapter.empty() ? "" : " (" + adapter + ")") +
         (refused.made == 0 ? " refused " + asked + "."
                            : " runs at " + made + " when asked for " + asked +
                                  ", too far off for the board to read.");
}

std::string RateRefusedText(const RefusedRate& refused, Language language,
                            const std::string& adapter) {
  const std::string fact = DriverRateText(refused, language, adapter);
  return language == Language::Japanese ? fact + kRatesAdviceJa : fact + " " + kRatesAdviceEn;
}

std::string LineErrorText(const std::string& detail, Language language) {
  return FailureText(Failure::LineError, language, ReadNamed::Command) + ": " + detail;
}

std::string VerifyMismatchText(int expectedId, const std::string& expectedSpeed, int foundId,
                               const std::string& foundSpeed, Language language) {
  const bool ja = language == Language::Japanese;
  const std::string expected = "ID " + std::to_string(expectedId) + " " + expectedSpeed;
  if (foundId < 0) {
    return ja ? "確認に失敗しました: 期待 " + expected + "、確認の読取にサーボが応答しません"
              : "verification failed: expected " + expected +
                    ", but no servo answered the check read";
  }
  const std::string found = "ID " + std::to_string(foundId) + " " + foundSpeed;
  return ja ? "確認に失敗しました: 期待 " + expected + "、読取 " + found
            : "verification failed: expected " + expected + ", the servo answered " + found;
}

std::string VerifyNotMadeText(int id, const std::string& speed, const std::string& why,
                              Language language) {
  const bool ja = language == Language::Japanese;
  const std::string written = "ID " + std::to_string(id) + " " + speed;
  // A failure's own text ends its sentence already.
  const std::string reason = EndSentence(why, language);
  return ja ? written + " を書き込みましたが、確認の読取ができませんでした: " + reason +
                  "read で確認してください。"
            : written + " written, but the check read could not be made: " + reason +
                  " Run read to check the servo.";
}

std::string DisturbedReplyText(Exchange::Verdict verdict, Language language) {
  const bool ja = language == Language::Japanese;
  switch (verdict) {
    case Exchange::Verdict::Short:
      return ja ? "ボードの応答が途中で切れました" : "a reply from the board came cut short";
    case Exchange::Verdict::BadChecksum:
      return ja ? "ボードの応答のチェックサムが違っていました"
                : "a reply from the board had a wrong checksum";
    default:
      return ja ? "ボードが受信タイムアウトまでに応答しませんでした"
                : "the board did not answer within the receive timeout";
  }
}

std::string ServoChangedText(const ServoChange& change, Language language, ReadNamed read) {
  const std::string speed = SpeedName(change.speedIndex);
  const std::string named = "ID " + std::to_string(change.namedId);
  const std::string answered = "ID " + std::to_string(change.answeredId);
  const bool none = change.answeredId < 0;
  const bool button = read == ReadNamed::Button;
  if (language == Language::Japanese) {
    return "書き込む直前に読み直すと、" +
           (none
                ? speed + " で " + named + " のサーボが応答しませんでした。何も書き込んでいません。"
                : speed + " のサーボは " + named + " ではなく " + answered +
                      " と応答しました。サーボが替わったため、何も書き込んでいません。") +
           (button ? "もう一度書込ボタンを押してください。"
                   : "もう一度 write を実行してください。");
  }
  return "asked again just before writing, " +
         (none ? "no servo answered at " + speed + ", where " + named +
                     " was found. Nothing was written; "
               : "the servo at " + speed + " answered as " + answered + ", not " + named +
                     " as found. The servo was changed, so nothing was written; ") +
         (button ? "press Write again." : "run write again.");
}

std::string MoveServoSilentText(int id, bool everySpeed, Language language) {
  const std::string number = std::to_string(id);
  if (language == Language::Japanese) {
    const std::string sent = "ボードは位置コマンドを送りましたが、";
    const std::string servo = id < 0 ? "そのIDのサーボ" : "ID " + number + " のサーボ";
    if (everySpeed)
      return sent + "どのバス速度 (115.2k, 625k, 1.25M) でも" + servo +
             "が応答しません。read でサーボのIDを確認してください。";
    return sent + servo +
           "が今のバス速度で応答しません。"
           "read でサーボのIDと速度を確認するか、--speed を指定してください。";
  }
  const std::string sent = "the board sent the position command, but ";
  const std::string servo = id < 0 ? "no servo with that ID" : "no servo with ID " + number;
  if (everySpeed)
    return sent + servo +
           " answered at any bus speed (115.2k, 625k, 1.25M). Run read to find the servo's ID.";
  return sent + servo +
         " answered at the board's present bus speed. Run read to find the servo's ID and "
         "speed, or give --speed.";
}

std::string ServoLeftText(const ServoLeft& left, Language language, ReadNamed read) {
  using Written = OperationResult::Written;
  const bool ja = language == Language::Japanese;
  const auto id = [](int n) { return "ID " + std::to_string(n); };
  const std::string foundId = id(left.found.id);
  const std::string newId = id(left.wanted.id);
  const std::string oldSpeed = SpeedName(left.found.speedIndex);
  const std::string newSpeed = SpeedName(left.wanted.speedIndex);
  // The servo's ID, or either of the two it may answer to.
  const std::string nowId = left.now.id >= 0 ? id(left.now.id)
                            : ja             ? foundId + " か " + newId
                                             : foundId + " or " + newId;
  const std::string nowSpeed = left.now.speedIndex >= 0 ? SpeedName(left.now.speedIndex)
                               : ja                     ? oldSpeed + " か " + newSpeed
                                                        : oldSpeed + " or " + newSpeed;
  const std::string romNotMadeJa = "新しい速度を書き込むROM書込は行っていません。";
  const std::string romNotMade = "the ROM write, which sets the new speed, was not made.";
  std::string text;
  switch (left.written) {
    case Written::Nothing:
      return ja ? "サーボには何も書き込んでいません (" + foundId + " " + oldSpeed + " のままです)。"
                : "Nothing was written to the servo: it still has " + foundId + " at " + oldSpeed +
                      ".";
    case Written::IdSent:
      text = ja ? "ID書込コマンドは送信しましたが、確認できませんでした。サーボは元の速度 " +
                      oldSpeed + " で " + nowId + " として応答します。" + romNotMadeJa
                : "The ID write went out but was not confirmed: the servo now answers to " + nowId +
                      " at " + oldSpeed + ", its old speed, and " + romNotMade;
      break;
    case Written::Id:
      text =
          ja ? "サーボは今、" + newId + "、元の速度 " + oldSpeed + " で応答します。" + romNotMadeJa
             : "The servo now answers to " + newId + " at " + oldSpeed +
                   ", its old speed: " + romNotMade;
      break;
    case Written::RomSent:
      text = ja ? "サーボは " + newId +
                      " になっています。新しい速度を書き込むROM書込は送信しましたが確認できなかった"
                      "ため、" +
                      nowSpeed + " で応答します。"
                : "The servo now answers to " + newId +
                      "; the ROM write, which sets the new speed, went out but was not confirmed, "
                      "so it answers at " +
                      nowSpeed + ".";
      break;
    case Written::Rom:
      return ja ? "サーボは " + newId + " " + newSpeed + " になりました。"
                : "The servo now has " + newId + " at " + newSpeed + ".";
  }
  // However far it got, the same write finds the servo again and does what is left.
  const std::string again =
      read == ReadNamed::Button
          ? (ja ? "もう一度書込ボタンを押すと、書込を最後まで行います。"
                : "Press Write again to finish the write.")
          : (ja ? "同じ書込 (--id " + std::to_string(left.wanted.id) + " --speed " + newSpeed +
                      ") をもう一度実行すると、書込を最後まで行います。"
                : "Run the same write again (--id " + std::to_string(left.wanted.id) + " --speed " +
                      newSpeed + ") to finish it.");
  return JoinSentences(text, again, language);
}

std::string FailureSentence(Failure failure, Language language, ReadNamed read) {
  return SentenceCase(FailureText(failure, language, read));
}

}  // namespace palvek
