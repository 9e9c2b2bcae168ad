#include <gtest/gtest.h>

#include "cli/DoctorCommand.h"
#include "cli/DoctorReport.h"
#include "cli/Messages.h"

namespace palvek::cli {
namespace {

// An ID that is a number says what is wrong with it: its range, not its form.
TEST(Messages, AnIdSaysWhetherItIsNoNumberOrOutOfRange) {
  const Messages en(Language::English);
  const Messages ja(Language::Japanese);
  EXPECT_EQ(en.UsageError({UsageError::Kind::IdOutOfRange, "40"}),
            "ID 40 is out of range (servo IDs are 0 to 31)");
  EXPECT_EQ(en.UsageError({UsageError::Kind::BadId, "x1"}),
            "ID 'x1' is not a number (servo IDs are 0 to 31)");
  EXPECT_EQ(ja.UsageError({UsageError::Kind::IdOutOfRange, "40"}),
            "ID 40 は範囲外です (サーボIDは 0〜31)");
}

// A rate a port refuses is a problem only on the port the user named: a built-in port of an
// ordinary PC, listed beside the adapter, just cannot be the board's, and the exit status stays
// good for the adapter. The words are palvekctl's own, never the component's.
TEST(Messages, ARefusedRateIsAProblemOnlyOnTheNamedPort) {
  const PortCheck listed = RateRefused(625000, false, Language::English);
  EXPECT_EQ(listed.name, "rate 625000");
  EXPECT_EQ(listed.status, CheckStatus::Info);
  EXPECT_EQ(listed.detail, "cannot run 625,000 bit/s, so it cannot be the board's port");
  EXPECT_EQ(listed.fix, "");
  EXPECT_FALSE(AnyProblem({listed}));
  const PortCheck named = RateRefused(1250000, true, Language::English);
  EXPECT_EQ(named.status, CheckStatus::Problem);
  EXPECT_EQ(named.detail, "the adapter does not take 1,250,000 bit/s");
  EXPECT_EQ(named.fix, "use an adapter whose chip can run at 1,250,000 bit/s");
  EXPECT_TRUE(AnyProblem({listed, named}));
  EXPECT_EQ(RateRefused(625000, false, Language::Japanese).detail,
            "625,000 bit/s を設定できないため、ボードのポートにはなれません");
  // Where the driver made another rate of it, the named port's line says which.
  EXPECT_EQ(RateRefused(625000, true, Language::English, RefusedRate{625000, 576000}).detail,
            "the adapter's driver runs at 576,000 bit/s when asked for 625,000 bit/s, too far off "
            "for the board to read.");
}

// doctor's report marks problems red and warnings yellow when asked, and nothing else.
TEST(Messages, DoctorsReportColoursOnlyProblemsAndWarnings) {
  const std::vector<PortCheck> checks = {{"open", CheckStatus::Ok, "opened", ""},
                                         {"latency", CheckStatus::Warning, "16 ms", ""},
                                         {"access", CheckStatus::Problem, "denied", "join"},
                                         {"rate 625000", CheckStatus::Info, "no", ""}};
  const auto printed = [&](bool colour) {
    std::FILE* file = std::tmpfile();
    Output out(file);
    PrintText(out, "/dev/ttyUSB0", checks, Language::English, colour);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
  };
  const std::string coloured = printed(true);
  EXPECT_NE(coloured.find("\x1b[31mproblem \x1b[0m access"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[33mwarning \x1b[0m latency"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("  ok       open"), std::string::npos) << coloured;
  EXPECT_EQ(printed(false).find('\x1b'), std::string::npos);
}

// What a run remembers of an adapter is tried first only where it can be: the board's rate and
// the servo's speed. The ID is kept, and searches for it would be no faster; a move without an
// ID is for it.
TEST(Messages, TheHelpPromisesNoTryOfTheRememberedId) {
  const std::string english = Messages(Language::English).Usage();
  EXPECT_NE(english.find("last board rate and servo speed are tried first next time; the\n"
                         "  servo's ID is kept beside them as a record only, and move without --id "
                         "is for it"),
            std::string::npos)
      << english;
  const std::string japanese = Messages(Language::Japanese).Usage();
  EXPECT_NE(japanese.find("前回のボード速度とサーボ速度を覚え、次回はそれから試す (サーボIDも\n"
                          "  記録するが、探索には使わない)。--id のない move はそのIDを使う"),
            std::string::npos)
      << japanese;
  for (const std::string& text : {english, japanese})
    EXPECT_EQ(text.find("ID are tried first"), std::string::npos);
}

}  // namespace
}  // namespace palvek::cli
