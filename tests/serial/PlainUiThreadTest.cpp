#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "serial/PlainUiThread.h"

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

TEST(PlainUiThread, SendOnTheUiThreadRunsAtOnce) {
  PlainUiThread ui;
  int runs = 0;
  ui.Send([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

TEST(PlainUiThread, ATaskThatThrowsStillReleasesItsSender) {
  PlainUiThread ui;
  std::thread sender([&] { ui.Send([] { throw std::runtime_error("handler failed"); }); });
  bool thrown = false;
  while (!thrown) {
    try {
      ui.WaitAndProcess(std::chrono::milliseconds(50));
    } catch (const std::runtime_error&) {
      thrown = true;
    }
  }
  sender.join();  // would hang if the sender were left waiting
}

}  // namespace
}  // namespace palvek
