// Makes the standard streams safe for a process that drives a serial line, before anything is
// opened: a closed stdin, stdout or stderr would otherwise be taken by the port's descriptor, and
// the program's own text would go out on the line; a reader that goes away (`| head`, a closing
// terminal) must not end the process between the two halves of a write. Writes to a stream that
// was closed, or whose reader went away, fail as they happen, for Output to report.
//
// Threads: call once from main, before any other thread exists.
#pragma once

namespace palvek::cli {

void PrepareStandardStreams();

}  // namespace palvek::cli
