// What was last seen through each adapter, kept between runs: the board's line rate, the servo's
// bus speed and its ID. Only ever a hint for the order of tries: a wrong entry costs one miss.
//
// The file is small text: a header line naming the format, then one line per adapter: its key,
// the three hints and the name the port was last opened by (so that an adapter can be forgotten
// by that name once it is gone and its key can no longer be worked out). A file that is missing,
// unreadable, of another format or damaged counts as empty and is replaced on the next write; a
// damaged line is dropped alone; a file of the format before names were kept is read as it is.
// Writes keep every other adapter's entry, as far as the file stays within the size that is read
// (1 MiB; the adapters used longest ago give way), and go through a temporary file, so a reader
// (another process included) never sees half a file. Nothing here throws, and nothing here can make
// an operation fail.
//
// Threads: a PortMemory holds only its file's name; each call reads the file afresh. Objects in
// different threads or processes may use one file at once: the last whole write wins.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace palvek {

struct PortHint {
  int boardRate = 0;    // the line rate the board last answered at; 0: none
  int speedIndex = -1;  // the servo's bus speed; -1: none
  int id = -1;          // the servo's ID; -1: none

  bool operator==(const PortHint&) const = default;
};

inline constexpr char kPortMemoryHeader[] = "palvek port memory 2";
// The format before names were kept: read, never written.
inline constexpr char kPortMemoryHeaderWithoutNames[] = "palvek port memory 1";
inline constexpr char kPortMemoryFile[] = "ports";

class PortMemory {
 public:
  // directory: the folder of the file, made when first written; "" keeps nothing.
  explicit PortMemory(std::string directory);
  // The user's own, from StateDirectory.
  static PortMemory ForUser();

  bool Enabled() const { return !directory_.empty(); }
  std::string FilePath() const;

  // What is remembered for key; an empty hint when nothing is.
  PortHint Recall(const std::string& key) const;
  // Keeps the hint's known fields for key over what was remembered; its unknown ones (0, -1)
  // leave the old values. name: the port's name as opened (AdapterName), kept beside them
  // unless it is "". A key holding a tab or a line break is not kept, nor is such a name.
  void Keep(const std::string& key, const PortHint& hint, const std::string& name = {});

  enum class Forgot { Something, Nothing, Unwritable };
  // Forgets every adapter remembered under one of keys, or last opened by name ("" matches
  // none). Nothing: no entry matched, and the file is left alone.
  Forgot Forget(const std::vector<std::string>& keys, const std::string& name);
  // Forgets every adapter. false when the file could not be rewritten.
  bool ForgetAll();

  struct Entry {
    std::string key;
    PortHint hint;
    std::string name;  // the port's name as last opened; "" when not known

    bool operator==(const Entry&) const = default;
  };
  using Entries = std::vector<Entry>;
  // The file's text read as entries, and entries written as text: the format in one place.
  // Entries run from the adapter used longest ago to the one used last; those that would take
  // the text past maxSize are left out from the first on.
  static Entries Parse(const std::string& text);
  static std::string Format(const Entries& entries, std::size_t maxSize = SIZE_MAX);

 private:
  Entries Load() const;
  bool Store(const Entries& entries) const;

  std::string directory_;
};

}  // namespace palvek
