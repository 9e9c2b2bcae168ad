// Where the program keeps what it learned between runs: PALVEK_STATE_DIR when set (set empty, it
// keeps nothing), else the system's per-user state folder. One default per system, chosen by the
// build.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace palvek {

// Looks up an environment variable; nullptr when unset.
using EnvLookup = std::function<const char*(const char* name)>;

// nullopt: nothing is to be kept (PALVEK_STATE_DIR empty, or no home to keep it in).
std::optional<std::string> StateDirectory(const EnvLookup& env);

// The system's own folder for this program's state: $XDG_STATE_HOME/palvek, else
// ~/.local/state/palvek; %LOCALAPPDATA%\Palvek on Windows. nullopt when the variables it rests
// on are unset or empty.
std::optional<std::string> DefaultStateDirectory(const EnvLookup& env);

}  // namespace palvek
