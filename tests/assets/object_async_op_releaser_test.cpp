/*
 * Checks that a component holding asset handles releases them when its game object is destroyed,
 * in the order they were added and once each. The fixture writes a catalog with two data assets
 * and starts Content on it, and each asset records its name in a shared list when it is disabled.
 * The tests load assets, pass the handles to a releaser, destroy its object, run a frame and
 * compare the list.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "assets/object_async_op_releaser.h"
#include "engine/content/content.h"
#include "engine/content/data_asset.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::Content;
using engine::GameObject;
using Tovrin::ObjectAsyncOpReleaser;

// One list for the whole process, so SetUp has to empty it for each test.
std::vector<std::string>& Unloaded() {
  static std::vector<std::string> names;
  return names;
}

class Probe : public engine::ScriptableObject {
 public:
  void OnDisable() override { Unloaded().push_back(name()); }
};
// The name must match the "type" in both the catalog and the asset files.
ENGINE_REGISTER_DATA_ASSET(Probe, "Tests.ReleaseProbe");

class ReleaserTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const auto root = dataDir() / "content";
    std::filesystem::create_directories(root / "base");
    std::ofstream(root / "catalog.json") << R"({
      "bundles": [{"name": "base", "provider": "local", "path": "base"}],
      "assets": [
        {"address": "First", "type": "Tests.ReleaseProbe", "bundle": "base", "path": "first.asset.json"},
        {"address": "Second", "type": "Tests.ReleaseProbe", "bundle": "base", "path": "second.asset.json"}
      ]})";
    // The files give no name; the tests expect "first" as in the file name, not "First" as in the
    // address.
    for (const char* name : {"first", "second"})
      std::ofstream(root / "base" / (std::string(name) + ".asset.json"))
          << R"({"type": "Tests.ReleaseProbe"})";
    // Comes after the files are written, and a failure here skips the test body.
    ASSERT_TRUE(Content::Initialize(root));
    Unloaded().clear();
  }
};

TEST_F(ReleaserTest, HandlesGoWithTheObjectInTheOrderAdded) {
  // Second goes before First, so a release in catalog order would give a different list.
  auto second = Content::LoadAssetAsync<Probe>("Second");
  auto first = Content::LoadAssetAsync<Probe>("First");
  second.WaitForCompletion();
  first.WaitForCompletion();
  GameObject* copy = GameObject::Create("Copy");
  auto* releaser = copy->AddComponent<ObjectAsyncOpReleaser>();
  releaser->AddHandle(second);
  releaser->AddHandle(first);
  Frames(1);
  EXPECT_TRUE(Unloaded().empty()) << "held while the object lives";

  engine::LogCapture log;
  engine::Destroy(copy);
  Frames(1);
  EXPECT_EQ(Unloaded(), (std::vector<std::string>{"second", "first"}));
  // The test's own handles turn invalid too, although only the releaser let go.
  EXPECT_FALSE(first.IsValid());
  EXPECT_FALSE(second.IsValid());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(ReleaserTest, AReleaserLetsGoOfItsOwnHandlesOnlyAndOnce) {
  auto first = Content::LoadAssetAsync<Probe>("First");
  first.WaitForCompletion();
  GameObject* empty = GameObject::Create("Empty");
  empty->AddComponent<ObjectAsyncOpReleaser>();
  GameObject* holder = GameObject::Create("Holder");
  holder->AddComponent<ObjectAsyncOpReleaser>()->AddHandle(first);
  engine::LogCapture log;
  engine::Destroy(empty);
  Frames(1);
  EXPECT_TRUE(Unloaded().empty()) << "a releaser without handles lets go of nothing";
  EXPECT_TRUE(first.IsValid());

  engine::Destroy(holder);
  Frames(1);
  EXPECT_EQ(Unloaded(), std::vector<std::string>{"first"});
  engine::Engine::Reset();
  // The reset must not unload the asset a second time.
  EXPECT_EQ(Unloaded(), std::vector<std::string>{"first"});
  EXPECT_TRUE(log.entries().empty()) << "no handle is released twice";
}

}  // namespace
