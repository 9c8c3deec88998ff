#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/game_object.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/game_server.h"

namespace porrel::testing {

// One fake game server per test suite, reset before each test, and an object whose component
// hosts the request tasks.
class OnlineTest : public EngineTest {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<FakeGameServer>(); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    EngineTest::SetUp();
    server_->Control({{"reset", true}});
  }

  static FakeGameServer& server() { return *server_; }

  // A few more frames, for callbacks that must not come.
  static void Settle() {
    for (int i = 0; i < 20; ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  static inline std::unique_ptr<FakeGameServer> server_;
};

}  // namespace porrel::testing
