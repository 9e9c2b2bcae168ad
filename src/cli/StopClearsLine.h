// On a terminal, a stop request that ends palvekctl at once (Ctrl-C during a read) would leave a
// half-drawn progress line for the shell's prompt to follow. Once installed, such a request first
// takes the line off, then ends the process as it would have ended. A deferral
// (InterruptDeferral) takes the requests over while it lasts and gives them back after. One
// implementation per system: the Windows console ends the line itself.
//
// Threads: call once from main, before any other thread exists.
#pragma once

namespace palvek::cli {

void ClearLineOnStop();

}  // namespace palvek::cli
