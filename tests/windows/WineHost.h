// Whether the tests run under Wine, whose serial layer over a Linux tty differs from Windows in
// a few known places; those tests skip there and say why.
#pragma once

#include <windows.h>

namespace palvek::testing {

inline bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

#define PALVEK_SKIP_UNDER_WINE(what)                                                     \
  do {                                                                                   \
    if (::palvek::testing::RunningUnderWine())                                           \
      GTEST_SKIP() << "Wine differs from Windows in " what "; verified on Windows only"; \
  } while (false)

}  // namespace palvek::testing
