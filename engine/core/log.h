#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string message;
  int64_t contextId = 0;  // instance id of the context object, 0 for none
  std::string contextName;
};

// A line as the console writes it: "[info] text", with " (context)" when it has a context.
std::string LogLine(const LogEntry& entry);

// The one log of the process. Safe to call from any thread; sinks run on the calling thread.
// Secrets (tokens, keys, signatures) are never passed to it.
class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;

  static void Info(std::string_view message, const Object* context = nullptr);
  static void Warning(std::string_view message, const Object* context = nullptr);
  static void Error(std::string_view message, const Object* context = nullptr);
  static void Write(LogLevel level, std::string_view message, const Object* context = nullptr);

  static uint64_t AddSink(Sink sink);
  static void RemoveSink(uint64_t id);
  // The console sink writes to standard error; on by default.
  static void SetConsoleEnabled(bool enabled);
};

// Runs f; an exception that leaves it becomes the error line "Exception in <what>: <message>",
// as for the frame's own hooks, and the result is false. For callbacks of the layers above
// the core, so that one failing handler does not stop the work around it.
template <class F>
bool LogExceptions(std::string_view what, F&& f, const Object* context = nullptr) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    Log::Error("Exception in " + std::string(what) + ": " + e.what(), context);
  } catch (...) {
    Log::Error("Exception in " + std::string(what) + ": unknown exception", context);
  }
  return false;
}

// Collects every log line written while it lives; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  // Number of lines of that level (any level when none is given) containing the text.
  size_t Count(std::string_view text, const LogLevel* level = nullptr) const;
  size_t Count(LogLevel level) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  void Clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
  uint64_t sink_;
};

}  // namespace engine
