/*
 * Holds palvekctl's messages as one constant table and hands them out by key, language and values.
 * Text passes its arguments to RowText, which takes the row at the key's number, picks the
 * Japanese or the English wording and has Fill put the values in its gaps. The table is fixed at
 * compile time and nothing changes it, so calls share no mutable state and need no order. Usage
 * brings its own line breaks, the last one included, while the other rows have none. A few rows,
 * such as FinishingWrite and AssignStopping, already begin with "palvekctl: " and must not be
 * given that prefix again.
 */
#include "text/CliTexts.h"

#include <array>

#include "text/Catalogue.h"

namespace palvek {

namespace {

// The English of a line that follows "palvekctl: " begins in lower case.
constexpr std::array<TextRow<CliText>, 62> kRows = {{
    {CliText::Usage,
     {"使い方:{0}  どのコマンドにも --lang ja|en を付けられる\n"
      "  PORT: /dev/ttyUSB0 などのデバイスパス、または COMn\n"
      "  N: サーボID 0〜31   S: 115.2k, 625k, 1.25M   POSITION: 3500〜11500 (中央 7500)\n"
      "  --json: 標準出力にJSONオブジェクトを1つだけ出力   --monitor: "
      "通信モニタを標準エラーに出力\n"
      "  --verify: 書込後に読み直して確認\n"
      "  read/move の --speed: 最初に試す通信速度 (違っていても他の速度を試す)\n"
      "  assign: 1台ずつつないだサーボに ID N〜M (既定 31) を順に設定 (q で終了)。\n"
      "          --speed: 設定する速度 (既定: 各サーボが応答した速度)\n"
      "  アダプタごとに前回のボード速度とサーボ速度を覚え、次回はそれから試す (サーボIDも\n"
      "  記録するが、探索には使わない)。--id のない move はそのIDを使う (なければ 0)。\n"
      "  PALVEK_STATE_DIR で保存先を変更、空で無効。\n"
      "  forget: 覚えた内容を消す\n"
      "  doctor: 各ポート (または PORT) のアダプタ・権限・使用中のプログラム・遅延タイマ・\n"
      "          通信速度を確認し、問題ごとに直し方を示す (問題があれば終了コード 1)。\n"
      "          --probe: ボードを各速度で、サーボを各速度で探す (サーボには書き込まない)\n"
      "  終了コード: 0 成功, 1 操作失敗, 2 使い方の誤り, 3 "
      "ポートを開けない・使用中に失われた,\n"
      "  4 結果を標準出力に書き込めなかった,\n"
      "  130 Ctrl-C (ID書込の後なら書込を終えてから停止。その前なら何も書き込まずに停止)\n"
      "  --lang: メッセージの言語 (既定: PALVEK_LANG、なければロケール)\n",
      "usage:{0}  every command also takes --lang ja|en\n"
      "  PORT: a device path such as /dev/ttyUSB0, or COMn\n"
      "  N: servo ID 0-31   S: 115.2k, 625k or 1.25M   POSITION: 3500-11500 (centre 7500)\n"
      "  --json: one JSON object on stdout and nothing else   --monitor: traffic monitor on "
      "stderr\n"
      "  --verify: read the servo again after writing and check it\n"
      "  --speed with read or move: the speed to try first (the others follow if it misses)\n"
      "  assign: gives IDs N to M (31 if not given) to servos connected one after another;\n"
      "          q stops. --speed: the speed to give (default: the speed each servo answers "
      "at)\n"
      "  Each adapter's last board rate and servo speed are tried first next time; the\n"
      "  servo's ID is kept beside them as a record only, and move without --id is for it\n"
      "  (else ID 0). PALVEK_STATE_DIR: where they are kept; empty: not kept. forget: clears\n"
      "  them\n"
      "  doctor: checks each port (or PORT): adapter, access, programs holding it, latency\n"
      "          timer, line rates; each problem with its fix (exit status 1 on a problem).\n"
      "          --probe: also asks for the board at each rate and searches for the servo\n"
      "          (nothing is written to the servo)\n"
      "  exit status: 0 success, 1 operation failed, 2 usage error, 3 port cannot be opened or\n"
      "  went away, 4 the result could not be written to stdout,\n"
      "  130 Ctrl-C (once a write has sent its ID write: stopped when it ends)\n"
      "  --lang: the messages' language (default: PALVEK_LANG, else the locale's)\n"}},
    {CliText::TryHelp, {"使い方は 'palvekctl --help' で表示します。", "Try 'palvekctl --help'."}},
    {CliText::NoCommand,
     {"コマンドがありません (ports, read, write, move, assign, forget, doctor のいずれか)",
      "no command given (one of ports, read, write, move, assign, forget, doctor)"}},
    {CliText::UnknownCommand,
     {"不明なコマンド '{0}' (ports, read, write, move, assign, forget, doctor のいずれか)",
      "unknown command '{0}' (one of ports, read, write, move, assign, forget, doctor)"}},
    {CliText::UnknownOption, {"不明なオプション '{0}'", "unknown option '{0}'"}},
    {CliText::MissingValue, {"オプション {0} に値がありません", "option {0} needs a value"}},
    {CliText::UnexpectedValue, {"オプション {0} は値を取りません", "option {0} takes no value"}},
    {CliText::Repeated,
     {"オプション {0} が2回指定されています", "option {0} is given more than once"}},
    {CliText::NotForCommand,
     {"オプション {0} はこのコマンドでは使えません", "option {0} does not apply to this command"}},
    {CliText::MissingOption, {"オプション {0} が必要です", "option {0} is required"}},
    {CliText::MissingPosition,
     {"位置 (3500〜11500) がありません", "missing POSITION (3500-11500)"}},
    {CliText::ExtraArgument, {"余分な引数 '{0}'", "unexpected argument '{0}'"}},
    {CliText::BadId,
     {"ID '{0}' は数ではありません (サーボIDは 0〜31)",
      "ID '{0}' is not a number (servo IDs are 0 to 31)"}},
    {CliText::IdOutOfRange,
     {"ID {0} は範囲外です (サーボIDは 0〜31)", "ID {0} is out of range (servo IDs are 0 to 31)"}},
    {CliText::BadSpeed,
     {"通信速度 '{0}' は 115.2k, 625k, 1.25M のいずれでもありません",
      "speed '{0}' is not one of 115.2k, 625k, 1.25M"}},
    {CliText::BadPort,
     {"ポート '{0}' はデバイスパスでも COMn でもありません",
      "port '{0}' is neither a device path nor COM followed by a number"}},
    {CliText::BadPosition,
     {"位置 '{0}' は整数ではありません", "position '{0}' is not a whole number"}},
    {CliText::BadLanguage,
     {"言語 '{0}' は ja でも en でもありません", "language '{0}' is neither ja nor en"}},
    {CliText::BadRange,
     {"ID の範囲 {0} は --from が --to を超えています", "ID range {0}: --from is above --to"}},
    {CliText::BarePortName,
     {"ここに {0} というファイルはないため、{1} を使います", "no file {0} here: trying {1}"}},

    {CliText::PortsUnreadable,
     {"システムのシリアルポート一覧を読めません。",
      "the system's list of serial ports cannot be read."}},
    {CliText::PortsNotPermitted,
     {"このユーザーにはシリアルポートを開く権限がありません。{0}",
      "this user is not permitted to open any of the system's serial ports. {0}"}},

    {CliText::OutputLost,
     {"出力を標準出力に書き込めませんでした ({0})",
      "the output could not be written to standard output ({0})"}},
    {CliText::OutputClosed, {"標準出力が閉じています", "standard output is closed"}},

    {CliText::Written, {"ID {0} {1} を書き込みました", "ID {0} {1} written"}},
    {CliText::AlreadySet,
     {"ID {0} {1} は設定済みのため、何も書き込んでいません",
      "ID {0} {1} already set, nothing written"}},
    {CliText::Moved, {"ID {0} {1} を {2} に動かしました", "ID {0} {1} moved to {2}"}},
    {CliText::BusSpeedUnknown, {"(バス速度不明)", "(bus speed unknown)"}},

    {CliText::NothingRemembered,
     {"{0} について覚えている情報はありません", "nothing is remembered of {0}"}},
    {CliText::StateUnwritable,
     {"記憶したポートの情報を消せませんでした ({0})", "could not clear what is remembered in {0}"}},
    {CliText::ForgotAll,
     {"すべてのアダプタについて覚えていた情報を消しました",
      "forgot what was remembered of every adapter"}},
    {CliText::ForgotPort,
     {"{0} について覚えていた情報 (ボード速度、サーボの速度とID) を消しました",
      "forgot what was remembered of {0} (the board's rate, the servo's speed and ID)"}},

    {CliText::FinishingWrite,
     {"palvekctl: 書込を最後まで行ってから終了します (サーボを書きかけのまま残さないため)",
      "palvekctl: finishing the write first, so that the servo is not left half set up"}},
    {CliText::Checking,
     {"確認: ID {0} {1} を読み直しています", "checking: reading ID {0} {1} back"}},
    {CliText::StoppedAfterWrite,
     {"中断の指示により、書込の終了後に停止しました", "stopped on request after the write ended"}},
    {CliText::StoppingBeforeWrite,
     {"palvekctl: 中断します (サーボにはまだ何も書き込んでいません)",
      "palvekctl: stopping; nothing has been written to the servo"}},
    {CliText::StoppedBeforeWrite,
     {"中断の指示により停止しました。サーボには何も書き込んでいません",
      "stopped on request before the write began: nothing was written to the servo"}},
    {CliText::PuttingBusSpeedBack,
     {"palvekctl: ID {0} の移動を中断します。ボードのバス速度を元に戻してから終了します",
      "palvekctl: stopping the move of ID {0}; putting the board's bus speed back first"}},
    {CliText::MoveStopped,
     {"中断の指示により停止しました。ID {0} "
      "のサーボは動かしていません。ボードのバス速度は元のままです",
      "stopped on request: the servo with ID {0} was not moved, and the board's bus speed is as "
      "it was"}},
    {CliText::StoppedAfterMove,
     {"中断の指示により、ID {0} の移動の終了後に停止しました",
      "stopped on request after the move of ID {0} ended"}},

    {CliText::AssignConnect,
     {"ID {0} にするサーボを1台だけボードにつないでください (q: 終了)",
      "Connect the servo for ID {0} alone to the board (q: stop)"}},
    {CliText::AssignDisconnect,
     {"ID {0} になったサーボを外してください (q: 終了)",
      "Disconnect the servo now at ID {0} (q: stop)"}},
    // Kept within 80 columns with the spinner, as the request is redrawn in place.
    {CliText::AssignReconnect,
     {"ID {0} を再試行: サーボをつなぎ直すか、別のサーボをつないでください (q: 終了)",
      "Reconnect the servo, or connect another, to try ID {0} again (q: stop)"}},
    {CliText::AssignAlreadyDone,
     {"このサーボはこの実行ですでに ID {0} になっています。外してください (q: 終了)",
      "this servo already has ID {0} from this run: disconnect it (q: stop)"}},
    {CliText::AssignStillThere,
     {"ID {0} にしたサーボがまだつながっています。外してください (q: 終了)",
      "the servo given ID {0} is still connected: disconnect it (q: stop)"}},
    {CliText::AssignStopping, {"palvekctl: 終了します", "palvekctl: stopping"}},
    {CliText::AssignStoppingAfterWrite,
     {"palvekctl: 書込中のサーボを書きかけのまま残さないよう、書込を終えてから終了します",
      "palvekctl: stopping once the write under way has finished, so that no servo is left half "
      "set up"}},
    {CliText::AssignGiven,
     {"サーボ {0}: ID {1} {2} -> ID {3} {4}", "servo {0}: ID {1} at {2} -> ID {3} at {4}"}},
    {CliText::AssignAlreadySet,
     {"サーボ {0}: すでに ID {1} {2} のため、そのまま",
      "servo {0}: ID {1} at {2} already, left as it is"}},
    {CliText::AssignNotGiven,
     {"サーボ {0} (ID {1} {2}) に ID {3} を設定できませんでした: {4}",
      "servo {0} (ID {1} at {2}) was not given ID {3}: {4}"}},
    {CliText::AssignUnchecked, {"サーボ {0}: {1}", "servo {0}: {1}"}},
    {CliText::TitleServo, {"サーボ", "servo"}},
    {CliText::TitleOldId, {"旧ID", "old ID"}},
    {CliText::TitleOldSpeed, {"旧速度", "old speed"}},
    {CliText::TitleNewId, {"新ID", "new ID"}},
    {CliText::TitleNewSpeed, {"新速度", "new speed"}},
    {CliText::AssignUncheckedMark, {"未確認", "not checked"}},
    {CliText::AssignAlreadySetMark, {"設定済みのまま", "already set"}},
    {CliText::AssignNoServo, {"設定したサーボはありません", "no servo was set up"}},
    {CliText::AssignIdsNotGiven, {"設定されなかったID: {0}", "IDs not given: {0}"}},
    {CliText::AssignOneGiven, {"ID {0} を設定しました", "ID {0} was given"}},
    {CliText::AssignAllGiven,
     {"ID {0}〜{1} をすべて設定しました", "every ID from {0} to {1} was given"}},
}};
// Lookup goes by position, so a misplaced row would show the wrong message without an error; this
// stops the build instead. A new key in the middle of CliText shifts the later ones, so its row
// must go in at the same place and the array size rise from 62 to 63. A forgotten row leaves a
// zero-filled one at the end, whose key is 0 (Usage) and not 61, and the check fails. A key added
// after AssignAllGiven must also replace it here, since the check knows the end of the enum only
// from this argument. Gaps are not checked: both wordings of a row must use the same numbers.
static_assert(InKeyOrder(kRows, CliText::AssignAllGiven));

}  // namespace

// Values are matched to gaps by position alone, so their order must follow the row's numbering:
// Moved with {"5", "625k", "7500"} gives "ID 5 625k moved to 7500" in English. A missing value
// raises no error and leaves its gap visible, so Moved with two values ends in "moved to {2}";
// surplus values are ignored. With the default empty list a row that has gaps keeps them all. The
// values are only views, so the strings behind them must live until the call returns; the result
// is a string of its own and does not depend on them.
std::string Text(CliText text, Language language, std::initializer_list<std::string_view> values) {
  // The key is the array index, with no search: TryHelp is 1 and reads the second row.
  // std::array's operator[] promises no range check, so the key has to be a real enumerator, not a
  // number cast to CliText. Limits and speeds named in the messages are plain text in the rows,
  // not taken from the code that applies them: a change to SpeedNames, for instance, has to be
  // repeated by hand in Usage and BadSpeed, in both languages.
  return RowText(kRows, text, language, values);
}

}  // namespace palvek
