/*
 * Words the failures of reads, writes and moves in Japanese and English, from one constant table
 * with a row per ReasonText. Text picks the row and the language and puts the caller's values into
 * the gaps. Some rows are whole messages, others are pieces meant for another row's gap, so a
 * caller works from the inside out: it fetches the piece first, then passes the result as a value.
 * DriverRefused, for instance, takes AdapterDriver or AdapterDriverNamed as {0}. A gap takes plain
 * text, so keeping a piece in the same language as the sentence around it rests with the caller.
 */
#include "text/ReasonTexts.h"

#include <array>

#include "text/Catalogue.h"

namespace palvek {

namespace {

// palvekctl's English reasons follow "palvekctl: " and begin in lower case; a text that stands on
// a line of its own is given its capital where it is shown.
constexpr std::array<TextRow<ReasonText>, 47> kRows = {{
    {ReasonText::PortClosed,
     {"シリアルポートが開いていません。COMM の一覧でボードのポートを選んでください。",
      "no serial port is open. Choose the board's port in the list of ports."}},
    {ReasonText::NoBoard,
     {"どの通信速度でもボードが応答しません。ボードの電源、ケーブル、ポートを確認してください。",
      "no board answered at any line rate (115,200, 625,000 or 1,250,000 bit/s). Check the "
      "board's power, the cable and that this is the board's port."}},
    {ReasonText::BoardStartFailed,
     {"ボードは応答しましたが、初期設定を受け付けませんでした。ボードの電源を入れ直して、もう一度"
      "実行してください。",
      "the board answered but did not take its start-up configuration. Switch the board off and "
      "on and try again."}},
    {ReasonText::NoServo,
     {"ボードは応答しましたが、どのバス速度でもサーボが応答しません。サーボの電源、ボードのサーボ"
      "ポート (SIO1〜SIO4) への接続、サーボが1台だけ接続されていることを確認してください。",
      "the board answered, but no servo answered at any bus speed (115.2k, 625k, 1.25M). Check "
      "the servo's power, that it is plugged into the board's servo port (SIO1 to SIO4), and "
      "that it is the only servo connected."}},
    {ReasonText::BoardStopped,
     {"途中でボードが応答しなくなりました。ボードの電源とケーブルを確認してください。",
      "the board stopped answering part-way. Check the board's power and the cable."}},
    {ReasonText::ServoChanged,
     {"書き込む直前に読み直したサーボが、見つけたサーボと違いました。何も書き込んでいません。",
      "the servo asked again just before writing was not the one found. Nothing was written."}},
    {ReasonText::WriteIncomplete,
     {"サーボは見つかりましたが、書込が途中で止まりました。",
      "the servo was found, but the write stopped part-way."}},
    {ReasonText::BusSpeedNotSwitched,
     {"書込は終わりましたが、ボードが新しいバス速度に切り替わりませんでした。{0}",
      "the servo was written, but the board did not switch to the new bus speed afterwards. "
      "{0}"}},
    {ReasonText::VerifyMismatch,
     {"確認の読取で違う値が返りました。", "the check read answered other values."}},
    {ReasonText::VerifyNotMade,
     {"書き込みましたが、確認の読取ができませんでした。{0}",
      "the servo was written, but the check read could not be made. {0}"}},
    {ReasonText::MoveNotAnswered,
     {"ボードが位置コマンドに応答しません。電源を入れたばかりのボードは、先に read "
      "を実行してください。",
      "the board did not take the position command. Check power and cable; a board that was "
      "just switched on needs a read first."}},
    {ReasonText::MoveNotAnsweredButton,
     {"ボードが位置コマンドに応答しません。電源を入れたばかりのボードは、先に読取ボタンを押して"
      "ください。",
      "the board did not take the position command. Check power and cable; a board that was "
      "just switched on needs Read pressed first."}},
    {ReasonText::LineLost,
     {"使用中にポートが使えなくなりました。アダプタが抜けたか、ボードの電源が切れた可能性があり"
      "ます。",
      "the port went away while in use: the adapter was unplugged, or the board was switched "
      "off."}},
    {ReasonText::LineError,
     {"シリアルポートのエラーで中断しました", "the serial port failed during the operation"}},
    {ReasonText::RateRefused,
     {"アダプタのドライバが、ボードに必要な通信速度を受け付けませんでした。{0}",
      "the adapter's driver did not take a bit rate the board needs. {0}"}},

    {ReasonText::CheckWithRead, {"read で確認してください。", "Run read to check the servo."}},
    {ReasonText::CheckWithReadButton,
     {"読取ボタンで確認してください。", "Press Read to check the servo."}},
    {ReasonText::RatesAdvice,
     {"115,200・625,000・1,250,000 bit/s のすべてを出せるアダプタを使ってください。",
      "Use an adapter that can run at 115,200, 625,000 and 1,250,000 bit/s."}},
    {ReasonText::NoServoOtherSpeeds,
     {"この3つ以外のバス速度に設定されたサーボは、このボードでは見つけられません。",
      "A servo set to a bus speed other than these three cannot be found through this board."}},
    {ReasonText::AtStep, {"{0} (最後の手順: {1})", "{0} (last step: {1})"}},
    {ReasonText::LineErrorDetail,
     {"シリアルポートのエラーで中断しました: {0}",
      "the serial port failed during the operation: {0}"}},

    {ReasonText::AdapterDriver, {"アダプタのドライバ", "the adapter's driver"}},
    {ReasonText::AdapterDriverNamed, {"アダプタ ({0}) のドライバ", "the adapter's driver ({0})"}},
    {ReasonText::DriverRefused,
     {"{0}が {1} bit/s を受け付けませんでした。", "{0} refused {1} bit/s."}},
    {ReasonText::DriverOtherRate,
     {"{0}は {1} bit/s の代わりに {2} bit/s で動きます。ボードが読み取れないほどの違いです。",
      "{0} runs at {2} bit/s when asked for {1} bit/s, too far off for the board to read."}},

    {ReasonText::VerifyNoAnswer,
     {"確認に失敗しました: 期待 ID {0} {1}、確認の読取にサーボが応答しません",
      "verification failed: expected ID {0} {1}, but no servo answered the check read"}},
    {ReasonText::VerifyOtherAnswer,
     {"確認に失敗しました: 期待 ID {0} {1}、読取 ID {2} {3}",
      "verification failed: expected ID {0} {1}, the servo answered ID {2} {3}"}},
    {ReasonText::VerifyNotMadeBecause,
     {"ID {0} {1} を書き込みましたが、確認の読取ができませんでした: {2}read で確認してください。",
      "ID {0} {1} written, but the check read could not be made: {2} Run read to check the "
      "servo."}},
    {ReasonText::ReplyCutShort,
     {"ボードの応答が途中で切れました", "a reply from the board came cut short"}},
    {ReasonText::ReplyBadChecksum,
     {"ボードの応答のチェックサムが違っていました", "a reply from the board had a wrong checksum"}},
    {ReasonText::ReplyMissing,
     {"ボードが受信タイムアウトまでに応答しませんでした",
      "the board did not answer within the receive timeout"}},

    {ReasonText::ServoSilentBeforeWrite,
     {"書き込む直前に読み直すと、{0} で ID {1} "
      "のサーボが応答しませんでした。何も書き込んでいません。{2}",
      "asked again just before writing, no servo answered at {0}, where ID {1} was found. "
      "Nothing was written; {2}"}},
    {ReasonText::ServoOtherBeforeWrite,
     {"書き込む直前に読み直すと、{0} のサーボは ID {1} ではなく ID {2} "
      "と応答しました。サーボが替わったため、何も書き込んでいません。{3}",
      "asked again just before writing, the servo at {0} answered as ID {2}, not ID {1} as "
      "found. The servo was changed, so nothing was written; {3}"}},
    {ReasonText::WriteAgain, {"もう一度 write を実行してください。", "run write again."}},
    {ReasonText::WriteAgainButton, {"もう一度書込ボタンを押してください。", "press Write again."}},

    {ReasonText::MoveSilentEverySpeed,
     {"ボードは位置コマンドを送りましたが、どのバス速度 (115.2k, 625k, 1.25M) "
      "でも{0}が応答しません。read でサーボのIDを確認してください。",
      "the board sent the position command, but {0} answered at any bus speed (115.2k, 625k, "
      "1.25M). Run read to find the servo's ID."}},
    {ReasonText::MoveSilentPresentSpeed,
     {"ボードは位置コマンドを送りましたが、{0}が今のバス速度で応答しません。read "
      "でサーボのIDと速度を確認するか、--speed を指定してください。",
      "the board sent the position command, but {0} answered at the board's present bus speed. "
      "Run read to find the servo's ID and speed, or give --speed."}},
    {ReasonText::SilentServoUnnamed, {"そのIDのサーボ", "no servo with that ID"}},
    {ReasonText::SilentServoNamed, {"ID {0} のサーボ", "no servo with ID {0}"}},

    {ReasonText::LeftNothing,
     {"サーボには何も書き込んでいません ({0} {1} のままです)。",
      "Nothing was written to the servo: it still has {0} at {1}."}},
    {ReasonText::LeftIdSent,
     {"ID書込コマンドは送信しましたが、確認できませんでした。サーボは元の速度 {1} で {0} "
      "として応答します。新しい速度を書き込むROM書込は行っていません。",
      "The ID write went out but was not confirmed: the servo now answers to {0} at {1}, its old "
      "speed, and the ROM write, which sets the new speed, was not made."}},
    {ReasonText::LeftId,
     {"サーボは今、{0}、元の速度 {1} "
      "で応答します。新しい速度を書き込むROM書込は行っていません。",
      "The servo now answers to {0} at {1}, its old speed: the ROM write, which sets the new "
      "speed, was not made."}},
    {ReasonText::LeftRomSent,
     {"サーボは {0} "
      "になっています。新しい速度を書き込むROM書込は送信しましたが確認できなかったため、{1} "
      "で応答します。",
      "The servo now answers to {0}; the ROM write, which sets the new speed, went out but was "
      "not confirmed, so it answers at {1}."}},
    {ReasonText::LeftRom, {"サーボは {0} {1} になりました。", "The servo now has {0} at {1}."}},
    {ReasonText::EitherOf, {"{0} か {1}", "{0} or {1}"}},
    {ReasonText::FinishWrite,
     {"同じ書込 (--id {0} --speed {1}) をもう一度実行すると、書込を最後まで行います。",
      "Run the same write again (--id {0} --speed {1}) to finish it."}},
    {ReasonText::FinishWriteButton,
     {"もう一度書込ボタンを押すと、書込を最後まで行います。",
      "Press Write again to finish the write."}},
}};

// The rows stand in the order of the enum: PortClosed has value 0 and FinishWriteButton value 46,
// the 47th row. The check runs at compile time, so a mismatch it finds stops the build. A new
// reason needs its enumerator, a row at the same place in the table and an array size one higher;
// if it goes after FinishWriteButton, its name also replaces that one here. The size alone does
// not show a forgotten row, because std::array accepts fewer initialisers than it has elements;
// too many do not compile.
static_assert(InKeyOrder(kRows, ReasonText::FinishWriteButton));

}  // namespace

// Values go by gap number, not by reading order, which differs between the languages.
// DriverOtherRate with "the adapter's driver", "625,000" and "600,000" reads in English "the
// adapter's driver runs at 600,000 bit/s when asked for 625,000 bit/s", while the Japanese names
// {1} before {2}. The pieces also carry grammar: in English the "no" of MoveSilentEverySpeed comes
// from SilentServoNamed, so passing a bare "ID 3" would say that the servo answered. WriteAgain
// begins in lower case because its gap follows a semicolon, CheckWithRead with a capital because
// its gap follows a full stop.
std::string Text(ReasonText text, Language language,
                 std::initializer_list<std::string_view> values) {
  // The type of text chooses the overload: a PortText goes to the Text declared for it, and as
  // both are scoped enums neither converts to the other. The values are views, so the strings
  // behind them must live until this call returns; a temporary from an inner Text call does, as it
  // lasts to the end of the caller's full expression. The result is a string of its own and can
  // serve as a value in turn: EitherOf with "ID 3" and "ID 5" gives "ID 3 or ID 5", which then
  // fills {0} of LeftIdSent.
  return RowText(kRows, text, language, values);
}

}  // namespace palvek
