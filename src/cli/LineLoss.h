// Whether the port's device has gone away, asked after an operation ended with the serial
// component's error: a refused line rate or timeout on a device that vanished at that moment
// is the same loss as a read that could not be made, and must be told the same way.
//
// Threads: the UI thread only, between operations.
#pragma once

#include "serial/CommX.h"

namespace palvek::cli {

bool DeviceGone(TCommX& comm);

}  // namespace palvek::cli
