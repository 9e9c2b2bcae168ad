/*
 * Checks how a failed attempt to open a serial port is sorted into an OpenFailure kind and worded
 * for the command line, for doctor and for the desktop window. The table test obtains most of its
 * exceptions by running TCommX::Open against an opener that always refuses, then passes each one
 * through OpenFailureOf and compares the resulting texts. An access lookup supplied by the test
 * records when the device's permissions are consulted. The last test builds an OpenFailure
 * directly, so it exercises the wording alone.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "ports/OpenFailure.h"
#include "serial/CommErrors.h"
#include "serial/CommX.h"
#include "tests/support/HookedUiThread.h"

namespace palvek {
namespace {

// Builds an error with only a kind and a system error number. The two empty lists are the programs
// holding the port and the stale lock files, so rows that need either one spell out the whole
// OpenError instead.
OpenError Refusal(OpenErrorKind kind, int osError = 0) {
  return {kind, osError, {}, {}};
}

// What TCommX::Open raises when its opener learned error.
std::exception_ptr OpenRefusedWith(OpenError error) {
  test::HookedUiThread ui;  // keeps the open pause instead of sleeping
  // The opener ignores the path and returns a null device with the given error. It captures error
  // by reference, which holds because the parameter outlives comm. ui is declared before comm for
  // the same reason: it is destroyed after it.
  TCommX comm(ui, [&error](const std::string&) { return OpenedDevice{nullptr, error}; });
  comm.SetDevicePath("/dev/ttyUSB0");
  try {
    comm.Open();
  } catch (...) {
    // Catches every type, so an unexpected exception also reaches the table and is judged there by
    // its kind and texts.
    return std::current_exception();
  }
  // Reached only if Open raised nothing; the table test stops on this null pointer before trying
  // to rethrow it.
  return nullptr;
}

// One row per reason a port will not open: the kind told from what the open raised, and its
// words in each front end: palvekctl's message in both languages, doctor's fix and the desktop
// program's box.
TEST(OpenFailure, EachKindIsToldFromTheOpenAndWordedForEachFrontEnd) {
  // english and japanese are compared with Message, while fix and window are checked in English
  // only.
  struct Case {
    const char* what;
    std::exception_ptr raised;
    OpenFailureKind kind;
    std::string english;
    std::string japanese;
    std::string fix;
    std::string window;  // after "The selected port cannot be used"
  };
  // Closes the window text of every row. Where a row gives doctor alone, the box reads "The
  // selected port cannot be used", then this command on a line of its own.
  const std::string doctor = "\npalvekctl doctor --port /dev/ttyUSB0";
  // Busy has four wordings, depending on its two lists. With a holder it names the program; with
  // neither list it suggests likely culprits. One stale file reads "it names", two read "they
  // name". Advice to remove the files appears only when no holder is listed, since a program that
  // has the port open must be closed first. Two rows skip TCommX and raise their exception
  // directly: the ECommError for the bit rate, which becomes Refused, and a plain
  // std::runtime_error, which becomes Unusable just like the system error EIO.
  const Case cases[] = {
      {"absent", OpenRefusedWith(Refusal(OpenErrorKind::Absent, ENOENT)), OpenFailureKind::Absent,
       "port /dev/ttyUSB0 does not exist. Check the cable and the port name (palvekctl ports "
       "lists the ports).",
       "ポート /dev/ttyUSB0 がありません。ケーブルとポート名を確認してください (palvekctl ports "
       "で一覧)。",
       "plug the adapter in, or name the port palvekctl ports lists", doctor},
      {"link loop", OpenRefusedWith(Refusal(OpenErrorKind::LinkLoop, ELOOP)),
       OpenFailureKind::LinkLoop,
       "port /dev/ttyUSB0 is a loop of symbolic links that leads to no device. Give the device's "
       "own path.",
       "ポート /dev/ttyUSB0 はシンボリックリンクが循環していて、デバイスにたどり着けません。デバ"
       "イスのパスを指定してください。",
       "plug the adapter in, or name the port palvekctl ports lists", doctor},
      // Held by a program and locked by a stale file: each its own sentence.
      {"held and stale-locked",
       OpenRefusedWith({OpenErrorKind::Busy,
                        0,
                        {"minicom (pid 42)"},
                        {{"/run/lock/LCK..ttyUSB0", "sleep (pid 1)"}}}),
       OpenFailureKind::Busy,
       "port /dev/ttyUSB0 is locked by a stale lock file, /run/lock/LCK..ttyUSB0: it names sleep "
       "(pid 1), which does not have the port open. Port /dev/ttyUSB0 is in use by another "
       "program (minicom (pid 42)). Close that program and try again.",
       "ポート /dev/ttyUSB0 は古いロックファイル /run/lock/LCK..ttyUSB0 でロックされています "
       "(記載の sleep (pid 1) はこのポートを開いていません)。ポート /dev/ttyUSB0 "
       "は他のプログラムが使用中です (minicom (pid 42))。そのプログラムを終了してください。",
       "close the programs named above, then run palvekctl doctor again",
       "\nPrograms using it: minicom (pid 42)\nStale lock file: /run/lock/LCK..ttyUSB0 (sleep "
       "(pid 1) does not have the port open)" +
           doctor},
      {"held by someone unknown", OpenRefusedWith(Refusal(OpenErrorKind::Busy, EBUSY)),
       OpenFailureKind::Busy,
       "port /dev/ttyUSB0 is in use by another program (a terminal program, a modem manager or "
       "another palvekctl?). Close that program and try again.",
       "ポート /dev/ttyUSB0 は他のプログラムが使用中です。そのプログラムを終了してください。",
       "close the programs named above, then run palvekctl doctor again", doctor},
      // Only stale lock files: removing them frees the port.
      {"stale-locked only",
       OpenRefusedWith({OpenErrorKind::Busy,
                        0,
                        {},
                        {{"/run/lock/LCK..ttyUSB0", "sleep (pid 1)"},
                         {"/var/lock/LCK..ttyUSB0", "cat (pid 2)"}}}),
       OpenFailureKind::Busy,
       "port /dev/ttyUSB0 is locked by stale lock files, /run/lock/LCK..ttyUSB0, "
       "/var/lock/LCK..ttyUSB0: they name sleep (pid 1), cat (pid 2), which do not have the port "
       "open. If no program uses the port, remove those files and try again.",
       "ポート /dev/ttyUSB0 は古いロックファイル /run/lock/LCK..ttyUSB0, /var/lock/LCK..ttyUSB0 "
       "でロックされています (記載の sleep (pid 1), cat (pid 2) "
       "はこのポートを開いていません)。ポートを使うプログラムがなければ、そのファイルを削除して"
       "ください。",
       "close the programs named above, then run palvekctl doctor again",
       "\nStale lock file: /run/lock/LCK..ttyUSB0 (sleep (pid 1) does not have the port "
       "open)\nStale lock file: /var/lock/LCK..ttyUSB0 (cat (pid 2) does not have the port open)" +
           doctor},
      // The two programs word the advice for a login older than the group differently.
      {"denied", OpenRefusedWith(Refusal(OpenErrorKind::Denied, EACCES)), OpenFailureKind::Denied,
       "not permitted to open port /dev/ttyUSB0. This user is in the device's group, dialout, "
       "but this login began before joining it: log out and in again (or start a shell that has "
       "it: newgrp dialout).",
       "ポート /dev/ttyUSB0 を開く権限がありません。このユーザーはデバイスのグループ dialout "
       "に参加していますが、このログインは参加する前に始まっています。ログインし直してください "
       "(または newgrp dialout)。",
       "give this user access to the port, as the access line says",
       "\nYou may not open this port. This user is in the device's group, dialout, but this login "
       "began before joining it: log out and in again." +
           doctor},
      {"refused the line settings",
       std::make_exception_ptr(ECommError("bit rate", CommFailure::BitRate)),
       OpenFailureKind::Refused,
       "port /dev/ttyUSB0 refused the line settings (1,250,000 bit/s, even parity, 2 stop bits). "
       "Check that it is the board's port and that its adapter supports this rate.",
       "ポート /dev/ttyUSB0 が通信設定 (1,250,000 bit/s, 偶数パリティ, ストップビット2) "
       "を受け付けません。",
       "choose the adapter's own port: palvekctl ports lists them", doctor},
      {"another system error", OpenRefusedWith(Refusal(OpenErrorKind::Other, EIO)),
       OpenFailureKind::Unusable, "port /dev/ttyUSB0 cannot be used.",
       "ポート /dev/ttyUSB0 は使用できません。",
       "choose the adapter's own port: palvekctl ports lists them", doctor},
      {"no serial component error", std::make_exception_ptr(std::runtime_error("out of memory")),
       OpenFailureKind::Unusable, "port /dev/ttyUSB0 cannot be used.",
       "ポート /dev/ttyUSB0 は使用できません。",
       "choose the adapter's own port: palvekctl ports lists them", doctor},
      {"no serial port", OpenRefusedWith(Refusal(OpenErrorKind::NotSerial, ENOTTY)),
       OpenFailureKind::NotSerial,
       "port /dev/ttyUSB0 is not a serial device. Give the board's port (palvekctl ports lists "
       "them).",
       "ポート /dev/ttyUSB0 はシリアルデバイスではありません。ボードのポートを指定してください "
       "(palvekctl ports で一覧)。",
       "choose the adapter's own port: palvekctl ports lists them", doctor},
      {"own terminal", OpenRefusedWith(Refusal(OpenErrorKind::OwnTerminal)),
       OpenFailureKind::OwnTerminal,
       "port /dev/ttyUSB0 is the terminal palvekctl runs in. Give the board's port.",
       "ポート /dev/ttyUSB0 は palvekctl を動かしている端末です。ボードのポートを指定してくださ"
       "い。",
       "choose the adapter's own port: palvekctl ports lists them", doctor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rethrowing a null exception_ptr is undefined, so the test ends here if an open unexpectedly
    // succeeded.
    ASSERT_TRUE(c.raised);
    // Declared inside the loop, so each row starts with no lookups recorded.
    std::vector<std::string> asked;
    // Stands in for the real permission lookup and gives the same advice for any path. Its
    // "dialout" and LogInAgain are what the denied row's texts spell out, so those texts do not
    // depend on the machine running the test.
    const AccessLookup access = [&asked](const std::string& path) {
      asked.push_back(path);
      return AccessAdvice{AccessAdvice::Kind::LogInAgain, "dialout", "root", "0660", "dialout"};
    };
    OpenFailure failure;
    try {
      // Rethrowing restores the original exception type behind the std::exception reference, which
      // lets OpenFailureOf tell a serial component error from any other. An exception not derived
      // from std::exception would escape this handler and fail the test.
      std::rethrow_exception(c.raised);
    } catch (const std::exception& e) {
      failure = OpenFailureOf(e, "/dev/ttyUSB0", access);
    }
    // The checks from here on use EXPECT, so one wrong text does not hide the others in the same
    // row, and the following rows still run.
    EXPECT_EQ(failure.kind, c.kind);
    // The device is looked at only to advise on a denied open.
    EXPECT_EQ(asked, c.kind == OpenFailureKind::Denied ? std::vector<std::string>{"/dev/ttyUSB0"}
                                                       : std::vector<std::string>{});
    EXPECT_EQ(failure.Message(Language::English, "/dev/ttyUSB0"), c.english);
    EXPECT_EQ(failure.Message(Language::Japanese, "/dev/ttyUSB0"), c.japanese);
    EXPECT_EQ(failure.Fix(Language::English), c.fix);
    // The fixed opening is joined to the row's ending. For the row with one holder and one stale
    // file, the box lists "Programs using it:", then "Stale lock file:", then the doctor command,
    // each on its own line.
    EXPECT_EQ(failure.WindowText(Language::English, "/dev/ttyUSB0"),
              "The selected port cannot be used" + c.window);
  }
}

// A port can be both locked by a stale lock file and held by a program; the message then tells
// both, each as a sentence of its own, in both languages.
TEST(OpenFailure, ABusyPortTellsItsStaleLockAndItsHolderApart) {
  // Filled in by hand with the kind, one holder and one stale lock, so a failure here points to
  // the wording and not to how the error was recognised.
  const OpenFailure busy{
      OpenFailureKind::Busy, {"minicom (pid 42)"}, {{"/run/lock/LCK..ttyUSB0", "sleep (pid 1)"}}};
  // The stale lock comes first and the holder second, and the closing advice is to end the
  // program; nothing is said about removing the file.
  EXPECT_EQ(busy.Message(Language::English, "/dev/ttyUSB0"),
            "port /dev/ttyUSB0 is locked by a stale lock file, /run/lock/LCK..ttyUSB0: it names "
            "sleep (pid 1), which does not have the port open. Port /dev/ttyUSB0 is in use by "
            "another program (minicom (pid 42)). Close that program and try again.");
  // The Japanese text keeps the same order: lock file, holder, then the request to close the
  // program.
  EXPECT_EQ(busy.Message(Language::Japanese, "/dev/ttyUSB0"),
            "ポート /dev/ttyUSB0 は古いロックファイル /run/lock/LCK..ttyUSB0 でロックされています "
            "(記載の sleep (pid 1) はこのポートを開いていません)。ポート /dev/ttyUSB0 "
            "は他のプログラムが使用中です (minicom (pid 42))。そのプログラムを終了してください。");
}

}  // namespace
}  // namespace palvek
