#include "ports/PortMemory.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "ports/ReplaceFile.h"
#include "ports/StateDirectory.h"

namespace palvek {

namespace fs = std::filesystem;

namespace {

// A file larger than this was never ours: it is not read into memory.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;

bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool FitsOnALine(const std::string& field) {
  return field.find_first_of("\t\r\n") == std::string::npos;
}

bool UsableKey(const std::string& key) {
  return !key.empty() && FitsOnALine(key);
}

PortMemory::Entries::iterator Find(PortMemory::Entries& entries, const std::string& key) {
  return std::find_if(entries.begin(), entries.end(),
                      [&key](const auto& entry) { return entry.key == key; });
}

}  // namespace

PortMemory::PortMemory(std::string directory) : directory_(std::move(directory)) {}

PortMemory PortMemory::ForUser() {
  return PortMemory(
      StateDirectory([](const char* name) { return std::getenv(name); }).value_or(std::string()));
}

std::string PortMemory::FilePath() const {
  return Enabled() ? (fs::path(directory_) / kPortMemoryFile).string() : std::string();
}

PortMemory::Entries PortMemory::Parse(const std::string& text) {
  Entries entries;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line)) return entries;
  const bool withNames = line == kPortMemoryHeader;
  if (!withNames && line != kPortMemoryHeaderWithoutNames) return entries;
  const std::size_t fieldCount = withNames ? 5 : 4;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = Fields(line);
    Entry entry;
    if (f.size() != fieldCount || !UsableKey(f[0]) || !ParseInt(f[1], entry.hint.boardRate) ||
        !ParseInt(f[2], entry.hint.speedIndex) || !ParseInt(f[3], entry.hint.id))
      continue;
    entry.key = f[0];
    if (withNames) entry.name = f[4];
    // A key seen twice (a file edited by hand): the later line wins.
    const auto seen = Find(entries, entry.key);
    if (seen != entries.end()) {
      *seen = std::move(entry);
    } else {
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

std::string PortMemory::Format(const Entries& entries) {
  std::string text = std::string(kPortMemoryHeader) + "\n";
  for (const Entry& e : entries) {
    text += e.key + "\t" + std::to_string(e.hint.boardRate) + "\t" +
            std::to_string(e.hint.speedIndex) + "\t" + std::to_string(e.hint.id) + "\t" + e.name +
            "\n";
  }
  return text;
}

PortMemory::Entries PortMemory::Load() const {
  if (!Enabled()) return {};
  try {
    const std::string path = FilePath();
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxFileSize) return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? Parse(text.str()) : Entries{};
  } catch (...) {
    return {};
  }
}

bool PortMemory::Store(const Entries& entries) const {
  if (!Enabled()) return false;
  try {
    std::error_code ec;
    fs::create_directories(directory_, ec);
    return ReplaceFileWith(FilePath(), Format(entries));
  } catch (...) {
    return false;
  }
}

PortHint PortMemory::Recall(const std::string& key) const {
  Entries entries = Load();
  const auto found = Find(entries, key);
  return found == entries.end() ? PortHint{} : found->hint;
}

void PortMemory::Keep(const std::string& key, const PortHint& hint, const std::string& name) {
  if (!Enabled() || !UsableKey(key)) return;
  Entries entries = Load();
  const auto found = Find(entries, key);
  const Entry before = found == entries.end() ? Entry{key, {}, {}} : *found;
  Entry kept = before;
  if (hint.boardRate > 0) kept.hint.boardRate = hint.boardRate;
  if (hint.speedIndex >= 0) kept.hint.speedIndex = hint.speedIndex;
  if (hint.id >= 0) kept.hint.id = hint.id;
  if (!name.empty() && FitsOnALine(name)) kept.name = name;
  // Nothing new: the file is left alone rather than rewritten on every run.
  if (kept == before) return;
  if (found == entries.end()) {
    entries.push_back(std::move(kept));
  } else {
    *found = std::move(kept);
  }
  Store(entries);
}

PortMemory::Forgot PortMemory::Forget(const std::vector<std::string>& keys,
                                      const std::string& name) {
  if (!Enabled()) return Forgot::Nothing;
  Entries entries = Load();
  const std::size_t erased = std::erase_if(entries, [&](const Entry& entry) {
    return (!name.empty() && entry.name == name) ||
           std::find(keys.begin(), keys.end(), entry.key) != keys.end();
  });
  if (erased == 0) return Forgot::Nothing;
  return Store(entries) ? Forgot::Something : Forgot::Unwritable;
}

bool PortMemory::ForgetAll() {
  if (!Enabled()) return true;
  std::error_code ec;
  if (!fs::exists(FilePath(), ec)) return true;
  return Store({});
}

}  // namespace palvek
