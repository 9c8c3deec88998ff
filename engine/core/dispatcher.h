#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace engine {

// Hands work from other threads to the main thread: posts run in the dispatch phase of the
// next frame, in the order posted. `Post` is for producers whose posts are few by nature (a
// voice that ended); a producer that outside input can make post without end (a socket, a
// pipe) posts through a DispatchShare, which bounds what it may have waiting.
class Dispatcher {
 public:
  static void Post(std::function<void()> work);
  // Blocks the main thread until work is waiting for the next frame, or the limit passes; true
  // when work waits. For a caller with nothing to do until another thread answers (a test
  // between two frames).
  static bool WaitForPost(std::chrono::milliseconds limit);

  // The posts waiting for the main thread, and the bytes their shares counted for them.
  static size_t pendingCount();
  static size_t pendingBytes();

 private:
  friend class Engine;
  friend class DispatchShare;
  static void Post(std::function<void()> work, size_t bytes);
  static void RunPending();
  static void Clear();
};

// One producer's bounded share of the main thread's queue: what it has posted and the main
// thread has not yet run (or dropped, at Engine::Reset) stays within a count and a byte total.
// A post that fills the share says so, and the producer then takes no more input until there
// is room again (the reader waits): `onRoom` runs on the main thread once half of the share is
// free. A post over the bound is still made, so that no work is lost; the bound is the
// producer's to keep by stopping.
//
// Any thread may post. The share is made and destroyed on the main thread; onRoom is not
// called once it is destroyed, and posts already made still run.
class DispatchShare {
 public:
  DispatchShare(size_t maxCount, size_t maxBytes, std::function<void()> onRoom = {});
  ~DispatchShare();
  DispatchShare(const DispatchShare&) = delete;
  DispatchShare& operator=(const DispatchShare&) = delete;

  // True when the share is full with this post.
  bool Post(std::function<void()> work, size_t bytes);
  bool full() const;

 private:
  struct State;
  struct Ticket;
  std::shared_ptr<State> state_;
};

}  // namespace engine
