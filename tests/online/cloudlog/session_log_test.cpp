/*
 * Checks that console lines are copied into a bounded buffer until they are taken, and that the
 * action moves them into a list that is bounded too. The fixture starts the log and then takes
 * once, so that nothing written during set-up reaches a test's expectations, and it stops the log
 * before the engine is torn down. The tests write through engine::Log and read with Take, which
 * also empties the buffer.
 */
#include "online/cloudlog/session_log.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "tests/support/engine_fixture.h"

namespace {
using Porrel::SessionLog;
using Porrel::TakeSessionLog;

class SessionLogTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SessionLog::Start();
    SessionLog::Take();
  }
  void TearDown() override {
    SessionLog::Stop();
    EngineTest::TearDown();
  }
};

TEST_F(SessionLogTest, KeepsTheLinesAsTheConsoleWritesThemUntilTheyAreTaken) {
  engine::GameObject* object = engine::GameObject::Create("Box");
  engine::Log::Info("one", object);
  std::thread([] { engine::Log::Warning("two, from another thread"); }).join();
  engine::Log::Error("three");
  EXPECT_EQ(SessionLog::Take(),
            (std::vector<std::string>{"[info] one (Box)", "[warning] two, from another thread",
                                      "[error] three"}));
  EXPECT_TRUE(SessionLog::Take().empty());

  SessionLog::Stop();
  engine::Log::Info("after the stop");
  EXPECT_TRUE(SessionLog::Take().empty());
}

TEST_F(SessionLogTest, HoldsABoundedNumberOfBoundedLines) {
  // With this long line there are kMaxLines + 3 lines in all, so the three oldest go: the long
  // one, 0 and 1. That leaves 2 as the first line kept, after the notice that counts the losses.
  engine::Log::Info(std::string(SessionLog::kMaxLineBytes + 100, 'x'));
  for (size_t i = 0; i < SessionLog::kMaxLines + 2; ++i) engine::Log::Info(std::to_string(i));
  const std::vector<std::string> taken = SessionLog::Take();
  ASSERT_EQ(taken.size(), SessionLog::kMaxLines + 1);
  EXPECT_EQ(taken.front(), "[warning] 3 earlier lines of this session were not kept");
  EXPECT_EQ(taken[1], "[info] 2");
  EXPECT_EQ(taken.back(), "[info] " + std::to_string(SessionLog::kMaxLines + 1));

  engine::Log::Info(std::string(SessionLog::kMaxLineBytes + 100, 'y'));
  const std::string cut = SessionLog::Take().at(0);
  // The mark " [cut]" adds six bytes on top of the limit, while the "[info] " prefix counts within
  // it.
  EXPECT_EQ(cut.size(), SessionLog::kMaxLineBytes + 6);
  EXPECT_TRUE(cut.ends_with("yyy [cut]"));
}

TEST_F(SessionLogTest, TheActionAppendsToTheListThatWaits) {
  TakeSessionLog action;
  action.Reset();
  action.lines = engine::FsmArray::Of(engine::VariableType::String, {std::string("waiting")});
  engine::Log::Warning("new");
  action.OnEnter();
  EXPECT_TRUE(action.Finished());
  EXPECT_EQ(action.lines.Length(), 2u);
  EXPECT_EQ(action.lines.Get<std::string>(0), "waiting");
  EXPECT_EQ(action.lines.Get<std::string>(1), "[warning] new");

  // A list that never leaves keeps its newest lines.
  for (size_t i = 0; i < SessionLog::kMaxLines; ++i) engine::Log::Info("more");
  // Two lines are in the list already, so kMaxLines more push out "waiting" and "[warning] new".
  action.OnEnter();
  EXPECT_EQ(action.lines.Length(), SessionLog::kMaxLines);
  EXPECT_EQ(action.lines.Get<std::string>(SessionLog::kMaxLines - 1), "[info] more");
  EXPECT_EQ(action.lines.Get<std::string>(0), "[info] more");
}

}  // namespace
