/*
 * Writes JSON text piece by piece into a string, with no tree in between. JsonObject appends each
 * member to body_ in call order through Key, and Text adds the braces; strings pass through
 * JsonString, which relies on Utf8Length to let through only valid UTF-8. Raw values are taken as
 * they come, and a key added twice appears twice.
 */
#include "cli/Json.h"

#include <cstdint>

namespace palvek::cli {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  // char may be signed, and a byte such as 0xE3 would then be negative and spoil the comparisons
  // and shifts.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this also keeps the loop below from
  // reading past the end.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E3 81 82 goes from 0x3 to 0xC1 to 0x3042.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // kMinimum is indexed by the sequence length. C0 80 has length 2 but decodes to 0, below 0x80,
  // so it is refused as overlong.
  if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // The loop has no step of its own, because a multi-byte character advances i by its full length
  // and skips the ++i at the bottom.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0x0F];
        } else if (c >= 0x80) {
          const std::size_t n = Utf8Length(text, i);
          // Only the one bad byte is replaced, and reading resumes at the next, so a valid
          // character right after it is kept.
          if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
          }
          out.append(text.substr(i, n));
          i += n;
          continue;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

// Writes the separator and the key, so each Add must follow it with exactly one value. An empty
// body_ marks the first member, which gets no comma.
void JsonObject::Key(std::string_view key) {
  if (!body_.empty()) body_ += ", ";
  body_ += JsonString(key);
  body_ += ": ";
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view value) {
  Key(key);
  body_ += JsonString(value);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, long long value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

// The const char* overload in the header keeps string literals away from here: a pointer converts
// to bool more readily than to string_view.
JsonObject& JsonObject::Add(std::string_view key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view rawJson) {
  Key(key);
  body_ += rawJson;
  return *this;
}

std::string JsonArray(const std::vector<std::string>& rawValues) {
  std::string out = "[";
  for (std::size_t i = 0; i < rawValues.size(); ++i) {
    if (i > 0) out += ", ";
    out += rawValues[i];
  }
  return out + "]";
}

}  // namespace palvek::cli
