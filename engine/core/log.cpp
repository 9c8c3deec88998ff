/*
 * Turns each message into an entry, prints it to standard error when the console is on, then hands
 * it to the registered sinks. The sink table and the console flag are shared by the whole process
 * behind one mutex. LogCapture plugs in as one more sink and keeps the entries it receives.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "engine/core/object.h"

namespace engine {
namespace {
struct Sinks {
  std::mutex mutex;
  std::map<uint64_t, Log::Sink> sinks;
  uint64_t lastId = 0;
  bool console = true;
};

Sinks& GetSinks() {
  static Sinks* sinks = new Sinks();  // never destroyed: logging may happen during exit
  return *sinks;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}
}  // namespace

// A warning "low" with a context named "Door" gives "[warning] low (Door)".
std::string LogLine(const LogEntry& entry) {
  std::string line = std::string("[") + LevelName(entry.level) + "] " + entry.message;
  if (!entry.contextName.empty()) line += " (" + entry.contextName + ")";
  return line;
}

void Log::Info(std::string_view m, const Object* c) { Write(LogLevel::Info, m, c); }
void Log::Warning(std::string_view m, const Object* c) { Write(LogLevel::Warning, m, c); }
void Log::Error(std::string_view m, const Object* c) { Write(LogLevel::Error, m, c); }

void Log::Write(LogLevel level, std::string_view message, const Object* context) {
  // The context is reduced to its id and name here, so an entry that a sink keeps does not depend
  // on the object's lifetime.
  LogEntry entry{level, std::string(message), 0, {}};
  if (context) {
    entry.contextId = context->GetInstanceID();
    entry.contextName = context->name();
  }
  Sinks& s = GetSinks();
  // Sinks are copied under the lock and run after it is released: one that logs, or adds or
  // removes a sink, would otherwise deadlock on the mutex. A sink removed meanwhile by another
  // thread may therefore still receive this entry.
  std::vector<Sink> sinks;
  bool console;
  {
    std::lock_guard lock(s.mutex);
    for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    console = s.console;
  }
  if (console) std::fprintf(stderr, "%s\n", LogLine(entry).c_str());
  for (auto& sink : sinks) sink(entry);
}

uint64_t Log::AddSink(Sink sink) {
  Sinks& s = GetSinks();
  std::lock_guard lock(s.mutex);
  // Ids start at 1 and are not reused; the map is ordered by id, so sinks run in the order they
  // were added.
  const uint64_t id = ++s.lastId;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void Log::RemoveSink(uint64_t id) {
  Sinks& s = GetSinks();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

void Log::SetConsoleEnabled(bool enabled) {
  Sinks& s = GetSinks();
  std::lock_guard lock(s.mutex);
  s.console = enabled;
}

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<LogEntry> entries;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  // The sink captures the shared state, not `this`, because a copy taken by a Write in progress
  // can run after the capture is destroyed.
  sink_ = Log::AddSink([state = state_](const LogEntry& e) {
    std::lock_guard lock(state->mutex);
    state->entries.push_back(e);
  });
}

LogCapture::~LogCapture() { Log::RemoveSink(sink_); }

std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard lock(state_->mutex);
  return state_->entries;
}

size_t LogCapture::Count(std::string_view text, const LogLevel* level) const {
  std::lock_guard lock(state_->mutex);
  size_t n = 0;
  for (const auto& e : state_->entries)
    if ((!level || e.level == *level) && e.message.find(text) != std::string::npos) ++n;
  return n;
}

// Empty text is found in every message, so only the level decides.
size_t LogCapture::Count(LogLevel level) const { return Count("", &level); }

void LogCapture::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->entries.clear();
}

}  // namespace engine
