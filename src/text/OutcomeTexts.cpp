#include "text/OutcomeTexts.h"

#include <array>
#include <cstddef>

namespace palvek {

namespace {

// Indexed by OutcomeText.
constexpr std::array<Wording, 12> kTexts = {{
    {"読取", "Read"},
    {"読取成功", "Read succeeded"},
    {"読取失敗", "Read failed"},
    {"読取中止", "Read stopped"},
    {"書込", "Write"},
    {"書込成功", "Write succeeded"},
    {"書込失敗", "Write failed"},
    {"書込中止", "Write cancelled"},
    {"書込不要", "No write needed"},
    {"サーボには何も書き込んでいません", "Nothing was written to the servo"},
    {"ROMデータを受信できませんでした", "The servo's ROM data did not arrive"},
    {"受信バッファのクリアを確認できませんでした",
     "The receive buffer could not be confirmed clear"},
}};
static_assert(kTexts.size() == static_cast<std::size_t>(OutcomeText::FillNotStored) + 1);

}  // namespace

std::string Text(OutcomeText text, Language language) {
  return kTexts[static_cast<std::size_t>(text)].In(language);
}

std::string AlreadySetText(const std::string& state, Language language) {
  return language == Language::Japanese
             ? "サーボはすでに " + state + " です。何も書き込んでいません"
             : "The servo already has " + state + ". Nothing was written";
}

}  // namespace palvek
