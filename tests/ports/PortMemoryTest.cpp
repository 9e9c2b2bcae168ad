#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "ports/PortMemory.h"
#include "ports/StateDirectory.h"
#include "tests/support/TempFolder.h"

namespace palvek {
namespace {

namespace fs = std::filesystem;

class PortMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::TempFolder("memory") / "state";  // made by the first write
  }
  void TearDown() override { fs::remove_all(dir_.parent_path()); }

  std::string File() const { return (dir_ / kPortMemoryFile).string(); }
  void WriteFile(const std::string& text) {
    fs::create_directories(dir_);
    std::ofstream(File(), std::ios::binary) << text;
  }
  std::string ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The file is whole: its header, then only lines that parse.
  void ExpectWholeFile() const {
    const std::string text = ReadFile();
    ASSERT_EQ(text.rfind(std::string(kPortMemoryHeader) + "\n", 0), 0u) << text;
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_EQ(static_cast<long>(PortMemory::Parse(text).size()), lines - 1) << text;
  }

  fs::path dir_;
};

TEST_F(PortMemoryTest, KeepsEachAdapterApartAndMergesWhatIsKnown) {
  PortMemory memory(dir_.string());
  EXPECT_EQ(memory.Recall("by-id:a"), PortHint{}) << "no file yet";
  memory.Keep("by-id:a", {1250000, 2, 5});
  memory.Keep("/dev/ttyUSB1", {115200, 0, 3});
  // Unknown fields (the servo was not found this time) leave the old values in place.
  memory.Keep("by-id:a", {625000, -1, -1});
  EXPECT_EQ(memory.Recall("by-id:a"), (PortHint{625000, 2, 5}));
  EXPECT_EQ(PortMemory(dir_.string()).Recall("/dev/ttyUSB1"), (PortHint{115200, 0, 3}))
      << "another object, as a later run has, reads the same";

  EXPECT_EQ(memory.Forget({"by-id:a"}, ""), PortMemory::Forgot::Something);
  EXPECT_EQ(memory.Recall("by-id:a"), PortHint{});
  EXPECT_EQ(memory.Recall("/dev/ttyUSB1"), (PortHint{115200, 0, 3}));
  EXPECT_TRUE(memory.ForgetAll());
  EXPECT_EQ(memory.Recall("/dev/ttyUSB1"), PortHint{});
  ExpectWholeFile();

  memory.Keep("bad\tkey", {115200, 0, 0});
  memory.Keep("bad\nkey", {115200, 0, 0});
  EXPECT_TRUE(PortMemory::Parse(ReadFile()).empty()) << "a key that would break the format";
}

TEST_F(PortMemoryTest, AFileThatIsNotOursIsIgnoredAndReplaced) {
  const std::string header = std::string(kPortMemoryHeader) + "\n";
  struct Case {
    const char* what;
    std::string text;
    std::map<std::string, PortHint> survivors;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"binary garbage", std::string("\x00\xff\x13\n\t\t\n", 7), {}},
      {"another format", "palvek port memory 9\n/dev/ttyUSB0\t115200\t0\t1\t/dev/ttyUSB0\n", {}},
      // The format before names were kept is still ours.
      {"without names",
       "palvek port memory 1\nk1\t115200\t0\t1\nk2\t625000\t1\t2\tname\n",
       {{"k1", {115200, 0, 1}}}},
      {"no header", "/dev/ttyUSB0\t115200\t0\t1\n", {}},
      {"damaged lines among good ones",
       header + "k1\t115200\t0\t1\t/dev/k1\nk2\t1x\t0\t1\t\nk3\t115200\n\n" +
           "k4\t625000\t1\t2\t/dev/k4\t9\nk5\t1250000\t2\t7\t",  // the last line lost its break
       {{"k1", {115200, 0, 1}}, {"k5", {1250000, 2, 7}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.text);
    PortMemory memory(dir_.string());
    EXPECT_EQ(memory.Recall("/dev/ttyUSB0"), PortHint{});
    memory.Keep("mine", {625000, 1, 4});
    ExpectWholeFile();
    EXPECT_EQ(memory.Recall("mine"), (PortHint{625000, 1, 4}));
    for (const auto& [key, hint] : c.survivors) EXPECT_EQ(memory.Recall(key), hint) << key;
    EXPECT_EQ(PortMemory::Parse(ReadFile()).size(), c.survivors.size() + 1);
  }
}

// Once an adapter is unplugged, or a link's board has gone, its key can no longer be worked out
// from the name the user types; the name it was last opened by still finds it.
TEST_F(PortMemoryTest, AnAdapterIsForgottenByItsKeyOrTheNameItWasLastOpenedBy) {
  PortMemory memory(dir_.string());
  memory.Keep("by-id:a", {1250000, 2, 5}, "/dev/ttyUSB0");
  memory.Keep("/dev/pts/3", {115200, 0, 3}, "/tmp/board");
  memory.Keep("usb:0403:6015:X", {625000, 1, 1}, "/dev/ttyUSB1");
  memory.Keep("usb:0403:6015:X", {}, "/dev/robot");  // the latest name replaces the one before
  memory.Keep("bad", {115200, 0, 0}, "tab\tname");   // such a name is not kept
  EXPECT_EQ(PortMemory::Parse(ReadFile()).back().name, "");
  ExpectWholeFile();

  const std::string before = ReadFile();
  EXPECT_EQ(memory.Forget({"/dev/ttyUSB9"}, "/dev/ttyUSB9"), PortMemory::Forgot::Nothing);
  EXPECT_EQ(memory.Forget({"/dev/ttyUSB1"}, "/dev/ttyUSB1"), PortMemory::Forgot::Nothing);
  EXPECT_EQ(ReadFile(), before) << "nothing matched: the file is left alone";

  EXPECT_EQ(memory.Forget({"/dev/ttyUSB0"}, "/dev/ttyUSB0"), PortMemory::Forgot::Something);
  EXPECT_EQ(memory.Forget({"/tmp/board"}, "/tmp/board"), PortMemory::Forgot::Something);
  EXPECT_EQ(memory.Forget({"usb:0403:6015:X"}, "/dev/elsewhere"), PortMemory::Forgot::Something);
  EXPECT_EQ(PortMemory::Parse(ReadFile()).size(), 1u);
  EXPECT_EQ(memory.Recall("bad"), (PortHint{115200, 0, 0}));
}

// The largest file that is read holds some 80,000 short keys in the older format: each is kept
// once, in the order it first came, with what its last line says. (How long this takes is
// bench/'s business.)
TEST_F(PortMemoryTest, TheLargestFileReadIsReadWholeAndStaysReadableWhenWritten) {
  // repeat: every tenth line repeats the key of the line before it, with another ID.
  const auto largest = [](bool repeat, std::size_t& lines) {
    std::string text = std::string(kPortMemoryHeaderWithoutNames) + "\n";
    for (lines = 0;; ++lines) {
      const std::size_t key = repeat && lines % 10 == 9 ? lines - 1 : lines;
      const std::string line =
          "k" + std::to_string(key) + "\t115200\t0\t" + std::to_string(lines % 32) + "\n";
      if (text.size() + line.size() >= (1 << 20)) break;
      text += line;
    }
    return text;
  };
  std::size_t lines = 0;
  const PortMemory::Entries entries = PortMemory::Parse(largest(true, lines));
  ASSERT_EQ(entries.size(), lines - lines / 10);
  EXPECT_EQ(entries[8].key, "k8");
  EXPECT_EQ(entries[8].hint.id, 9) << "the later line wins";
  EXPECT_EQ(entries[9].key, "k10");

  // Written in the present format, with its longer lines, the file keeps within the size that is
  // read: the adapters used longest ago give way, and the next run still reads it.
  WriteFile(largest(false, lines));
  PortMemory memory(dir_.string());
  EXPECT_EQ(memory.Recall("k18"), (PortHint{115200, 0, 18}));
  memory.Keep("k5", {625000, -1, -1});
  memory.Keep("new", {625000, 1, 4}, "/dev/new");
  ExpectWholeFile();
  EXPECT_LE(fs::file_size(File()), 1u << 20);
  const PortMemory::Entries kept = PortMemory::Parse(ReadFile());
  ASSERT_GT(kept.size(), lines * 9 / 10);
  EXPECT_EQ(kept.back().key, "new");
  EXPECT_EQ(kept[kept.size() - 2].key, "k5") << "used last but one";
  const std::string last = "k" + std::to_string(lines - 1);
  EXPECT_EQ(kept[kept.size() - 3].key, last);
  EXPECT_EQ(memory.Recall("new"), (PortHint{625000, 1, 4}));
  EXPECT_EQ(memory.Recall(last).id, static_cast<int>((lines - 1) % 32));
  EXPECT_EQ(memory.Recall("k0"), PortHint{}) << "used longest ago";
}

TEST_F(PortMemoryTest, NothingItCannotWriteOrReadReachesTheCaller) {
  // The state folder's place is taken by a file: nothing can be kept, and nothing throws.
  fs::create_directories(dir_.parent_path());
  std::ofstream(dir_.string()) << "not a folder";
  PortMemory memory(dir_.string());
  memory.Keep("k", {115200, 0, 0});
  EXPECT_EQ(memory.Recall("k"), PortHint{});
  EXPECT_TRUE(memory.ForgetAll()) << "nothing could be kept, so nothing is left to clear";
  fs::remove(dir_);

  PortMemory off("");
  EXPECT_FALSE(off.Enabled());
  off.Keep("k", {115200, 0, 0});
  EXPECT_EQ(off.Recall("k"), PortHint{});
  EXPECT_TRUE(off.ForgetAll()) << "nothing kept, nothing to clear";
  EXPECT_EQ(off.Forget({"k"}, "/dev/k"), PortMemory::Forgot::Nothing);
}

TEST_F(PortMemoryTest, WritersAtOnceLeaveAWholeFile) {
  // Two writers, as two palvekctl processes would be, and a reader that must never find half a
  // file. Each writer's last hint may be lost to the other's write: it is only a hint.
  constexpr int kRounds = 200;
  auto writer = [this](const std::string& key) {
    PortMemory memory(dir_.string());
    for (int i = 0; i < kRounds; ++i) memory.Keep(key, {115200, i % 3, i % 32});
  };
  PortMemory(dir_.string()).Keep("unrelated", {1250000, 2, 9});
  std::atomic<bool> done{false};
  std::atomic<int> broken{0};
  std::thread reader([&] {
    while (!done) {
      std::ifstream in(File(), std::ios::binary);
      std::string first;
      if (in && std::getline(in, first) && first != kPortMemoryHeader) ++broken;
    }
  });
  std::thread a(writer, "a");
  std::thread b(writer, "b");
  a.join();
  b.join();
  done = true;
  reader.join();
  EXPECT_EQ(broken, 0);
  ExpectWholeFile();
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

// A writer killed between its write and its rename leaves its temporary file; the next write
// clears it, and only what is surely such a leftover: named as the writers name theirs, a plain
// file, a minute old and locked by no writer at work.
TEST_F(PortMemoryTest, ALeftoverOfAKilledWriteIsClearedOnTheNextWrite) {
  fs::create_directories(dir_);
  const auto make = [this](const std::string& name, bool old) {
    const fs::path file = dir_ / name;
    std::ofstream(file) << "half a file";
    if (old) fs::last_write_time(file, fs::last_write_time(file) - std::chrono::minutes(2));
    return file;
  };
  const fs::path leftover = make("ports.a1B2c3", true);
  make("ports.Fresh0", false);                         // a writer at work, just begun
  const fs::path locked = make("ports.Locked", true);  // a writer at work, stopped for long
  make("ports.bak-01", true);                          // the user's own: not ours to judge
  make("ports.seven77", true);
  make("mine.a1B2c3", true);
  fs::create_directory(dir_ / "ports.Folder");
  fs::last_write_time(dir_ / "ports.Folder", fs::last_write_time(leftover));
  const int lock = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

  PortMemory(dir_.string()).Keep("k", {115200, 0, 1});
  ::close(lock);
  EXPECT_FALSE(fs::exists(leftover));
  for (const char* kept : {"ports.Fresh0", "ports.Locked", "ports.bak-01", "ports.seven77",
                           "mine.a1B2c3", "ports.Folder", "ports"})
    EXPECT_TRUE(fs::exists(dir_ / kept)) << kept;
  EXPECT_EQ(PortMemory(dir_.string()).Recall("k"), (PortHint{115200, 0, 1}));
}

TEST(StateDirectory, FromTheEnvironment) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    std::optional<std::string> directory;
  };
  const Case cases[] = {
      {{{"PALVEK_STATE_DIR", "/tmp/s"}, {"XDG_STATE_HOME", "/x"}}, "/tmp/s"},
      {{{"PALVEK_STATE_DIR", ""}, {"HOME", "/home/u"}}, std::nullopt},  // remembering off
      {{{"XDG_STATE_HOME", "/x"}, {"HOME", "/home/u"}}, "/x/palvek"},
      {{{"XDG_STATE_HOME", "rel"}, {"HOME", "/home/u"}}, "/home/u/.local/state/palvek"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/state/palvek"},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto lookup = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(StateDirectory(lookup), c.directory);
  }
}

}  // namespace
}  // namespace palvek
