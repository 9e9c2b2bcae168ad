#include "ports/ReplaceFile.h"

#include <windows.h>

#include <atomic>

namespace palvek {

namespace {

std::wstring Wide(const std::string& utf8) {
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
  return wide;
}

}  // namespace

bool ReplaceFileWith(const std::string& path, const std::string& text) {
  // The process id tells processes apart, the counter the threads of one process.
  static std::atomic<unsigned> counter{0};
  const std::wstring target = Wide(path);
  const std::wstring temporary = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                                 std::to_wstring(counter.fetch_add(1)) + L".tmp";
  const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = text.empty() || (::WriteFile(file, text.data(), static_cast<DWORD>(text.size()),
                                               &written, nullptr) &&
                                   written == text.size());
  ::CloseHandle(file);
  // MoveFileEx with REPLACE_EXISTING replaces a file that is there, which a plain rename does
  // not do on Windows.
  if (!ok || !::MoveFileExW(temporary.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace palvek
