/*
 * Works out from a device's mode and ids, and from this process's own, who may open it and why.
 * AccessFactsOf looks at the device first, then matches three text sources by numeric id: the
 * process's status file, passwd and group. It keeps what the databases record apart from what this
 * login holds, because a group joined after login shows up only in the former. AccessAdviceFor
 * passes just the ownership part on to AdviseAccess. Each call reads the files again; nothing is
 * cached.
 */
#include "ports/linux/AccessRule.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace palvek {

namespace fs = std::filesystem;

namespace {

// The words of a line that begins with key in a "key:\tvalue" file (/proc/<pid>/status).
std::vector<std::string> StatusField(const fs::path& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Only a match at the line's start counts, colon included, so a key never matches a longer
    // field name.
    if (line.rfind(key + ":", 0) != 0) continue;
    std::istringstream words(line.substr(key.size() + 1));
    std::vector<std::string> values;
    for (std::string w; words >> w;) values.push_back(w);
    return values;
  }
  return {};
}

// One line of a colon-separated database (passwd, group) whose field `at` equals value.
std::vector<std::string> DatabaseLine(const fs::path& file, std::size_t at,
                                      const std::string& value) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = line.find(':', start);
      // On the last field colon is npos and the huge count is clamped to the line's end, so "a:b:"
      // gives "a", "b" and an empty third field.
      fields.push_back(line.substr(start, colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    if (fields.size() > at && fields[at] == value) return fields;
  }
  return {};
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

std::optional<DeviceAccessFacts> AccessFactsOf(const std::string& devicePath,
                                               const SystemView& view) {
  struct stat info {};
  if (::stat(devicePath.c_str(), &info) != 0) return std::nullopt;
  const fs::path passwd = fs::path(view.etcRoot) / "passwd";
  const fs::path groupFile = fs::path(view.etcRoot) / "group";
  const fs::path status = fs::path(view.procRoot) / "self" / "status";
  const std::vector<std::string> uid = StatusField(status, "Uid");
  const std::vector<std::string> gid = StatusField(status, "Gid");
  std::vector<std::string> login = StatusField(status, "Groups");
  // The Groups line lists supplementary groups, so the process's own group id, the first of the
  // Gid line, is added.
  if (!gid.empty()) login.push_back(gid[0]);
  const std::string me = uid.empty() ? std::string() : uid[0];
  const std::vector<std::string> account = DatabaseLine(passwd, 2, me);
  const std::string deviceGid = std::to_string(info.st_gid);
  const std::vector<std::string> group = DatabaseLine(groupFile, 2, deviceGid);
  const std::vector<std::string> owner = DatabaseLine(passwd, 2, std::to_string(info.st_uid));

  DeviceAccessFacts facts;
  facts.user = account.empty() ? "uid " + me : account[0];
  facts.root = me == "0";
  DeviceOwnership& device = facts.ownership;
  // Drops the file type and keeps the permission bits: a character device's 020660 becomes 0660.
  device.mode = info.st_mode & 07777;
  device.owner = owner.empty() ? "uid " + std::to_string(info.st_uid) : owner[0];
  device.group = group.empty() ? "gid " + deviceGid : group[0];
  // Membership on record is either the account's primary group (passwd field 3) or a name in the
  // group's member list (group field 3).
  device.inGroupOnRecord = (account.size() > 3 && account[3] == deviceGid) ||
                           (group.size() > 3 && Contains(Split(group[3], ','), facts.user));
  // The system names its serial ports' group: dialout on most, uucp on some.
  if (DatabaseLine(groupFile, 0, "dialout").empty() && !DatabaseLine(groupFile, 0, "uucp").empty())
    device.serialGroup = "uucp";
  // Read and write are both required: for the owner, 0600 passes and 0400 does not.
  facts.ownerOrAnyoneMay = (me == std::to_string(info.st_uid) &&
                            (info.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR)) ||
                           (info.st_mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH);
  facts.groupMay = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  facts.loginHasGroup = Contains(login, deviceGid);
  // The second form arises when the group file has no line for id 0.
  facts.rootGroup = device.group == "root" || device.group == "gid 0";
  return facts;
}

AccessAdvice AccessAdviceFor(const std::string& devicePath, const SystemView& view) {
  const std::optional<DeviceAccessFacts> facts = AccessFactsOf(devicePath, view);
  return facts ? AdviseAccess(facts->ownership) : AccessAdvice{};
}

}  // namespace palvek
