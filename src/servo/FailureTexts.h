// Why an operation failed, in the user's words: which failure it was and what to check. The one
// wording of each reason, shown by the desktop program under its failure message and by
// palvekctl in its error line.
#pragma once

#include <string>

#include "servo/Failures.h"
#include "servo/Language.h"

namespace palvek {

// How the user starts a read, which some reasons advise: palvekctl's command, or the desktop
// program's Read button.
enum class ReadNamed { Command, Button };

std::string FailureText(Failure failure, Language language, ReadNamed read);

}  // namespace palvek
