// A small JSON writer for palvekctl's --json output: one object (or array of objects) built in
// order, strings escaped so that any port name or error text yields valid JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace palvek::cli {

// text as a JSON string literal, quotes included. Control characters and invalid UTF-8 are
// escaped or replaced (U+FFFD), so the result is always valid JSON in valid UTF-8.
std::string JsonString(std::string_view text);

class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view value);
  JsonObject& Add(std::string_view key, const char* value) {
    return Add(key, std::string_view(value));
  }
  JsonObject& Add(std::string_view key, long long value);
  JsonObject& Add(std::string_view key, int value) {
    return Add(key, static_cast<long long>(value));
  }
  JsonObject& Add(std::string_view key, bool value);
  // rawJson must already be valid JSON (a nested object or array).
  JsonObject& AddRaw(std::string_view key, std::string_view rawJson);

  std::string Text() const { return "{" + body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_;
};

// "[a, b]" from already-serialised values.
std::string JsonArray(const std::vector<std::string>& rawValues);

}  // namespace palvek::cli
