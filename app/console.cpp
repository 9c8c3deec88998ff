/*
 * Prints the program's log on standard error in place of the engine's console for as long as the
 * object lives. Its log sink drops Info entries unless verbose, then prints the others or queues
 * them under a mutex. Hold starts the queueing; Release prints the queue and Drop discards it, and
 * both end the holding.
 */
#include "app/console.h"

#include <cstdio>

namespace porrel::app {

Console::Console(bool verbose) : verbose_(verbose) {
  engine::Log::SetConsoleEnabled(false);
  sink_ = engine::Log::AddSink([this](const engine::LogEntry& entry) { Write(entry); });
}

Console::~Console() {
  engine::Log::RemoveSink(sink_);
  Release();
  engine::Log::SetConsoleEnabled(true);
}

void Console::Write(const engine::LogEntry& entry) {
  if (!verbose_ && entry.level == engine::LogLevel::Info) return;
  std::lock_guard lock(mutex_);
  if (holding_)
    held_.push_back(entry);
  else
    Print(entry);
}

void Console::Print(const engine::LogEntry& entry) {
  std::fprintf(stderr, "%s\n", engine::LogLine(entry).c_str());
}

void Console::Hold() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void Console::Release() {
  std::lock_guard lock(mutex_);
  // Printing under the lock keeps the held lines ahead of an entry that another thread logs
  // meanwhile.
  for (const engine::LogEntry& entry : held_) Print(entry);
  held_.clear();
  holding_ = false;
}

std::optional<std::string> Console::Drop() {
  std::lock_guard lock(mutex_);
  std::optional<std::string> error;
  for (const engine::LogEntry& entry : held_)
    if (!error && entry.level == engine::LogLevel::Error) error = entry.message;
  held_.clear();
  holding_ = false;
  return error;
}

void Console::Say(std::string_view text) {
  std::fprintf(stderr, "porrel: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace porrel::app
