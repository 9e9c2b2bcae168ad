// The application object as the program makes it; the start-up benchmark makes it here too, so
// that it times the program's own start.
#pragma once

#include <QApplication>
#include <memory>

namespace palvek {

// Sets the scaling policy, which must come before the application exists, then makes the
// application "Palvek". argc and argv must outlive it.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

}  // namespace palvek
