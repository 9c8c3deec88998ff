#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace porrel::testing {

// Every test starts from a clean engine, with its own folder for persistent data.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs n frames of dt seconds each.
  static void Frames(int n, float dt = 1.0f / 60);

  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
  std::filesystem::path dataDir_;
};

// The source tree, for tests that read its files.
std::filesystem::path SourceDir();

}  // namespace porrel::testing
