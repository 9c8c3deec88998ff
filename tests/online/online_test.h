#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "online/model/response_message.h"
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

  // What a request's two callbacks received.
  struct Outcome {
    int replies = 0, errors = 0;
    std::string error;
    std::shared_ptr<com::tvk::common::model::response::ResponseMessage> reply;
    int calls() const { return replies + errors; }
  };
  static auto OnReply(Outcome& o) {
    return [&o](std::shared_ptr<com::tvk::common::model::response::ResponseMessage> reply) {
      ++o.replies;
      o.reply = std::move(reply);
    };
  }
  static auto OnError(Outcome& o) {
    return [&o](const std::string& e) {
      ++o.errors;
      o.error = e;
    };
  }
  // Until the first callback, then a few frames for any that must not come.
  static bool Finish(const Outcome& o) {
    bool done = RunUntil([&] { return o.calls() > 0; });
    Settle();
    return done;
  }

  // A few more frames, so that a callback already due runs. Whether a request went out at all
  // (which alone could bring a later callback) is the server's count: server().Requests().
  static void Settle() { Frames(3); }

 private:
  static inline std::unique_ptr<FakeGameServer> server_;
};

}  // namespace porrel::testing
