#include "cli/StandardStreams.h"

namespace palvek::cli {

// Windows has neither SIGPIPE nor descriptor reuse between console handles and a COM port: a
// missing console handle makes writes fail, and nothing else needs preparing.
void PrepareStandardStreams() {}

}  // namespace palvek::cli
