#include "cli/Messages.h"

#include <cerrno>
#include <cstring>

#include "ports/OpenFailure.h"
#include "serial/ControlEscapes.h"

namespace palvek::cli {

std::string Messages::Usage() const {
  // The command lines are the same in both languages; their first word and the line after them
  // are not.
  const std::string commands =
      " palvekctl ports [--json]\n"
      "       palvekctl read  --port PORT [--speed S] [--json] [--monitor]\n"
      "       palvekctl write --port PORT --id N --speed S [--verify] [--json] [--monitor]\n"
      "       palvekctl move  --port PORT [--id N] [--speed S] POSITION [--json] [--monitor]\n"
      "       palvekctl assign --port PORT --from N [--to M] [--speed S] [--json]\n"
      "       palvekctl forget [--port PORT] [--json]\n"
      "       palvekctl doctor [--port PORT] [--probe] [--json]\n"
      "       palvekctl --help | --version\n";
  if (ja()) {
    return "使い方:" + commands + "  どのコマンドにも --lang ja|en を付けられる\n" +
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
           "  --lang: メッセージの言語 (既定: PALVEK_LANG、なければロケール)\n";
  }
  return "usage:" + commands + "  every command also takes --lang ja|en\n" +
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
         "  --lang: the messages' language (default: PALVEK_LANG, else the locale's)\n";
}

std::string Messages::UsageError(const cli::UsageError& e) const {
  using K = cli::UsageError::Kind;
  // What the user typed goes back to the terminal with its control characters escaped.
  const std::string s = EscapeControls(e.subject);
  switch (e.kind) {
    case K::NoCommand:
      return ja() ? "コマンドがありません (ports, read, write, move, assign, forget, doctor "
                    "のいずれか)"
                  : "no command given (one of ports, read, write, move, assign, forget, doctor)";
    case K::UnknownCommand:
      return ja() ? "不明なコマンド '" + s +
                        "' (ports, read, write, move, assign, forget, doctor のいずれか)"
                  : "unknown command '" + s +
                        "' (one of ports, read, write, move, assign, forget, doctor)";
    case K::UnknownOption:
      return ja() ? "不明なオプション '" + s + "'" : "unknown option '" + s + "'";
    case K::MissingValue:
      return ja() ? "オプション " + s + " に値がありません" : "option " + s + " needs a value";
    case K::UnexpectedValue:
      return ja() ? "オプション " + s + " は値を取りません" : "option " + s + " takes no value";
    case K::Repeated:
      return ja() ? "オプション " + s + " が2回指定されています"
                  : "option " + s + " is given more than once";
    case K::NotForCommand:
      return ja() ? "オプション " + s + " はこのコマンドでは使えません"
                  : "option " + s + " does not apply to this command";
    case K::MissingOption:
      return ja() ? "オプション " + s + " が必要です" : "option " + s + " is required";
    case K::MissingPosition:
      return ja() ? "位置 (3500〜11500) がありません" : "missing POSITION (3500-11500)";
    case K::ExtraArgument:
      return ja() ? "余分な引数 '" + s + "'" : "unexpected argument '" + s + "'";
    case K::BadId:
      return ja() ? "ID '" + s + "' は数ではありません (サーボIDは 0〜31)"
                  : "ID '" + s + "' is not a number (servo IDs are 0 to 31)";
    case K::IdOutOfRange:
      return ja() ? "ID " + s + " は範囲外です (サーボIDは 0〜31)"
                  : "ID " + s + " is out of range (servo IDs are 0 to 31)";
    case K::BadSpeed:
      return ja() ? "通信速度 '" + s + "' は 115.2k, 625k, 1.25M のいずれでもありません"
                  : "speed '" + s + "' is not one of 115.2k, 625k, 1.25M";
    case K::BadPort:
      return ja() ? "ポート '" + s + "' はデバイスパスでも COMn でもありません"
                  : "port '" + s + "' is neither a device path nor COM followed by a number";
    case K::BadPosition:
      return ja() ? "位置 '" + s + "' は整数ではありません"
                  : "position '" + s + "' is not a whole number";
    case K::BadLanguage:
      return ja() ? "言語 '" + s + "' は ja でも en でもありません"
                  : "language '" + s + "' is neither ja nor en";
    case K::BadRange:
      return ja() ? "ID の範囲 " + s + " は --from が --to を超えています"
                  : "ID range " + s + ": --from is above --to";
  }
  return {};
}

std::string Messages::TryHelp() const {
  return ja() ? "使い方は 'palvekctl --help' で表示します。" : "Try 'palvekctl --help'.";
}

std::string Messages::BarePortName(const std::string& given, const std::string& path) const {
  const std::string name = EscapeControls(given);
  const std::string device = EscapeControls(path);
  return ja() ? "ここに " + name + " というファイルはないため、" + device + " を使います"
              : "no file " + name + " here: trying " + device;
}

std::string Messages::OutputLost(int error) const {
  // EBADF: the descriptor is not open for writing, as standard output started closed is kept.
  const std::string why = error == EBADF
                              ? (ja() ? "標準出力が閉じています" : "standard output is closed")
                              : std::string(std::strerror(error));
  return ja() ? "出力を標準出力に書き込めませんでした (" + why + ")"
              : "the output could not be written to standard output (" + why + ")";
}

std::string Messages::Written(int id, const std::string& speed, bool alreadySet) const {
  const std::string servo = "ID " + std::to_string(id) + " " + speed;
  if (alreadySet)
    return ja() ? servo + " は設定済みのため、何も書き込んでいません"
                : servo + " already set, nothing written";
  return ja() ? servo + " を書き込みました" : servo + " written";
}

std::string Messages::Moved(int id, const std::string& speed, int position) const {
  const std::string shownSpeed = !speed.empty() ? speed
                                 : ja()         ? "(バス速度不明)"
                                                : "(bus speed unknown)";
  const std::string servo = "ID " + std::to_string(id) + " " + shownSpeed;
  return ja() ? servo + " を " + std::to_string(position) + " に動かしました"
              : servo + " moved to " + std::to_string(position);
}

std::string Messages::PortsUnreadable() const {
  return ja() ? "システムのシリアルポート一覧を読めません。"
              : "the system's list of serial ports cannot be read.";
}

std::string Messages::PortsNotPermitted(const AccessAdvice& access) const {
  return ja() ? "このユーザーにはシリアルポートを開く権限がありません。" +
                    AccessFixText(access, language_)
              : "this user is not permitted to open any of the system's serial ports. " +
                    AccessFixText(access, language_);
}

std::string Messages::FinishingWrite() const {
  return ja() ? "palvekctl: 書込を最後まで行ってから終了します (サーボを書きかけのまま残さないため)"
              : "palvekctl: finishing the write first, so that the servo is not left half set up";
}

std::string Messages::Checking(int id, const std::string& speed) const {
  const std::string servo = "ID " + std::to_string(id) + " " + speed;
  return ja() ? "確認: " + servo + " を読み直しています" : "checking: reading " + servo + " back";
}

std::string Messages::StoppedAfterWrite() const {
  return ja() ? "中断の指示により、書込の終了後に停止しました"
              : "stopped on request after the write ended";
}

std::string Messages::StoppingBeforeWrite() const {
  return ja() ? "palvekctl: 中断します (サーボにはまだ何も書き込んでいません)"
              : "palvekctl: stopping; nothing has been written to the servo";
}

std::string Messages::StoppedBeforeWrite() const {
  return ja() ? "中断の指示により停止しました。サーボには何も書き込んでいません"
              : "stopped on request before the write began: nothing was written to the servo";
}

std::string Messages::PuttingBusSpeedBack(int id) const {
  const std::string n = std::to_string(id);
  return ja() ? "palvekctl: ID " + n +
                    " の移動を中断します。ボードのバス速度を元に戻してから終了します"
              : "palvekctl: stopping the move of ID " + n +
                    "; putting the board's bus speed back first";
}

std::string Messages::MoveStopped(int id) const {
  const std::string n = std::to_string(id);
  return ja() ? "中断の指示により停止しました。ID " + n +
                    " のサーボは動かしていません。ボードのバス速度は元のままです"
              : "stopped on request: the servo with ID " + n +
                    " was not moved, and the board's bus speed is as it was";
}

std::string Messages::StoppedAfterMove(int id) const {
  return ja() ? "中断の指示により、ID " + std::to_string(id) + " の移動の終了後に停止しました"
              : "stopped on request after the move of ID " + std::to_string(id) + " ended";
}

std::string Messages::AssignConnect(int id) const {
  const std::string n = std::to_string(id);
  return ja() ? "ID " + n + " にするサーボを1台だけボードにつないでください (q: 終了)"
              : "Connect the servo for ID " + n + " alone to the board (q: stop)";
}

std::string Messages::AssignDisconnect(int id) const {
  const std::string n = std::to_string(id);
  return ja() ? "ID " + n + " になったサーボを外してください (q: 終了)"
              : "Disconnect the servo now at ID " + n + " (q: stop)";
}

std::string Messages::AssignReconnect(int id) const {
  const std::string n = std::to_string(id);
  // Kept within 80 columns with the spinner, as the request is redrawn in place.
  return ja()
             ? "ID " + n + " を再試行: サーボをつなぎ直すか、別のサーボをつないでください (q: 終了)"
             : "Reconnect the servo, or connect another, to try ID " + n + " again (q: stop)";
}

std::string Messages::AssignAlreadyDone(int id) const {
  const std::string n = std::to_string(id);
  return ja() ? "このサーボはこの実行ですでに ID " + n + " になっています。外してください (q: 終了)"
              : "this servo already has ID " + n + " from this run: disconnect it (q: stop)";
}

std::string Messages::AssignStillThere(int id) const {
  const std::string n = std::to_string(id);
  return ja() ? "ID " + n + " にしたサーボがまだつながっています。外してください (q: 終了)"
              : "the servo given ID " + n + " is still connected: disconnect it (q: stop)";
}

std::string Messages::AssignStopping() const {
  return ja() ? "palvekctl: 終了します" : "palvekctl: stopping";
}

std::string Messages::AssignStoppingAfterWrite() const {
  return ja() ? "palvekctl: 書込中のサーボを書きかけのまま残さないよう、書込を終えてから終了します"
              : "palvekctl: stopping once the write under way has finished, so that no servo is "
                "left half set up";
}

std::string Messages::AssignGiven(int number, int oldId, const std::string& oldSpeed, int newId,
                                  const std::string& newSpeed) const {
  const std::string at = ja() ? " " : " at ";
  const std::string from = "ID " + std::to_string(oldId) + at + oldSpeed;
  const std::string to = "ID " + std::to_string(newId) + at + newSpeed;
  return (ja() ? "サーボ " : "servo ") + std::to_string(number) + ": " + from + " -> " + to;
}

std::string Messages::AssignAlreadySet(int number, int id, const std::string& speed) const {
  const std::string n = std::to_string(number);
  const std::string now = "ID " + std::to_string(id) + (ja() ? " " : " at ") + speed;
  return ja() ? "サーボ " + n + ": すでに " + now + " のため、そのまま"
              : "servo " + n + ": " + now + " already, left as it is";
}

std::string Messages::AssignNotGiven(int number, int oldId, const std::string& oldSpeed, int newId,
                                     const std::string& why) const {
  const std::string n = std::to_string(number);
  const std::string was = "ID " + std::to_string(oldId) + (ja() ? " " : " at ") + oldSpeed;
  const std::string id = std::to_string(newId);
  return ja() ? "サーボ " + n + " (" + was + ") に ID " + id + " を設定できませんでした: " + why
              : "servo " + n + " (" + was + ") was not given ID " + id + ": " + why;
}

std::vector<std::string> Messages::AssignTableTitles() const {
  if (ja()) return {"サーボ", "旧ID", "旧速度", "新ID", "新速度"};
  return {"servo", "old ID", "old speed", "new ID", "new speed"};
}

std::string Messages::AssignUnchecked(int number, const std::string& why) const {
  return (ja() ? "サーボ " : "servo ") + std::to_string(number) + ": " + why;
}

std::string Messages::AssignUncheckedMark() const {
  return ja() ? "未確認" : "not checked";
}

std::string Messages::AssignAlreadySetMark() const {
  return ja() ? "設定済みのまま" : "already set";
}

std::string Messages::AssignNoServo() const {
  return ja() ? "設定したサーボはありません" : "no servo was set up";
}

std::string Messages::AssignIdsNotGiven(const std::string& ids) const {
  return ja() ? "設定されなかったID: " + ids : "IDs not given: " + ids;
}

std::string Messages::AssignAllGiven(int from, int to) const {
  const std::string a = std::to_string(from);
  const std::string b = std::to_string(to);
  if (from == to) return ja() ? "ID " + a + " を設定しました" : "ID " + a + " was given";
  return ja() ? "ID " + a + "〜" + b + " をすべて設定しました"
              : "every ID from " + a + " to " + b + " was given";
}

}  // namespace palvek::cli
