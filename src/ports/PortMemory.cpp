#include "ports/PortMemory.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "ports/ReplaceFile.h"
#include "ports/StateDirectory.h"

namespace palvek {

namespace fs = std::filesystem;

namespace {

// A file larger than this was never ours: it is not read into memory.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;

bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// The tab-separated fields of one line, as views into it; fields is reused from line to line.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return;
    line.remove_prefix(tab + 1);
  }
}

bool FitsOnALine(std::string_view field) {
  return field.find_first_of("\t\r\n") == std::string_view::npos;
}

bool UsableKey(std::string_view key) {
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
  // Every run reads the whole file, which may hold tens of thousands of lines: one pass over it,
  // fields as views, keys looked up by hash.
  Entries entries;
  std::string_view rest = text;
  const auto nextLine = [&rest](std::string_view& line) {
    if (rest.empty()) return false;
    const std::size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return true;
  };
  std::string_view line;
  if (!nextLine(line)) return entries;
  const bool withNames = line == kPortMemoryHeader;
  if (!withNames && line != kPortMemoryHeaderWithoutNames) return entries;
  const std::size_t fieldCount = withNames ? 5 : 4;
  std::unordered_map<std::string_view, std::size_t> indexOfKey;
  std::vector<std::string_view> f;
  while (nextLine(line)) {
    SplitFields(line, f);
    Entry entry;
    if (f.size() != fieldCount || !UsableKey(f[0]) || !ParseInt(f[1], entry.hint.boardRate) ||
        !ParseInt(f[2], entry.hint.speedIndex) || !ParseInt(f[3], entry.hint.id))
      continue;
    entry.key = f[0];
    if (withNames) entry.name = f[4];
    // A key seen twice (a file edited by hand): the later line wins.
    const auto [seen, isNew] = indexOfKey.try_emplace(f[0], entries.size());
    if (isNew) {
      entries.push_back(std::move(entry));
    } else {
      entries[seen->second] = std::move(entry);
    }
  }
  return entries;
}

std::string PortMemory::Format(const Entries& entries, std::size_t maxSize) {
  const std::string header = std::string(kPortMemoryHeader) + "\n";
  std::vector<std::string> lines(entries.size());
  std::size_t size = header.size();
  std::size_t first = entries.size();
  while (first > 0) {
    const Entry& e = entries[first - 1];
    std::string line = e.key + "\t" + std::to_string(e.hint.boardRate) + "\t" +
                       std::to_string(e.hint.speedIndex) + "\t" + std::to_string(e.hint.id) + "\t" +
                       e.name + "\n";
    if (size + line.size() > maxSize) break;
    size += line.size();
    lines[--first] = std::move(line);
  }
  std::string text;
  text.reserve(size);
  text += header;
  for (std::size_t i = first; i < lines.size(); ++i) text += lines[i];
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
    // A file over the size that is read would count as empty next time: the adapters used
    // longest ago make room instead.
    return ReplaceFileWith(FilePath(), Format(entries, kMaxFileSize));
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
  // The entry goes last, so that the entries run from the adapter used longest ago to the one
  // used last.
  if (found != entries.end()) entries.erase(found);
  entries.push_back(std::move(kept));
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
