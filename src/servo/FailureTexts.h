// Why an operation failed, in the user's words: which failure it was and what to check. The one
// wording of each reason, shown by the desktop program under its failure message and by
// palvekctl in its error line. The words are text/ReasonTexts' rows; this is where a failure
// picks its row and the values that go into it.
#pragma once

#include <string>

#include "servo/Failures.h"
#include "text/Language.h"
#include "text/Sentences.h"

namespace palvek {

// How the user starts a read, which some reasons advise: palvekctl's command, or the desktop
// program's Read button.
enum class ReadNamed { Command, Button };

std::string FailureText(Failure failure, Language language, ReadNamed read);

// palvekctl's words for a failure: the reason, then the step the operation stopped at ("" when
// unknown).
std::string FailureMessage(Failure failure, Language language, const std::string& lastStep);
// The serial component raised while the operation ran: its own words, detail, follow.
std::string LineErrorText(const std::string& detail, Language language);
// 625000 as "625,000", as the rates are written to people.
std::string GroupedRate(std::uint32_t rate);
// What the port's driver did with a bit rate the board needs and it did not take: refused it,
// or made another. The adapter, as the system describes it, is named where it is known.
std::string DriverRateText(const RefusedRate& refused, Language language,
                           const std::string& adapter = "");
// The same, with the advice that settles it: another adapter.
std::string RateRefusedText(const RefusedRate& refused, Language language,
                            const std::string& adapter = "");
// The check read after a write found foundId (-1: no servo answered) at foundSpeed.
std::string VerifyMismatchText(int expectedId, const std::string& expectedSpeed, int foundId,
                               const std::string& foundSpeed, Language language);
// The check read after a write could not be made: why, as DisturbedReplyText or FailureText
// words it.
std::string VerifyNotMadeText(int id, const std::string& speed, const std::string& why,
                              Language language);
// What a disturbed reply was (Exchange::Verdict Silent, Short or BadChecksum).
std::string DisturbedReplyText(Exchange::Verdict verdict, Language language);
// A write that asked the servo for its ID again just before writing, and heard another answer.
std::string ServoChangedText(const ServoChange& change, Language language, ReadNamed read);
// A move the board sent and no servo with id (-1: not named) answered: at the board's present
// bus speed, or with a speed search at every bus speed.
std::string MoveServoSilentText(int id, bool everySpeed, Language language);
// What a failed write left its servo with (WriteLeft), and, where the servo was changed, how to
// finish the write: the same write again finds the servo however far this one got.
std::string ServoLeftText(const ServoLeft& left, Language language, ReadNamed read);
// The same reason standing on a line of its own, as under the desktop program's outcome
// (SentenceCase).
std::string FailureSentence(Failure failure, Language language, ReadNamed read);

}  // namespace palvek
