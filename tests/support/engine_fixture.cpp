/*
 * Gives each test a reset engine and a temporary data folder, and moves the engine on by explicit
 * ticks. Frames underlies both waiting loops: FramesUntil is bounded by a number of frames,
 * RunUntil by real time, with a replaceable wait between frames. The rest lowers the file-size
 * limit for a scope and finds the source tree.
 */
#include "tests/support/engine_fixture.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "engine/core/application.h"
#include "engine/core/dispatcher.h"
#include "engine/core/engine.h"
#include "engine/core/settings.h"

namespace porrel::testing {

void EngineTest::SetUp() {
  // A random name keeps test processes that run side by side out of each other's folders.
  std::random_device rd;
  dataDir_ = std::filesystem::temp_directory_path() /
             ("porrel-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dataDir_);
  engine::Application::SetPersistentDataPath(dataDir_);
  engine::Settings::Open(dataDir_ / "settings.json");
  engine::Engine::Reset();
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  rlimit limit{};
  if (bytes == 0 || getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  kept_ = limit.rlim_cur;
  // Only the soft limit is lowered; the hard limit stays, so the destructor may raise the soft one
  // again without privileges.
  limit.rlim_cur = bytes;
  lowered_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  if (!lowered_ || getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  limit.rlim_cur = kept_;
  setrlimit(RLIMIT_FSIZE, &limit);
}

void EngineTest::TearDown() {
  engine::Engine::Reset();
  // The overload with an error code does not throw when the folder cannot be removed.
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

void EngineTest::Frames(int n, float dt) {
  for (int i = 0; i < n; ++i) engine::Engine::Tick(dt);
}

namespace {
// The longest wait between two frames while a peer is silent.
constexpr std::chrono::milliseconds kPeerSlice(10);

bool WaitForPosts(std::chrono::milliseconds slice) {
  return engine::Dispatcher::WaitForPost(slice);
}
// Shared by the whole process: a wait set by one test stays until it is set again, and null brings
// back the default.
EngineTest::PeerWait peerWait = &WaitForPosts;
}  // namespace

void EngineTest::SetPeerWait(PeerWait wait) { peerWait = wait ? wait : &WaitForPosts; }

bool EngineTest::FramesUntil(const std::function<bool()>& condition, int frames) {
  for (int i = 0; i < frames; ++i) {
    Frames(1);
    // Checked only after a frame, so with `frames` at 0 the result is false even if the condition
    // already holds.
    if (condition()) return true;
  }
  return false;
}

bool EngineTest::RunUntil(const std::function<bool()>& condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    Frames(1);
    if (condition()) return true;
    peerWait(kPeerSlice);
  }
  return false;
}

std::filesystem::path SourceDir() {
  if (const char* dir = std::getenv("PORREL_SOURCE_DIR"); dir && *dir) return dir;
  return std::filesystem::current_path();
}

}  // namespace porrel::testing
