#include <gtest/gtest.h>

#include "cli/Json.h"

namespace palvek::cli {
namespace {

TEST(JsonTest, StringsAreEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
      {"読取失敗", "\"読取失敗\""},                   // valid UTF-8 passes as is
      {"bad\xff\xc3", "\"bad\\ufffd\\ufffd\""},       // invalid bytes cannot break the output
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // an encoded surrogate is no UTF-8
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // nor is an overlong form
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << json;
}

TEST(JsonTest, ObjectsAndArrays) {
  JsonObject o;
  o.Add("ok", true).Add("id", 5).Add("speed", "625k").AddRaw("list", JsonArray({"1", "2"}));
  EXPECT_EQ(o.Text(), R"({"ok": true, "id": 5, "speed": "625k", "list": [1, 2]})");
  EXPECT_EQ(JsonObject().Text(), "{}");
  EXPECT_EQ(JsonArray({}), "[]");
}

}  // namespace
}  // namespace palvek::cli
