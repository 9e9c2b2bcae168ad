/*
 * Reads the arguments in one pass into a ProgramArgs and words what went wrong, or how to call the
 * program, in Japanese or English. A problem does not stop the parsing: it is recorded in the
 * result, which the caller has to check and can hand to ProblemText. Arguments that match no
 * option and do not start with two dashes are skipped silently.
 */
#include "ui/ProgramArgs.h"

namespace palvek {

namespace {
const std::string kPortOption = "--port";
const std::string kLangOption = "--lang";

// The value of an option that takes one, as "--name VALUE" or "--name=VALUE"; "" when missing.
// Moves i past a separate value.
std::string OptionValue(const std::vector<std::string>& args, std::size_t& i,
                        const std::string& name) {
  // Relies on IsOption having matched: an argument that is not the bare name then has "=" right
  // after it. For "--lang=en" this is substr(7), "en"; for "--port=" it is the empty string.
  if (args[i] != name) return args[i].substr(name.size() + 1);
  return i + 1 < args.size() ? args[++i] : std::string();
}

bool IsOption(const std::string& arg, const std::string& name) {
  // The "=" belongs to the prefix so that "--portable" does not pass for --port; it ends up as an
  // unknown option.
  return arg == name || arg.rfind(name + "=", 0) == 0;
}
}  // namespace

ProgramArgs ParseProgramArgs(const std::vector<std::string>& args) {
  using Problem = ProgramArgs::Problem;
  ProgramArgs parsed;
  // The first problem is the one told; the rest is read all the same, so that it is told in the
  // language a --lang after it asks for.
  const auto fail = [&parsed](Problem problem) {
    if (parsed.problem == Problem::None) parsed.problem = problem;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "--check-fonts") {
      parsed.checkFonts = true;
    } else if (arg == "--demo") {
      parsed.demo = true;
    } else if (IsOption(arg, kLangOption)) {
      // Taken before the checks, so that the value of a rejected repeat is still stepped over and
      // not read as an argument of its own.
      const std::string value = OptionValue(args, i, kLangOption);
      if (parsed.language) {
        // Only a recognised value counts as given: "--lang xx --lang en" reports LangValue, and
        // does so in English.
        fail(Problem::LangTwice);
      } else if (!(parsed.language = LanguageNamed(value))) {
        fail(Problem::LangValue);
      }
    } else if (IsOption(arg, kPortOption)) {
      const std::string value = OptionValue(args, i, kPortOption);
      // Tested before the repeat, so "--port a --port" reports PortMissing and keeps "a". As "" is
      // never stored, an empty port means none was given yet.
      if (value.empty()) {
        fail(Problem::PortMissing);
      } else if (!parsed.port.empty()) {
        fail(Problem::PortTwice);
      } else {
        parsed.port = value;
      }
    } else if (arg.rfind("--", 0) == 0) {
      // Must come before fail, which sets the problem this test looks at; the name kept is thus
      // that of the option reported.
      if (parsed.problem == Problem::None) parsed.unknownOption = arg;
      fail(Problem::UnknownOption);
    }
  }
  return parsed;
}

std::string ProblemText(const ProgramArgs& args, Language language) {
  const bool ja = language == Language::Japanese;
  // Without a default, a compiler that checks switches can point out a new Problem that has no
  // text here.
  switch (args.problem) {
    case ProgramArgs::Problem::None:
      break;
    case ProgramArgs::Problem::LangTwice:
      return ja ? "オプション --lang が2回以上指定されています"
                : "option --lang is given more than once";
    case ProgramArgs::Problem::LangValue:
      return ja ? "オプション --lang には ja か en を指定してください"
                : "option --lang takes ja or en";
    case ProgramArgs::Problem::PortMissing:
      return ja ? "オプション --port にはデバイスのパス (または COMn) を指定してください"
                : "option --port needs a device path (or COMn)";
    case ProgramArgs::Problem::PortTwice:
      return ja ? "オプション --port が2回以上指定されています"
                : "option --port is given more than once";
    case ProgramArgs::Problem::UnknownOption:
      return ja ? "不明なオプション '" + args.unknownOption + "'"
                : "unknown option '" + args.unknownOption + "'";
  }
  return "";
}

// Nothing ties these texts to ParseProgramArgs: a new option needs its lines here in both
// languages.
std::string ProgramUsage(Language language) {
  if (language == Language::Japanese) {
    return "使い方: palvek [--demo] [--port PATH] [--lang ja|en] [-M]\n"
           "        palvek --help | --version | --check-fonts\n"
           "  --demo       模擬ボードと模擬サーボをプログラム内で動かし、そのポートを開く\n"
           "  --port PATH  起動時にこのシリアルポートを開く (/dev/ttyUSB0 などのデバイスのパス、\n"
           "               palvek-sim --link のパス、または COMn)。ポートの一覧に加わる\n"
           "  --lang ja|en ウィンドウの言語 (既定: PALVEK_LANG、なければユーザーの言語:\n"
           "               日本語なら日本語、ほかは英語)\n"
           "  -M           最初の引数として受け付ける。モニタボタンは常に表示される\n"
           "  --check-fonts  ウィンドウの日本語の文字に使うフォントを表示し、\n"
           "               文字が欠けているフォントがあれば失敗する\n";
  }
  return "usage: palvek [--demo] [--port PATH] [--lang ja|en] [-M]\n"
         "       palvek --help | --version | --check-fonts\n"
         "  --demo       run a simulated board with a servo inside the program and open its port\n"
         "  --port PATH  open this serial port at start (a device path such as /dev/ttyUSB0,\n"
         "               a palvek-sim --link path, or COMn); it is added to the port list\n"
         "  --lang ja|en the windows' language (default: PALVEK_LANG, else the user's own:\n"
         "               Japanese for Japanese, English for any other)\n"
         "  -M           accepted as the first argument; the monitor button is always shown\n"
         "  --check-fonts  print the faces the windows use for their Japanese texts, and fail\n"
         "               if one lacks a character of them\n";
}

}  // namespace palvek
