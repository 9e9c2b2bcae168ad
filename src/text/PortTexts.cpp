/*
 * Words port problems and their remedies in both languages, and builds the doctor command line for
 * a port. Text looks a row up by its key's number and fills its gaps through RowText;
 * DoctorCommandFor uses no table and no language, since a command is the same in both. Nothing
 * here inspects a port: the caller has already decided which problem applies and brings the names,
 * paths and programs to insert.
 */
#include "text/PortTexts.h"

#include <array>

#include "text/Catalogue.h"

namespace palvek {

namespace {

// Rows that look alike differ on purpose and should be edited together. BusyBy and BusyAfterLock
// differ in English only by the capital that starts a sentence; StaleLock and StaleLocks differ
// only in the English plural. WindowAccessLogInAgain and WindowAccessUsualGroups leave out the
// shell commands their counterparts give. In Denied and WindowDenied the last gap follows a full
// stop, so its value has to be a whole sentence in the same language. A number may occur twice in
// a row: AccessJoinGroup fills both of its {0} gaps from one value.
constexpr std::array<TextRow<PortText>, 29> kRows = {{
    {PortText::Absent,
     {"ポート {0} がありません。ケーブルとポート名を確認してください (palvekctl ports で一覧)。",
      "port {0} does not exist. Check the cable and the port name (palvekctl ports lists the "
      "ports)."}},
    {PortText::LinkLoop,
     {"ポート {0} はシンボリックリンクが循環していて、デバイスにたどり着けません。デバイスの"
      "パスを指定してください。",
      "port {0} is a loop of symbolic links that leads to no device. Give the device's own "
      "path."}},
    {PortText::BusyBy,
     {"ポート {0} は他のプログラムが使用中です ({1})。そのプログラムを終了してください。",
      "port {0} is in use by another program ({1}). Close that program and try again."}},
    {PortText::BusyByUnknown,
     {"ポート {0} は他のプログラムが使用中です。そのプログラムを終了してください。",
      "port {0} is in use by another program (a terminal program, a modem manager or another "
      "palvekctl?). Close that program and try again."}},
    {PortText::BusyAfterLock,
     {"ポート {0} は他のプログラムが使用中です ({1})。そのプログラムを終了してください。",
      "Port {0} is in use by another program ({1}). Close that program and try again."}},
    {PortText::Denied,
     {"ポート {0} を開く権限がありません。{1}", "not permitted to open port {0}. {1}"}},
    {PortText::Refused,
     {"ポート {0} が通信設定 (1,250,000 bit/s, 偶数パリティ, ストップビット2) を受け付けません。",
      "port {0} refused the line settings (1,250,000 bit/s, even parity, 2 stop bits). Check "
      "that it is the board's port and that its adapter supports this rate."}},
    {PortText::Unusable, {"ポート {0} は使用できません。", "port {0} cannot be used."}},
    {PortText::NotSerial,
     {"ポート {0} はシリアルデバイスではありません。ボードのポートを指定してください "
      "(palvekctl ports で一覧)。",
      "port {0} is not a serial device. Give the board's port (palvekctl ports lists them)."}},
    {PortText::OwnTerminal,
     {"ポート {0} は palvekctl を動かしている端末です。ボードのポートを指定してください。",
      "port {0} is the terminal palvekctl runs in. Give the board's port."}},
    {PortText::StaleLock,
     {"ポート {0} は古いロックファイル {1} でロックされています (記載の {2} "
      "はこのポートを開いていません)。",
      "port {0} is locked by a stale lock file, {1}: it names {2}, which does not have the port "
      "open."}},
    {PortText::StaleLocks,
     {"ポート {0} は古いロックファイル {1} でロックされています (記載の {2} "
      "はこのポートを開いていません)。",
      "port {0} is locked by stale lock files, {1}: they name {2}, which do not have the port "
      "open."}},
    {PortText::RemoveStaleLock,
     {"ポートを使うプログラムがなければ、そのファイルを削除してください。",
      "If no program uses the port, remove that file and try again."}},
    {PortText::RemoveStaleLocks,
     {"ポートを使うプログラムがなければ、そのファイルを削除してください。",
      "If no program uses the port, remove those files and try again."}},
    // A Japanese sentence ends in 。 and needs no space.
    {PortText::SentenceGap, {"", " "}},

    {PortText::AccessJoinGroup,
     {"デバイスのグループ {0} に参加して (sudo usermod -aG {0} $USER)、ログインし直してください。",
      "Join the device's group, {0} (sudo usermod -aG {0} $USER), and log in again."}},
    {PortText::AccessLogInAgain,
     {"このユーザーはデバイスのグループ {0} "
      "に参加していますが、このログインは参加する前に始まっています。ログインし直してください "
      "(または newgrp {0})。",
      "This user is in the device's group, {0}, but this login began before joining it: log out "
      "and in again (or start a shell that has it: newgrp {0})."}},
    {PortText::AccessRestricted,
     {"デバイスのモード ({0}、所有者 {1}、グループ {2}) ではどのグループからも開けません。udev "
      "ルールでグループに読み書きを許可し (例: GROUP=\"{3}\", "
      "MODE=\"0660\")、そのグループに参加してログインし直してください。",
      "The device's mode ({0}, owner {1}, group {2}) lets no group open it: have a udev rule give "
      "a group read and write access (e.g. GROUP=\"{3}\", MODE=\"0660\"), then join that group "
      "and log in again."}},
    {PortText::AccessUsualGroups,
     {"シリアルポートを開けるグループ (多くのシステムでは dialout、一部では uucp) "
      "に参加して、ログインし直してください。",
      "Join the group that may open serial ports (dialout on most systems, uucp on some: sudo "
      "usermod -aG dialout $USER) and log in again."}},
    {PortText::WindowAccessLogInAgain,
     {"このユーザーはデバイスのグループ {0} "
      "に参加していますが、このログインは参加する前に始まっています。ログインし直してください。",
      "This user is in the device's group, {0}, but this login began before joining it: log out "
      "and in again."}},
    {PortText::WindowAccessUsualGroups,
     {"シリアルポートを開けるグループ (多くのシステムでは dialout、一部では uucp) "
      "に参加して、ログインし直してください。",
      "Join the group that may open serial ports (dialout on most systems, uucp on some) and log "
      "in again."}},

    {PortText::FixCloseHolders,
     {"上のプログラムを終了してから、もう一度 palvekctl doctor を実行してください",
      "close the programs named above, then run palvekctl doctor again"}},
    {PortText::FixGiveAccess,
     {"権限の行のとおりに、このユーザーがポートを開けるようにしてください",
      "give this user access to the port, as the access line says"}},
    {PortText::FixPlugIn,
     {"アダプタをつなぐか、palvekctl ports の一覧にあるポートを指定してください",
      "plug the adapter in, or name the port palvekctl ports lists"}},
    {PortText::FixChooseAdapterPort,
     {"アダプタのポートを指定してください (palvekctl ports で一覧)",
      "choose the adapter's own port: palvekctl ports lists them"}},

    {PortText::WindowUnusable,
     {"選択のポートは使用できません", "The selected port cannot be used"}},
    {PortText::WindowDenied,
     {"このポートを開く権限がありません。{0}", "You may not open this port. {0}"}},
    {PortText::WindowHolders, {"使用中のプログラム: {0}", "Programs using it: {0}"}},
    {PortText::WindowStaleLock,
     {"古いロックファイル: {0} ({1} はポートを開いていません)",
      "Stale lock file: {0} ({1} does not have the port open)"}},
}};

// Guards the lookup by position: the key at index i must have the value i, and the last key must
// be 28 for 29 rows. Two swapped rows, say Denied and Refused, would otherwise send the user after
// the wrong remedy. When a key is added at the end, name it here in place of WindowStaleLock.
static_assert(InKeyOrder(kRows, PortText::WindowStaleLock));

}  // namespace

// The caller must give as many values as the row has gaps, in the order of their numbers:
// StaleLock takes the port, the lock file and what the file names. One too few leaves "{2}" in the
// message.
std::string Text(PortText text, Language language, std::initializer_list<std::string_view> values) {
  return RowText(kRows, text, language, values);
}

// The port goes in exactly as given, without quoting or checking: "/dev/ttyUSB0" gives "palvekctl
// doctor --port /dev/ttyUSB0".
std::string DoctorCommandFor(std::string_view port) {
  return "palvekctl doctor --port " + std::string(port);
}

}  // namespace palvek
