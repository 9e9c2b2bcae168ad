// What every table of texts shares: a row is a text's key and its wording in both languages, and
// the rows stand in the order of their keys, so that a text is found by its number.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "text/Fill.h"
#include "text/Language.h"

namespace palvek {

template <typename Key>
struct TextRow {
  Key text;
  Wording wording;
};

// Whether each row stands at its key's place and the last key has its row.
template <typename Key, std::size_t N>
constexpr bool InKeyOrder(const std::array<TextRow<Key>, N>& rows, Key last) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(rows[i].text) != i) return false;
  return static_cast<std::size_t>(last) + 1 == N;
}

// The row's text in language, with values in its gaps.
template <typename Key, std::size_t N>
std::string RowText(const std::array<TextRow<Key>, N>& rows, Key text, Language language,
                    std::initializer_list<std::string_view> values) {
  return Fill(rows[static_cast<std::size_t>(text)].wording, language, values);
}

}  // namespace palvek
