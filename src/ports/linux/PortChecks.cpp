/*
 * Diagnoses why a serial port may fail to open or answer slowly, in Japanese or English.
 * CheckPortSystem resolves the port to its device node and sysfs directory, then runs the adapter
 * check; a problem there ends the run, since the later checks would have no serial device to look
 * at. Access, holders, grabbers and latency follow in that order, and Grabbers reads the text
 * Holders produced, so Holders must come first. Access and Latency return a PortCheck with an
 * empty name when they have nothing to say, and it is left out. The commands in the results are
 * advice text; none is run here.
 */
#include "ports/PortChecks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "ports/linux/AccessRule.h"
#include "ports/linux/SysfsUsb.h"

namespace palvek {

namespace fs = std::filesystem;

namespace {

// Programs that take a USB serial adapter for a device of their own as soon as it is plugged
// in, and the step that stops them. brltty claims common adapters as braille displays;
// ModemManager probes every new serial port for a modem, sending its own bytes.
struct Grabber {
  // Compared whole with a process's comm file, which Linux cuts to 15 characters, so a longer name
  // here would never match there.
  const char* process;
  Wording what;
  Wording fix;
};
// Entries are handed out by pointer and compared by address, which works because the table lives
// as long as the program.
constexpr Grabber kGrabbers[] = {
    {"brltty",
     {"点字ディスプレイのサービス", "the braille display service"},
     {"sudo systemctl mask --now brltty-udev.service brltty.service "
      "(点字ディスプレイを使わないなら brltty パッケージを削除)",
      "sudo systemctl mask --now brltty-udev.service brltty.service (or remove the brltty "
      "package when no braille display is used)"}},
    {"ModemManager",
     {"モデムのサービス", "the modem service"},
     {"sudo systemctl stop ModemManager "
      "(使い続けるなら、アダプタに ENV{ID_MM_DEVICE_IGNORE}=\"1\" を設定する udev ルール)",
      "sudo systemctl stop ModemManager (or, to keep it, a udev rule setting "
      "ENV{ID_MM_DEVICE_IGNORE}=\"1\" for the adapter)"}},
};

// The check's texts in the language asked for.
struct Words {
  Language language;
  // Both texts are built before one is picked, so the arguments must be valid to evaluate whatever
  // the language.
  std::string operator()(const std::string& japanese, const std::string& english) const {
    return language == Language::Japanese ? japanese : english;
  }
  std::string operator()(const Wording& wording) const { return wording.In(language); }
};

// Matches the exact name only; null tells the callers that the program is no known grabber.
const Grabber* GrabberNamed(const std::string& process) {
  for (const Grabber& g : kGrabbers)
    if (process == g.process) return &g;
  return nullptr;
}

// What a device with no hardware behind it in sysfs is, when that is no serial port of any
// kind; nothing for a pseudo-terminal and whatever else may be one.
std::optional<std::string> NotSerial(const fs::path& device, const Words& w) {
  // stat follows links, so it is the target's type that is judged; a failed look gives no verdict.
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) return std::nullopt;
  const mode_t type = info.st_mode & S_IFMT;
  if (type == S_IFREG) return w("通常のファイル", "a regular file");
  if (type == S_IFDIR) return w("ディレクトリ", "a directory");
  if (type == S_IFIFO) return w("FIFO", "a FIFO");
  if (type == S_IFSOCK) return w("ソケット", "a socket");
  if (type == S_IFBLK) return w("ブロックデバイス", "a block device");
  if (type != S_IFCHR) return w("デバイスではないもの", "no device");
  const unsigned kind = major(info.st_rdev);
  const unsigned number = minor(info.st_rdev);
  // Linux's fixed device numbers: memory devices (null, zero, random, ...) on 1; on 5, tty,
  // console and ptmx; on 4 below 64, the virtual consoles (the serial ports follow from 64).
  if (kind == 1) return w("メモリデバイス (/dev/null など)", "a memory device (as /dev/null is)");
  // 5:0 must be tested before the general case for 5 below. There 5:1 counts as a system console
  // and 4:63 as a virtual one, while 4:64, the first serial port, falls through to no verdict.
  if (kind == 5 && number == 0)
    return w("開いたプログラムの端末 (またはなし)",
             "the terminal of whichever program opens it (or none)");
  if (kind == 5 || (kind == 4 && number < 64))
    return w("システムのコンソール", "a console of the system");
  return std::nullopt;
}

// Reports a Problem only when the device is missing or is plainly no serial port; the callers take
// that status to mean there is nothing further to check or describe.
PortCheck Adapter(const fs::path& device, const fs::path& ttyDevice, const std::string& shown,
                  const Words& w) {
  std::error_code ec;
  if (!fs::exists(device, ec))
    return {"adapter", CheckStatus::Problem, w(shown + " がありません", shown + " does not exist"),
            w("アダプタをつなぐか、palvekctl ports の一覧にあるポートを指定してください",
              "plug the adapter in, or name the port palvekctl ports lists")};
  // A missing sysfs directory does not prove a mistake, since a pseudo-terminal has none either:
  // NotSerial decides, and what it cannot name passes as Ok.
  if (!fs::exists(ttyDevice, ec)) {
    if (const std::optional<std::string> what = NotSerial(device, w))
      return {"adapter", CheckStatus::Problem,
              w(shown + " は" + *what + "で、シリアルデバイスではありません",
                shown + " is " + *what + ", not a serial device"),
              w("ボードのポートを指定してください (palvekctl ports で一覧)",
                "name the board's port: palvekctl ports lists them")};
    return {"adapter", CheckStatus::Ok,
            w("ハードウェアなし (疑似端末またはリンク)",
              "no hardware behind it (a pseudo-terminal or a link)"),
            ""};
  }
  const std::string driver = TtyDriver(ttyDevice);
  const std::string driverText =
      driver.empty() ? w("ドライバなし", "no driver bound") : w("ドライバ ", "driver ") + driver;
  const std::optional<UsbAdapter> usb = TtyUsbAdapter(ttyDevice);
  if (!usb) return {"adapter", CheckStatus::Ok, w("USB ではない、", "not USB, ") + driverText, ""};
  // Builds up a line such as "USB 1234:5678 Maker Product, serial A1, driver ftdi_sio", leaving
  // out the maker, product or serial number when it is empty.
  std::string text = "USB " + usb->vendorId + ":" + usb->productId;
  for (const std::string* v : {&usb->manufacturer, &usb->product})
    if (!v->empty()) text += " " + *v;
  if (!usb->serial.empty()) text += w("、シリアル番号 ", ", serial ") + usb->serial;
  return {"adapter", CheckStatus::Ok, text + w("、", ", ") + driverText, ""};
}

// Turns the facts into one verdict; each return narrows what the later cases may assume, so their
// order matters. The remedies differ with the cause: log in again, join the group, or change the
// device's mode first.
PortCheck Access(const fs::path& device, const SystemView& view, const Words& w) {
  const std::optional<DeviceAccessFacts> facts = AccessFactsOf(device.string(), view);
  if (!facts) return {};
  const std::string& user = facts->user;
  const std::string& groupName = facts->ownership.group;
  const bool rootGroup = facts->rootGroup;
  const bool groupMay = facts->groupMay;
  const bool member = facts->ownership.inGroupOnRecord;
  if (facts->root) return {"access", CheckStatus::Ok, w("root は開けます", "root may open it"), ""};
  if (facts->ownerOrAnyoneMay)
    return {"access", CheckStatus::Ok, user + w(" は開けます", " may open it"), ""};
  // Asks what this login holds, not what the databases say, since the process's own groups decide
  // whether an open succeeds now.
  if (groupMay && facts->loginHasGroup)
    return {"access", CheckStatus::Ok,
            w("グループ " + groupName + " (" + user + " は参加済みで、このログインにも反映済み)",
              "group " + groupName + ", which " + user + " is in and this login has"),
            ""};
  // Root's own group is no group to join for a serial port.
  if (groupMay && !rootGroup && member)
    return {"access", CheckStatus::Problem,
            w(user + " はグループ " + groupName +
                  " に参加していますが、このログインは参加する前に始まっています",
              user + " is in group " + groupName + ", but this login started before joining it"),
            w("ログインし直してください (または newgrp " + groupName +
                  " でそのグループを持つシェルを開く)",
              "log out and in again (or start a shell that has it: newgrp " + groupName + ")")};
  // Members on record have returned above, so here the user has the group neither on record nor in
  // this login.
  if (groupMay && !rootGroup)
    return {
        "access", CheckStatus::Problem,
        w(user + " はグループ " + groupName + " に参加していません",
          user + " is not in group " + groupName),
        w("sudo usermod -aG " + groupName + " " + user + " を実行して、ログインし直してください",
          "sudo usermod -aG " + groupName + " " + user + ", then log out and in again")};
  // Left over are devices whose group lacks read and write, or whose group is root's. For
  // root:root 0600 with serial group dialout, the advice is chgrp to dialout, chmod g+rw, then
  // joining dialout. For root:uucp 0600 the group stays, and only the chmod and joining uucp
  // remain.
  const std::string& serial = facts->ownership.serialGroup;
  const std::string give = rootGroup ? "sudo chgrp " + serial + " " + device.string() + " && " : "";
  const std::string target = rootGroup ? serial : groupName;
  // AccessFactsOf masks the mode with 07777, so it prints as four octal digits and fits here with
  // its terminator.
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", facts->ownership.mode);
  const std::string& owner = facts->ownership.owner;
  const std::string rule = "GROUP=\"" + target + "\", MODE=\"0660\"";
  const std::string join = "sudo usermod -aG " + target + " " + user;
  return {"access", CheckStatus::Problem,
          w(std::string("デバイスのモード (") + mode + "、所有者 " + owner + "、グループ " +
                groupName + ") ではどのグループからも開けません",
            std::string("the device's mode (") + mode + ", owner " + owner + ", group " +
                groupName + ") lets no group open it"),
          give + w("sudo chmod g+rw " + device.string() + " で今すぐ許可し (恒久的には " + rule +
                       " の udev ルール)、" + join + " を実行してログインし直してください",
                   "sudo chmod g+rw " + device.string() + " for now (a udev rule with " + rule +
                       " makes it last), then " + join + " and log out and in again")};
}

PortCheck Holders(const fs::path& device, const SystemView& view, const Words& w) {
  // A view without a holders function counts as nobody holding the device.
  const std::vector<std::string> holders =
      view.holders ? view.holders(device.string()) : std::vector<std::string>{};
  if (holders.empty())
    return {"holders", CheckStatus::Ok,
            w("他に開いているプログラムはありません", "no other program has it open"), ""};
  std::string names;
  std::string fix;
  for (const std::string& holder : holders) {
    names += (names.empty() ? "" : ", ") + holder;
    // "name (pid N)": the name is what comes before the pid.
    const std::string process = holder.substr(0, holder.find(" ("));
    // The first known grabber sets the remedy. With "cat (pid 12)" and "brltty (pid 7)", brltty is
    // labelled as the braille display service and the advice is its systemctl command; closing the
    // programs is advised only when none of them is known.
    if (const Grabber* g = GrabberNamed(process)) {
      names += " [" + w(g->what) + "]";
      if (fix.empty()) fix = w(g->fix);
    }
  }
  const bool others = holders.size() > 1;
  if (fix.empty())
    fix = w(holders.front() + (others ? " ほか" : "") + " を終了してください",
            "close " + holders.front() + (others ? " and the others" : ""));
  return {"holders", CheckStatus::Problem, w(names + " が開いています", "open in " + names), fix};
}

// A grabber that runs but holds nothing now still takes the adapter when it is next plugged in.
std::vector<PortCheck> Grabbers(const SystemView& view, const PortCheck& holders, const Words& w) {
  std::vector<PortCheck> checks;
  std::error_code ec;
  std::vector<const Grabber*> running;
  // With the error code forms, a folder that cannot be read ends the scan instead of throwing.
  for (fs::directory_iterator it(view.procRoot, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    // Only the all-digit entries of /proc are processes.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string name;
    // A process that has ended meanwhile leaves name empty, which matches no grabber.
    std::getline(std::ifstream(it->path() / "comm"), name);
    const Grabber* g = GrabberNamed(name);
    // Several processes of one service give a single warning.
    if (g && std::find(running.begin(), running.end(), g) == running.end()) running.push_back(g);
  }
  for (const Grabber* g : running) {
    // Process names are not translated, so this search of the text works in either language.
    if (holders.detail.find(g->process) != std::string::npos) continue;  // already a problem
    checks.push_back({"grabbers", CheckStatus::Warning,
                      std::string(g->process) + " (" + w(g->what) +
                          w(") が動いています。アダプタをつないだときに取られることがあります",
                            ") runs: it may take the adapter when it is plugged in"),
                      w(g->fix)});
  }
  return checks;
}

PortCheck Latency(const fs::path& ttyDevice, const SystemView& view, const Words& w) {
  // Only adapters on this driver are checked for the timer; for others the check comes back empty.
  if (TtyDriver(ttyDevice) != "ftdi_sio") return {};
  bool ruleInstalled = false;
  std::error_code ec;
  for (const std::string& dir : view.udevRuleDirs)
    ruleInstalled = ruleInstalled || fs::exists(fs::path(dir) / kUdevRuleFile, ec);
  const std::string rule =
      std::string(kUdevRuleFile) + (ruleInstalled ? w(" はインストール済み", " installed")
                                                  : w(" は未インストール", " not installed"));
  const std::string timer = ReadSysfsAttribute(ttyDevice / "latency_timer");
  if (timer.empty())
    return {"latency", CheckStatus::Warning,
            w("遅延タイマを読めません。", "the latency timer cannot be read; ") + rule, ""};
  // The value is compared as text: "0" and "1" pass, while "16" goes on to the warning that each
  // reply waits 16 ms.
  if (timer == "1" || timer == "0")
    return {"latency", CheckStatus::Ok, w("遅延タイマ ", "latency timer ") + timer + " ms; " + rule,
            ""};
  // Palvek lowers the timer itself while the port is open, where it may write it.
  const std::string copy = "sudo cp packaging/60-palvek.rules /etc/udev/rules.d/";
  const std::string reload = "sudo udevadm control --reload && sudo udevadm trigger";
  return {
      "latency", CheckStatus::Warning,
      w("遅延タイマ " + timer + " ms: palvek が下げられない限り、応答ごとにそれだけ待ちます。",
        "latency timer " + timer + " ms: each reply waits that long unless palvek may lower it; ") +
          rule,
      ruleInstalled ? w("ルールが効くよう、アダプタを抜いて差し直してください",
                        "unplug the adapter and plug it in again, so that the rule applies")
                    : w(copy + " (palvek のソースから) の後、" + reload,
                        copy + " (from palvek's sources), then: " + reload)};
}

// The device node a port's path leads to, and its tty's device directory in sysfs.
std::pair<fs::path, fs::path> DeviceOf(const PortTarget& port, const SystemView& view) {
  const std::string devicePath = PortDevicePath(port);
  std::error_code ec;
  // Links are resolved first because sysfs goes by the node's own name: a by-id link to
  // /dev/ttyUSB0 gives class/tty/ttyUSB0/device. When that fails the path is kept as given, so
  // that Adapter can report it as missing.
  fs::path device = fs::canonical(devicePath, ec);
  if (ec) device = devicePath;
  return {device, fs::path(view.sysRoot) / "class" / "tty" / device.filename() / "device"};
}

}  // namespace

// Reuses the adapter check's detail, so the two texts cannot differ; a missing or non-serial
// device gives an empty string.
std::string AdapterDescription(const PortTarget& port, const SystemView& view, Language language) {
  const auto [device, ttyDevice] = DeviceOf(port, view);
  const PortCheck adapter = Adapter(device, ttyDevice, port.displayName, Words{language});
  return adapter.status == CheckStatus::Problem ? "" : adapter.detail;
}

std::vector<PortCheck> CheckPortSystem(const PortTarget& port, const SystemView& view,
                                       Language language) {
  const Words w{language};
  const auto [device, ttyDevice] = DeviceOf(port, view);
  std::vector<PortCheck> checks{Adapter(device, ttyDevice, port.displayName, w)};
  if (checks.front().status == CheckStatus::Problem) return checks;
  if (PortCheck access = Access(device, view, w); !access.name.empty()) checks.push_back(access);
  // Kept in a variable because Grabbers needs its text too, so that a service already holding the
  // port is not reported twice.
  const PortCheck holders = Holders(device, view, w);
  checks.push_back(holders);
  for (const PortCheck& check : Grabbers(view, holders, w)) checks.push_back(check);
  if (PortCheck latency = Latency(ttyDevice, view, w); !latency.name.empty())
    checks.push_back(latency);
  return checks;
}

}  // namespace palvek
