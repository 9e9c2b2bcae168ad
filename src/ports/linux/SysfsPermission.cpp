#include "ports/linux/SysfsPermission.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace palvek {

namespace fs = std::filesystem;

namespace {

// Room for one entry of the user or group database; a group with many members needs more, and
// the lookups grow it.
constexpr std::size_t kEntryRoom = 4096;
constexpr std::size_t kMostEntryRoom = 1 << 20;

template <typename Entry, typename Lookup>
bool LookUp(Entry& entry, std::vector<char>& room, Lookup lookup) {
  for (room.resize(kEntryRoom); room.size() <= kMostEntryRoom; room.resize(room.size() * 4)) {
    Entry* found = nullptr;
    const int error = lookup(&entry, room.data(), room.size(), &found);
    if (error == ERANGE) continue;
    return error == 0 && found != nullptr;
  }
  return false;
}

}  // namespace

DeviceAccess CheckDeviceAccess(const std::string& devicePath) {
  if (::faccessat(AT_FDCWD, devicePath.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
    return DeviceAccess::Permitted;
  }
  return errno == EACCES ? DeviceAccess::Denied : DeviceAccess::Unknown;
}

std::optional<DeviceOwnership> OwnershipOf(const std::string& devicePath) {
  struct stat info {};
  if (::stat(devicePath.c_str(), &info) != 0) return std::nullopt;
  DeviceOwnership device;
  device.mode = info.st_mode & 07777;
  device.owner = "uid " + std::to_string(info.st_uid);
  device.group = "gid " + std::to_string(info.st_gid);
  std::vector<char> room;
  passwd owner{};
  if (LookUp(owner, room, [&](passwd* e, char* b, std::size_t n, passwd** r) {
        return ::getpwuid_r(info.st_uid, e, b, n, r);
      }))
    device.owner = owner.pw_name;
  // Whether the user database puts this user in the group, primary or supplementary: what a
  // new login would have.
  std::string me;
  gid_t myPrimary = static_cast<gid_t>(-1);
  passwd self{};
  std::vector<char> selfRoom;
  if (LookUp(self, selfRoom, [](passwd* e, char* b, std::size_t n, passwd** r) {
        return ::getpwuid_r(::geteuid(), e, b, n, r);
      })) {
    me = self.pw_name;
    myPrimary = self.pw_gid;
  }
  group entry{};
  if (LookUp(entry, room, [&](group* e, char* b, std::size_t n, group** r) {
        return ::getgrgid_r(info.st_gid, e, b, n, r);
      })) {
    device.group = entry.gr_name;
    for (char** member = entry.gr_mem; member && *member; ++member)
      device.inGroupOnRecord = device.inGroupOnRecord || (!me.empty() && me == *member);
  }
  device.inGroupOnRecord = device.inGroupOnRecord || myPrimary == info.st_gid;
  const auto groupExists = [&room](const char* name) {
    group found{};
    return LookUp(found, room, [name](group* e, char* b, std::size_t n, group** r) {
      return ::getgrnam_r(name, e, b, n, r);
    });
  };
  if (!groupExists("dialout") && groupExists("uucp")) device.serialGroup = "uucp";
  return device;
}

AccessAdvice AdviseAccess(const DeviceOwnership& device) {
  AccessAdvice advice;
  advice.group = device.group;
  advice.owner = device.owner;
  advice.serialGroup = device.serialGroup;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", device.mode & 07777);
  advice.mode = mode;
  const bool groupMay = (device.mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  if (!groupMay || device.group == "root" || device.group == "gid 0") {
    advice.kind = AccessAdvice::Kind::Restricted;
  } else {
    advice.kind =
        device.inGroupOnRecord ? AccessAdvice::Kind::LogInAgain : AccessAdvice::Kind::JoinGroup;
  }
  return advice;
}

std::optional<std::string> SysfsDeniedDevice(const std::string& sysRoot, const std::string& devRoot,
                                             const std::vector<std::string>& listed,
                                             const AccessCheck& check) {
  std::vector<std::string> devices = listed;
  std::error_code ec;
  fs::directory_iterator it(fs::path(sysRoot) / "class" / "tty", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code deviceError;
    if (fs::exists(it->path() / "device", deviceError)) {
      devices.push_back(devRoot + "/" + it->path().filename().string());
    }
  }
  std::optional<std::string> denied;
  for (const std::string& device : devices) {
    switch (check(device)) {
      case DeviceAccess::Permitted:
        return std::nullopt;
      case DeviceAccess::Denied:
        if (!denied) denied = device;
        break;
      case DeviceAccess::Unknown:
        break;
    }
  }
  return denied;
}

bool SysfsPortsDenied(const std::string& sysRoot, const std::string& devRoot,
                      const std::vector<std::string>& listed, const AccessCheck& check) {
  return SysfsDeniedDevice(sysRoot, devRoot, listed, check).has_value();
}

}  // namespace palvek
