/*
 * Collects the engine's log lines in a bounded queue and hands them to a flow-graph list. Start
 * registers Keep as a log sink, Keep appends under a mutex, and Take empties the queue in one
 * step, which TakeSessionLog uses to extend its list. Queue, drop count and sink registration
 * share one state object guarded by that mutex.
 */
#include "online/cloudlog/session_log.h"

#include <cstdint>
#include <deque>
#include <mutex>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace Porrel {
ENGINE_REGISTER_ACTION(TakeSessionLog, "Porrel.TakeSessionLog");

namespace {

struct Kept {
  std::mutex mutex;
  std::deque<std::string> lines;
  size_t dropped = 0;
  uint64_t sink = 0;
  bool started = false;
};

Kept& State() {
  static Kept* kept = new Kept();  // lines may come during exit
  return *kept;
}

std::string Bounded(std::string line) {
  if (line.size() > SessionLog::kMaxLineBytes) {
    line.resize(SessionLog::kMaxLineBytes);
    line += " [cut]";
  }
  return line;
}

void Keep(const engine::LogEntry& entry) {
  // Formatted and cut before the lock is taken, so that threads logging at once wait only for the
  // queue itself.
  std::string line = Bounded(engine::LogLine(entry));
  Kept& kept = State();
  std::lock_guard lock(kept.mutex);
  // Room is made before the push, so the queue never exceeds kMaxLines.
  if (kept.lines.size() == SessionLog::kMaxLines) {
    kept.lines.pop_front();
    ++kept.dropped;
  }
  kept.lines.push_back(std::move(line));
}

// Lines of before a reset belong to the run that ended.
ENGINE_STATIC_RESET([] {
  Kept& kept = State();
  std::lock_guard lock(kept.mutex);
  // `started` and `sink` stay untouched: a registered sink goes on collecting after the reset.
  kept.lines.clear();
  kept.dropped = 0;
});

}  // namespace

void SessionLog::Start() {
  Kept& kept = State();
  {
    std::lock_guard lock(kept.mutex);
    if (kept.started) return;
    // Set before the sink is added, so a second Start returns early instead of registering Keep
    // twice.
    kept.started = true;
  }
  const uint64_t sink = engine::Log::AddSink(&Keep);
  std::lock_guard lock(kept.mutex);
  kept.sink = sink;
}

void SessionLog::Stop() {
  Kept& kept = State();
  uint64_t sink = 0;
  {
    std::lock_guard lock(kept.mutex);
    if (!kept.started) return;
    kept.started = false;
    sink = kept.sink;
  }
  // Called with the mutex released, since Keep takes the same one.
  engine::Log::RemoveSink(sink);
}

std::vector<std::string> SessionLog::Take() {
  Kept& kept = State();
  std::lock_guard lock(kept.mutex);
  std::vector<std::string> taken;
  // One extra place for the notice about dropped lines. After 4100 lines without a take, 4 were
  // dropped and 4097 are returned.
  taken.reserve(kept.lines.size() + 1);
  if (kept.dropped > 0)
    taken.push_back("[warning] " + std::to_string(kept.dropped) +
                    " earlier lines of this session were not kept");
  taken.insert(taken.end(), std::make_move_iterator(kept.lines.begin()),
               std::make_move_iterator(kept.lines.end()));
  kept.lines.clear();
  kept.dropped = 0;
  return taken;
}

void TakeSessionLog::Reset() { lines = engine::FsmArray::Of(engine::VariableType::String); }

// New lines go behind those still waiting, which keeps the order. With 4000 waiting and 200 taken,
// the oldest 104 of 4200 are removed.
void TakeSessionLog::OnEnter() {
  engine::FsmArrayData list = lines.Value();
  for (std::string& line : SessionLog::Take()) list.values.emplace_back(std::move(line));
  // Lines that never leave (no service) wait at most kMaxLines deep; the oldest go first.
  if (list.values.size() > SessionLog::kMaxLines)
    list.values.erase(list.values.begin(),
                      list.values.end() - static_cast<std::ptrdiff_t>(SessionLog::kMaxLines));
  lines.SetValue(std::move(list));
  Finish();
}

}  // namespace Porrel
