/*
 * Builds a separate content tree for each test: SetUp copies the fixtures, zips one bundle folder
 * and starts the content system on the copy, so a test can overwrite files without touching the
 * fixtures. A changed catalog is read once Reinitialize has reset the engine and started again.
 */
#include "tests/engine/content/content_support.h"

#include <fstream>

#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "tests/engine/content/zip_writer.h"

namespace porrel::testing {

std::vector<std::string>& Counter::Notes() {
  static std::vector<std::string> notes;
  return notes;
}

ENGINE_REGISTER_DATA_ASSET(Counter, "Tests.Counter");
ENGINE_REGISTER_COMPONENT(Holder, "Tests.Holder");

void ContentTest::SetUp() {
  EngineTest::SetUp();
  root_ = dataDir() / "content";
  std::filesystem::copy(SourceDir() / "tests/fixtures/content", root_,
                        std::filesystem::copy_options::recursive);
  ZipFolder(root_ / "zipped/ui", root_ / "ui.zip");
  engine::Application::SetContentPath(root_);
  // The list is static and outlives a fixture, so an earlier test's notes must go before this one
  // counts its own.
  Counter::Notes().clear();
  ASSERT_TRUE(engine::Content::Initialize(root_));
}

void ContentTest::Write(const std::string& relative, const std::string& text) const {
  const auto file = root_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

void ContentTest::Reinitialize() const {
  engine::Engine::Reset();
  Counter::Notes().clear();
  ASSERT_TRUE(engine::Content::Initialize(root_));
}

}  // namespace porrel::testing
