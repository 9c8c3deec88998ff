// Starts, loads the sample content and the game scene, runs one frame without a window and
// exits 0; the cold-start benchmark runs it and takes the wall time. With --at-main it exits as
// soon as main runs: process start alone, the figure beside it.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/assets/assets.h"
#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "online/client/game_client.h"

namespace {
namespace fs = std::filesystem;

int Fail(const char* what) {
  std::fprintf(stderr, "first_frame: %s\n", what);
  return 1;
}

// The game client with the sample content's level table, as the splash scene makes it; it
// stays across the game scene's load.
bool StartGameClient() {
  engine::TextAsset* table =
      engine::Content::LoadAssetAsync<engine::TextAsset>("Level Table").WaitForCompletion();
  if (!table) return false;
  engine::GameObject* object = engine::GameObject::Create("GameClient");
  object->SetActive(false);
  object->AddComponent<Tovrin::Common::GameClient>()->jsonFile = table;
  object->SetActive(true);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--at-main") == 0) return 0;
  // Settings of its own, away from the player's.
  const fs::path data =
      fs::temp_directory_path() / ("porrel-first-frame-" + std::to_string(getpid()));
  fs::create_directories(data);
  engine::Application::SetPersistentDataPath(data);
  engine::Settings::Open(data / "settings.json");
  // The level's start logs its entry and analytics; a failure is said on its own.
  engine::Log::SetConsoleEnabled(false);
  const fs::path content = fs::path(PORREL_SOURCE_DIR) / "content";
  engine::Application::SetContentPath(content);
  int status = 0;
  if (!engine::Content::Initialize(content)) {
    status = Fail("the sample content did not load");
  } else if (!StartGameClient()) {
    status = Fail("the level table did not load");
  } else if (!engine::SceneManager::LoadScene("Game Scene")) {
    status = Fail("the game scene did not load");
  } else {
    engine::Engine::Tick(1.0f / 60);
  }
  engine::Engine::Reset();
  std::error_code ignored;
  fs::remove_all(data, ignored);
  return status;
}
