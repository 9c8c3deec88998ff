#pragma once

#include <functional>
#include <memory>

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

  // A few more frames, so that a callback already due runs. Whether a request went out at all
  // (which alone could bring a later callback) is the server's count: server().Requests().
  static void Settle() { Frames(3); }

 private:
  static inline std::unique_ptr<FakeGameServer> server_;
};

}  // namespace porrel::testing
