#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/assets/assets.h"
#include "engine/content/content.h"
#include "engine/core/file_io.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "game/controller/game_controller.h"
#include "online/client/game_client.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {

// The sample game scene, whose game controller starts the stored level in the first frame,
// and a game client that reads a level table (the fixture's unless told). As in the program,
// the client is made first and keeps itself across the scene's load. The table asset is the
// caller's and must outlive the client.
struct GameScene {
  std::filesystem::path levels = SourceDir() / "tests/fixtures/game/levels.json";
  std::unique_ptr<engine::TextAsset> table;
  Tovrin::Common::GameClient* client = nullptr;

  void Open() {
    ASSERT_TRUE(engine::Content::Initialize(SourceDir() / "content"));
    table = std::make_unique<engine::TextAsset>(*engine::ReadFileBytes(levels));
    engine::GameObject* clientObject = engine::GameObject::Create("GameClient");
    clientObject->SetActive(false);  // the table is set before the client wakes
    client = clientObject->AddComponent<Tovrin::Common::GameClient>();
    client->jsonFile = table.get();
    clientObject->SetActive(true);
    ASSERT_TRUE(engine::SceneManager::LoadScene("Game Scene"));
    ASSERT_NE(Porrel::GameController::Current.get(), nullptr);
  }
};

}  // namespace porrel::testing
