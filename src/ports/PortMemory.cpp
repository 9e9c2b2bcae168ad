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

bool UsableKey(const std::string& key) {
  return !key.empty() && key.find_first_of("\t\r\n") == std::string::npos;
}

PortMemory::Entries::iterator Find(PortMemory::Entries& entries, const std::string& key) {
  return std::find_if(entries.begin(), entries.end(),
                      [&key](const auto& entry) { return entry.first == key; });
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
  if (!std::getline(in, line) || line != kPortMemoryHeader) return entries;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = Fields(line);
    PortHint hint;
    if (f.size() != 4 || !UsableKey(f[0]) || !ParseInt(f[1], hint.boardRate) ||
        !ParseInt(f[2], hint.speedIndex) || !ParseInt(f[3], hint.id))
      continue;
    // A key seen twice (a file edited by hand): the later line wins.
    const auto seen = Find(entries, f[0]);
    if (seen != entries.end()) {
      seen->second = hint;
    } else {
      entries.emplace_back(f[0], hint);
    }
  }
  return entries;
}

std::string PortMemory::Format(const Entries& entries) {
  std::string text = std::string(kPortMemoryHeader) + "\n";
  for (const auto& [key, hint] : entries) {
    text += key + "\t" + std::to_string(hint.boardRate) + "\t" + std::to_string(hint.speedIndex) +
            "\t" + std::to_string(hint.id) + "\n";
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
  return found == entries.end() ? PortHint{} : found->second;
}

void PortMemory::Keep(const std::string& key, const PortHint& hint) {
  if (!Enabled() || !UsableKey(key)) return;
  Entries entries = Load();
  const auto found = Find(entries, key);
  const PortHint before = found == entries.end() ? PortHint{} : found->second;
  PortHint kept = before;
  if (hint.boardRate > 0) kept.boardRate = hint.boardRate;
  if (hint.speedIndex >= 0) kept.speedIndex = hint.speedIndex;
  if (hint.id >= 0) kept.id = hint.id;
  // Nothing new: the file is left alone rather than rewritten on every run.
  if (kept == before) return;
  if (found == entries.end()) {
    entries.emplace_back(key, kept);
  } else {
    found->second = kept;
  }
  Store(entries);
}

bool PortMemory::Forget(const std::string& key) {
  if (!Enabled()) return true;
  Entries entries = Load();
  const std::size_t before = entries.size();
  if (key.empty()) {
    entries.clear();
  } else {
    std::erase_if(entries, [&key](const auto& entry) { return entry.first == key; });
  }
  std::error_code ec;
  if (entries.size() == before && !fs::exists(FilePath(), ec)) return true;
  return Store(entries);
}

}  // namespace palvek
