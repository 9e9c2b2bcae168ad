#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "serial/PlainUiThread.h"
#include "tests/support/UiThreadContract.h"

namespace palvek::test {
namespace {

struct MakePlain {
  static std::unique_ptr<UiThread> Make() { return std::make_unique<PlainUiThread>(); }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Plain, UiThreadContract, MakePlain);

}  // namespace
}  // namespace palvek::test

namespace palvek {
namespace {

TEST(PlainUiThread, SendFromAnotherThreadRunsOnlyInsideProcessMessages) {
  PlainUiThread ui;
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  std::thread sender([&] {
    ui.Send([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
    EXPECT_TRUE(ran.load());  // Send returned only after the task ran
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ran.load());
  while (!ran) ui.WaitAndProcess(std::chrono::milliseconds(50));
  sender.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Spins until `done` holds; false after a time that only a hang exceeds.
template <typename Done>
bool SpinUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(PlainUiThread, SendCallsTheInstalledWakerAndAnExchangeGivesThePreviousBack) {
  PlainUiThread ui;
  std::atomic<int> first{0};
  std::atomic<int> second{0};
  EXPECT_FALSE(ui.ExchangeWaker([&] { ++first; }));
  std::thread sender([&] { ui.Send([] {}); });
  ASSERT_TRUE(SpinUntil([&] { return first == 1; }));

  // The task is still waiting: a waker installed now is called at once.
  std::function<void()> previous = ui.ExchangeWaker([&] { ++second; });
  EXPECT_EQ(second, 1);
  ASSERT_TRUE(previous);
  previous();
  EXPECT_EQ(first, 2);

  ui.ProcessMessages();
  sender.join();
  EXPECT_TRUE(ui.ExchangeWaker({}));
  // Uninstalled: later sends call it no more.
  std::atomic<bool> ran{false};
  std::thread unwoken([&] { ui.Send([&] { ran = true; }); });
  while (!ran) ui.WaitAndProcess(std::chrono::milliseconds(50));
  unwoken.join();
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace palvek
