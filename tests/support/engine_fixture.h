#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace porrel::testing {

// Every test starts from a clean engine, with its own folder for persistent data.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs n frames of dt seconds each.
  static void Frames(int n, float dt = 1.0f / 60);
  // Runs frames, with a little real time between them, until the condition holds (for work of
  // other threads and processes); false when it still does not after `seconds`.
  static bool RunUntil(const std::function<bool()>& condition, double seconds = 15);

  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
  std::filesystem::path dataDir_;
};

// The source tree, for tests that read its files.
std::filesystem::path SourceDir();

}  // namespace porrel::testing
