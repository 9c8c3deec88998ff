#pragma once

#include <chrono>
#include <functional>

namespace engine {

// Hands work from other threads to the main thread: posts run in the dispatch phase of the
// next frame, in the order posted.
class Dispatcher {
 public:
  static void Post(std::function<void()> work);
  // Blocks the main thread until work is waiting for the next frame, or the limit passes; true
  // when work waits. For a caller with nothing to do until another thread answers (a test
  // between two frames).
  static bool WaitForPost(std::chrono::milliseconds limit);

 private:
  friend class Engine;
  static void RunPending();
  static void Clear();
};

}  // namespace engine
