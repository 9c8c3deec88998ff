#include "tests/support/engine_fixture.h"

#include <cstdlib>
#include <random>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/settings.h"

namespace porrel::testing {

void EngineTest::SetUp() {
  std::random_device rd;
  dataDir_ = std::filesystem::temp_directory_path() /
             ("porrel-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dataDir_);
  engine::Application::SetPersistentDataPath(dataDir_);
  engine::Settings::Open(dataDir_ / "settings.json");
  engine::Engine::Reset();
}

void EngineTest::TearDown() {
  engine::Engine::Reset();
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

void EngineTest::Frames(int n, float dt) {
  for (int i = 0; i < n; ++i) engine::Engine::Tick(dt);
}

std::filesystem::path SourceDir() {
  if (const char* dir = std::getenv("PORREL_SOURCE_DIR"); dir && *dir) return dir;
  return std::filesystem::current_path();
}

}  // namespace porrel::testing
