#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"
#include "localization/localizable.h"
#include "online/client/game_client.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {

// The texts of one of the sample localization files.
class FileLocalizer : public Tovrin::Localizables::ILocalizer {
 public:
  explicit FileLocalizer(const std::string& file);
  std::optional<std::string_view> Language() const override { return language_; }
  bool CanLocalize(std::string_view key) const override {
    return texts_.contains(std::string(key));
  }
  std::optional<std::string> Localize(
      std::string_view key,
      const std::vector<Tovrin::Localizables::Parameter>& parameters) const override;
  int32_t Priority() const override { return 0; }
  const std::map<std::string, std::string>& texts() const { return texts_; }

 private:
  std::string language_;
  std::map<std::string, std::string> texts_;
};

// What the graph action "Tests.Hear" wrote down (its field `what`) since the test began: the
// events of a screen, in the order they reached the graph.
extern std::vector<std::string> heard;

// The text of a screen's child ("<none>" for a missing child).
std::string TextOf(const engine::GameObject* child);
// Taps the object where it shows; true when the tap reached it.
bool TapObject(const engine::GameObject* object);

// Looks at every frame as it is drawn (in its render phase) while it lives, and notes each one
// that shows the home or the goal screen not yet filled in (their template's state: both
// banners, empty labels), or the dialog at full size before its opening zoom has begun.
class FrameWatch {
 public:
  FrameWatch();
  ~FrameWatch();
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

  // One line per fault: the frame, the screen and what was wrong.
  const std::vector<std::string>& faults() const { return faults_; }
  // The frames in which the screen of that name was drawn.
  int framesShowing(const std::string& screen) const;

 private:
  void Look();
  uint64_t hook_ = 0;
  std::vector<std::string> faults_;
  std::map<std::string, int> shown_;
};

// The sample content with its English texts, and a sound manager whose posts are recorded.
class ScreensTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A clean engine again, with the same content, texts and sound manager, for a table of cases.
  void Restart();

  // A game client on a table with one level for each goal, standing at `level`.
  Tovrin::Common::GameClient* MakeClient(const std::vector<int>& goals, int level);
  // Opens X and runs frames until it is shown (its first frame done).
  template <class X>
  X* OpenScreen(typename X::OptionType option = {}) {
    X::Open(std::move(option));
    for (int i = 0; i < 10 && !(X::Current() && X::Current()->Started()); ++i) Frames(1);
    EXPECT_NE(X::Current(), nullptr);
    return X::Current();
  }
  // A graph of that text running on a new object from the next frame on.
  engine::Fsm* RunGraph(const std::string& text);

  engine::LogCapture log;
  std::vector<std::string> sounds;
  FileLocalizer english{"en.json"};

 private:
  std::unique_ptr<engine::TextAsset> table_;
  std::vector<std::unique_ptr<engine::FlowGraphAsset>> graphs_;
};

}  // namespace porrel::testing
