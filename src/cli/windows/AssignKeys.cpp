/*
 * Watches standard input for the letter q, in either case. The constructor sorts the input into a
 * console, a pipe or anything else, and WaitForQuit reads each in its own way. When a pipe breaks
 * or a file gives no more bytes, the kind drops to None and later calls only sleep. The destructor
 * puts a changed console mode back.
 */
#include "cli/AssignKeys.h"

#include <windows.h>

#include <algorithm>

namespace palvek::cli {

struct AssignKeys::State {
  enum class Kind { None, Console, Pipe, File };
  Kind kind = Kind::None;
  HANDLE in = nullptr;
  DWORD savedMode = 0;
};

namespace {

bool HasQuit(const char* bytes, DWORD count) {
  return std::any_of(bytes, bytes + count, [](char c) { return c == 'q' || c == 'Q'; });
}

}  // namespace

AssignKeys::AssignKeys() : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.in = GetStdHandle(STD_INPUT_HANDLE);
  if (s.in == nullptr || s.in == INVALID_HANDLE_VALUE) return;
  if (GetConsoleMode(s.in, &s.savedMode)) {
    // Keys one by one, not echoed; Ctrl-C stays a stop request, not a key.
    const DWORD keys = s.savedMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    // Console is set only when the new mode took, so the destructor restores only a mode that was
    // changed.
    if (SetConsoleMode(s.in, keys | ENABLE_PROCESSED_INPUT)) s.kind = State::Kind::Console;
  } else if (GetFileType(s.in) == FILE_TYPE_PIPE) {
    s.kind = State::Kind::Pipe;
  } else {
    s.kind = State::Kind::File;
  }
}

AssignKeys::~AssignKeys() {
  if (state_->kind == State::Kind::Console) SetConsoleMode(state_->in, state_->savedMode);
}

bool AssignKeys::WaitForQuit(int ms) {
  State& s = *state_;
  const DWORD wait = static_cast<DWORD>(std::max(ms, 0));
  switch (s.kind) {
    case State::Kind::Console: {
      // Any input event ends the wait, a key release too, so false can come before ms has passed.
      if (WaitForSingleObject(s.in, wait) != WAIT_OBJECT_0) return false;
      INPUT_RECORD records[16];
      DWORD count = 0;
      if (!ReadConsoleInputW(s.in, records, 16, &count)) return false;
      for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) continue;
        const WCHAR c = r.Event.KeyEvent.uChar.UnicodeChar;
        if (c == L'q' || c == L'Q') return true;
      }
      return false;
    }
    case State::Kind::Pipe: {
      DWORD available = 0;
      // Peeked first because ReadFile on an empty pipe would block until the writer sends
      // something.
      if (!PeekNamedPipe(s.in, nullptr, 0, nullptr, &available, nullptr)) {
        s.kind = State::Kind::None;  // the writer has gone: no key will come
        Sleep(wait);
        return false;
      }
      if (available == 0) {
        Sleep(wait);
        return false;
      }
      char bytes[64];
      DWORD got = 0;
      if (!ReadFile(s.in, bytes, sizeof bytes, &got, nullptr)) return false;
      return HasQuit(bytes, got);
    }
    case State::Kind::File: {
      char bytes[64];
      DWORD got = 0;
      // Each call takes up to 64 bytes and does not sleep until the end is reached.
      if (!ReadFile(s.in, bytes, sizeof bytes, &got, nullptr) || got == 0) {
        s.kind = State::Kind::None;
        Sleep(wait);
        return false;
      }
      return HasQuit(bytes, got);
    }
    case State::Kind::None:
      break;
  }
  Sleep(wait);
  return false;
}

}  // namespace palvek::cli
