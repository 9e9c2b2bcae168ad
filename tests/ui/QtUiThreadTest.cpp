// The Qt UI-thread services keep the contract every UiThread keeps.
#include <memory>

#include "tests/support/UiThreadContract.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/QtUiThread.h"

namespace palvek::test {
namespace {

struct MakeQt {
  static std::unique_ptr<UiThread> Make() {
    App();
    return std::make_unique<QtUiThread>();
  }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, UiThreadContract, MakeQt);

}  // namespace
}  // namespace palvek::test
