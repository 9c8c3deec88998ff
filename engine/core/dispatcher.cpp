/*
 * Keeps one process-wide queue of callables behind a mutex: any thread appends, and RunPending
 * takes the whole queue and runs it with the lock free. A DispatchShare counts its own posts in a
 * State, which it shares with a Ticket held by each posted closure. When the closure is destroyed,
 * run or not, the ticket gives its count and bytes back, and that may call onRoom.
 */
#include "engine/core/dispatcher.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

struct Entry {
  std::function<void()> work;
  size_t bytes = 0;
};

struct Posts {
  std::mutex mutex;
  std::condition_variable posted;
  std::vector<Entry> queue;
  size_t bytes = 0;
};

Posts& GetPosts() {
  static Posts* p = new Posts();  // threads may post during static teardown
  return *p;
}

// Work posted while a batch runs lands in the fresh queue and waits for the next call. Running or
// destroying posts under this lock would deadlock as soon as one of them posted again.
std::vector<Entry> TakeAll() {
  Posts& p = GetPosts();
  std::lock_guard lock(p.mutex);
  p.bytes = 0;
  return std::exchange(p.queue, {});
}

}  // namespace

void Dispatcher::Post(std::function<void()> work) { Post(std::move(work), 0); }

void Dispatcher::Post(std::function<void()> work, size_t bytes) {
  Posts& p = GetPosts();
  {
    std::lock_guard lock(p.mutex);
    p.queue.push_back({std::move(work), bytes});
    p.bytes += bytes;
  }
  p.posted.notify_all();
}

bool Dispatcher::WaitForPost(std::chrono::milliseconds limit) {
  Posts& p = GetPosts();
  std::unique_lock lock(p.mutex);
  return p.posted.wait_for(lock, limit, [&p] { return !p.queue.empty(); });
}

size_t Dispatcher::pendingCount() {
  Posts& p = GetPosts();
  std::lock_guard lock(p.mutex);
  return p.queue.size();
}

size_t Dispatcher::pendingBytes() {
  Posts& p = GetPosts();
  std::lock_guard lock(p.mutex);
  return p.bytes;
}

void Dispatcher::RunPending() {
  // The taken batch lives until the loop ends, so its tickets give their room back after the last
  // post, not one by one.
  for (auto& entry : TakeAll()) World::Guard(nullptr, "dispatched work", entry.work);
}

// The posts are destroyed outside the lock: a share's room comes back as its posts go.
void Dispatcher::Clear() { TakeAll(); }

struct DispatchShare::State {
  State(size_t maxCount, size_t maxBytes, std::function<void()> onRoom)
      : maxCount(std::max<size_t>(maxCount, 1)),
        maxBytes(std::max<size_t>(maxBytes, 1)),
        onRoom(std::move(onRoom)) {}

  bool Full() const { return count >= maxCount || bytes >= maxBytes; }

  // Main thread: the post has run, or was dropped unrun.
  void Release(size_t taken) {
    std::function<void()> room;
    {
      std::lock_guard lock(mutex);
      --count;
      bytes -= taken;
      // With maxCount 8, the eighth post sets `stopped`; releases down to 5 return here (10 > 8),
      // and the one reaching 4 goes on if the bytes are at most half too.
      if (!stopped || count * 2 > maxCount || bytes * 2 > maxBytes) return;
      stopped = false;
      // Copied under the lock but called after it, since onRoom may post to this share and lock
      // the same mutex.
      room = onRoom;
    }
    if (!room) return;
    try {
      room();
    } catch (const std::exception& e) {
      Log::Error(std::string("Exception when a dispatch share has room again: ") + e.what());
    }
  }

  const size_t maxCount, maxBytes;
  mutable std::mutex mutex;
  size_t count = 0, bytes = 0;
  bool stopped = false;  // a post filled the share, and its producer waits for room
  std::function<void()> onRoom;
};

// Gives the share its room back when the post has run or is dropped: it goes with the work.
struct DispatchShare::Ticket {
  std::shared_ptr<State> state;
  size_t bytes;
  ~Ticket() { state->Release(bytes); }
};

DispatchShare::DispatchShare(size_t maxCount, size_t maxBytes, std::function<void()> onRoom)
    : state_(std::make_shared<State>(maxCount, maxBytes, std::move(onRoom))) {}

DispatchShare::~DispatchShare() {
  std::lock_guard lock(state_->mutex);
  state_->onRoom = nullptr;
}

bool DispatchShare::Post(std::function<void()> work, size_t bytes) {
  bool full = false;
  {
    std::lock_guard lock(state_->mutex);
    // Counted before the work is queued, because the main thread may run and release it at once.
    ++state_->count;
    state_->bytes += bytes;
    full = state_->Full();
    if (full) state_->stopped = true;
  }
  // std::function needs a copyable closure; copies share this one ticket, so the room is given
  // back once.
  std::shared_ptr<Ticket> ticket(new Ticket{state_, bytes});
  Dispatcher::Post([ticket = std::move(ticket), work = std::move(work)] { work(); }, bytes);
  return full;
}

bool DispatchShare::full() const {
  std::lock_guard lock(state_->mutex);
  return state_->Full();
}

}  // namespace engine
