#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace porrel::testing {

// Every test starts from a clean engine, with its own folder for persistent data.
class EngineTest : public ::testing::Test {
 public:
  // What RunUntil waits on between two frames: true when it waited for something that came.
  using PeerWait = bool (*)(std::chrono::milliseconds slice);
  // The peers' support (test_servers) adds the network; by default, work posted to the main
  // thread.
  static void SetPeerWait(PeerWait wait);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs n frames of dt seconds each.
  static void Frames(int n, float dt = 1.0f / 60);
  // Runs frames of the manual clock until the condition holds, at most `frames` of them: for
  // work of this process alone (loads, fades, tasks); false when it still does not hold.
  static bool FramesUntil(const std::function<bool()>& condition, int frames = 600);
  // For the answer of a real peer (a server, another thread): runs a frame, and until the next
  // waits for the peer (traffic on the network, work posted to the main thread; a short slice
  // at most, so frame work goes on), until the condition holds; false when it still does not
  // after `seconds` of real time.
  static bool RunUntil(const std::function<bool()>& condition, double seconds = 15);

  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
  std::filesystem::path dataDir_;
};

// A lower file-size limit for this process, and for the programs it starts meanwhile, for as
// long as it lives: a write past it fails as on a disk that is full (the engine ignores the
// signal that would end the process). 0 keeps the limit as it is.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  uint64_t kept_ = 0;
  bool lowered_ = false;
};

// The source tree, for tests that read its files.
std::filesystem::path SourceDir();

}  // namespace porrel::testing
