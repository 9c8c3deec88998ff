#pragma once

#include <functional>

namespace engine {

// Hands work from other threads to the main thread: posts run in the dispatch phase of the
// next frame, in the order posted.
class Dispatcher {
 public:
  static void Post(std::function<void()> work);

 private:
  friend class Engine;
  static void RunPending();
  static void Clear();
};

}  // namespace engine
