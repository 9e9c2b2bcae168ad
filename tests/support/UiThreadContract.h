// What every UiThread must do, as a type-parameterised test suite: each implementation's test
// binary instantiates it with a maker, a type whose static Make() returns a fresh instance
// constructed on the calling (UI) thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "serial/UiThread.h"

namespace palvek::test {

template <typename Maker>
class UiThreadContract : public ::testing::Test {
 protected:
  UiThreadContract() : ui(Maker::Make()) {}

  // Pumps until done holds, collecting what ProcessMessages throws; false after a time that only
  // a hang exceeds.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void Pump() {
    try {
      ui->ProcessMessages();
    } catch (const std::exception& e) {
      thrown.push_back(e.what());
    }
  }

  std::unique_ptr<UiThread> ui;
  std::vector<std::string> thrown;  // by ProcessMessages, in order
};

TYPED_TEST_SUITE_P(UiThreadContract);

TYPED_TEST_P(UiThreadContract, SendFromAWorkerRunsOnTheUiThreadAndWaitsForIt) {
  const std::thread::id uiThread = std::this_thread::get_id();
  std::thread::id ranOn;
  std::atomic<bool> ran{false};
  std::atomic<bool> returnedAfterRun{false};
  std::thread worker([&] {
    this->ui->Send([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
    returnedAfterRun = ran.load();
  });
  ASSERT_TRUE(this->PumpUntil([&] { return ran.load(); }));
  worker.join();
  EXPECT_EQ(ranOn, uiThread);
  EXPECT_TRUE(returnedAfterRun);
  EXPECT_TRUE(this->thrown.empty());
}

TYPED_TEST_P(UiThreadContract, AWorkersFailingTaskComesOutOfProcessMessagesNotSend) {
  std::atomic<bool> sendReturned{false};
  std::atomic<bool> sendThrew{false};
  std::thread worker([&] {
    try {
      this->ui->Send([] { throw std::runtime_error("handler failed"); });
    } catch (...) {
      sendThrew = true;
    }
    sendReturned = true;
  });
  ASSERT_TRUE(this->PumpUntil([&] { return sendReturned.load(); }));
  worker.join();
  this->Pump();  // thrown once only
  EXPECT_FALSE(sendThrew);
  EXPECT_EQ(this->thrown, std::vector<std::string>{"handler failed"});
}

TYPED_TEST_P(UiThreadContract, SendOnTheUiThreadRunsAtOnceAndKeepsFailuresForProcessMessages) {
  int runs = 0;
  this->ui->Send([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_NO_THROW(this->ui->Send([] { throw std::runtime_error("first"); }));
  EXPECT_NO_THROW(this->ui->Send([] { throw std::runtime_error("second"); }));
  for (int i = 0; i < 3; ++i) this->Pump();
  EXPECT_EQ(this->thrown, (std::vector<std::string>{"first", "second"}));  // one per call
}

REGISTER_TYPED_TEST_SUITE_P(UiThreadContract, SendFromAWorkerRunsOnTheUiThreadAndWaitsForIt,
                            AWorkersFailingTaskComesOutOfProcessMessagesNotSend,
                            SendOnTheUiThreadRunsAtOnceAndKeepsFailuresForProcessMessages);

}  // namespace palvek::test
