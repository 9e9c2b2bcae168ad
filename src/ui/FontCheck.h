// Whether the faces the windows resolve to can draw the program's Japanese texts: the main
// window's own texts in its face, the monitor's step labels and outcomes in the monitor's. For
// `palvek --check-fonts`, which a package check runs once the program is installed; a machine
// without a Japanese face shows those texts as rows of boxes.
#pragma once

#include <cstdio>

namespace palvek {

// Prints each face and the characters it lacks to out; 0 when none lacks any, 1 otherwise.
// Needs the application object.
int CheckFonts(std::FILE* out);

}  // namespace palvek
