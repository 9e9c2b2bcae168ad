/*
 * Supplies the closing words of a read or write from a constant table, looked up by key and
 * language. Both functions end in RowText, AlreadySetText by way of Text with the servo's state as
 * its single value.
 */
#include "text/OutcomeTexts.h"

#include <array>

#include "text/Catalogue.h"

namespace palvek {

namespace {

constexpr std::array<TextRow<OutcomeText>, 13> kRows = {{
    {OutcomeText::ReadCaption, {"読取", "Read"}},
    {OutcomeText::ReadOk, {"読取成功", "Read succeeded"}},
    {OutcomeText::ReadFailed, {"読取失敗", "Read failed"}},
    {OutcomeText::ReadStopped, {"読取中止", "Read stopped"}},
    {OutcomeText::WriteCaption, {"書込", "Write"}},
    {OutcomeText::WriteOk, {"書込成功", "Write succeeded"}},
    {OutcomeText::WriteFailed, {"書込失敗", "Write failed"}},
    {OutcomeText::WriteCancelled, {"書込中止", "Write cancelled"}},
    {OutcomeText::WriteNotNeeded, {"書込不要", "No write needed"}},
    {OutcomeText::NothingWritten,
     {"サーボには何も書き込んでいません", "Nothing was written to the servo"}},
    {OutcomeText::NoRomImage,
     {"ROMデータを受信できませんでした", "The servo's ROM data did not arrive"}},
    {OutcomeText::FillNotStored,
     {"受信バッファのクリアを確認できませんでした",
      "The receive buffer could not be confirmed clear"}},
    {OutcomeText::AlreadySet,
     {"サーボはすでに {0} です。何も書き込んでいません",
      "The servo already has {0}. Nothing was written"}},
}};
// Rows are found by position, so one out of place would report the wrong outcome; the build fails
// instead. A key added at the end must be named here too.
static_assert(InKeyOrder(kRows, OutcomeText::AlreadySet));

}  // namespace

std::string Text(OutcomeText text, Language language,
                 std::initializer_list<std::string_view> values) {
  return RowText(kRows, text, language, values);
}

// The state goes into the gap unchanged: "ID 5 (625k)" gives "The servo already has ID 5 (625k).
// Nothing was written" in English.
std::string AlreadySetText(const std::string& state, Language language) {
  return Text(OutcomeText::AlreadySet, language, {state});
}

}  // namespace palvek
