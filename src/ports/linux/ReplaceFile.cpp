#include "ports/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>
#include <vector>

namespace palvek {

namespace {

// mkstemp's six letters and digits after the file's own name and a dot.
constexpr std::string_view kTemporarySuffix = ".XXXXXX";
// A temporary file untouched for this long belongs to no writer at work: each writes its few
// bytes and renames them in place at once.
constexpr std::time_t kLeftoverAgeSeconds = 60;

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool IsTemporaryName(std::string_view name, std::string_view file) {
  if (name.size() != file.size() + kTemporarySuffix.size() || name.substr(0, file.size()) != file ||
      name[file.size()] != '.')
    return false;
  for (const char c : name.substr(file.size() + 1)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// Removes the temporary files that writers killed between their write and their rename left
// beside path. Only a file named as ours are, of this user's, untouched for a minute and locked
// by no writer (a writer holds its lock from just after creating the file until its rename) is
// removed; anything else is left as it is.
void ClearLeftovers(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
    if (IsTemporaryName(entry->d_name, file)) names.emplace_back(entry->d_name);
  const int dirFd = ::dirfd(dir);
  const std::time_t now = std::time(nullptr);
  for (const std::string& name : names) {
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    const bool leftover =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        now - info.st_mtime >= kLeftoverAgeSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (leftover) ::unlinkat(dirFd, name.c_str(), 0);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

bool ReplaceFileWith(const std::string& path, const std::string& text) {
  ClearLeftovers(path);
  // mkstemp makes a name no other writer, thread or process, can have at the same time.
  std::string pattern = path + std::string(kTemporarySuffix);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Held until the rename, on a description of its own so that the writing one can be closed
  // (and its errors seen) first: a locked temporary file is never taken for a leftover.
  const int lock = ::open(name.data(), O_RDONLY | O_CLOEXEC);
  if (lock >= 0) ::flock(lock, LOCK_EX | LOCK_NB);
  // The file says what this user's adapters were used for: for this user's eyes only.
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  const bool written = WriteAll(fd, text);
  const bool closed = ::close(fd) == 0;
  const bool replaced = written && closed && ::rename(name.data(), path.c_str()) == 0;
  if (!replaced) ::unlink(name.data());
  if (lock >= 0) ::close(lock);
  return replaced;
}

}  // namespace palvek
