// The languages the texts for people come in: the desktop program's are Japanese, palvekctl's
// follow the locale.
#pragma once

namespace palvek {

enum class Language { English, Japanese };

}  // namespace palvek
