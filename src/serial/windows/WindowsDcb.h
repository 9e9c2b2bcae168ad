// Our line-settings record to the driver's DCB and back, field by field and bit by bit, so that
// nothing depends on how the compiler lays out the DCB's bit fields.
#pragma once

#include <windows.h>

#include "serial/CommDevice.h"

namespace palvek::os_windows {

// DCBlength is always sizeof(DCB) for the driver, whatever the record says: the record's 28 is
// the size the component was written against, not necessarily this compiler's.
void ToDcb(const CommLineSettings& settings, DCB& dcb);
CommLineSettings FromDcb(const DCB& dcb);

}  // namespace palvek::os_windows
