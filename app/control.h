#pragma once

// The automation channel of --control: a test or a person drives the running program through
// its standard input, one command a line, and reads one line of compact JSON for each on its
// standard output. The lines are read on a thread of their own and handed to the main thread
// through the dispatcher, so each command runs there, in the dispatch phase of a frame. At
// most kMaxPendingCommands (and kMaxPendingBytes) wait for the main thread: a line beyond
// them is answered at once, in its turn, with an error that says it was dropped. `quit` is
// never dropped, and the input after it is not read, so it is taken in the next frame however
// much input is queued.
//
//   objects          {"frame":N,"scene":S,"objects":[{"path","name","x","y","width",
//                    "height","button","interactable"[,"sprite"][,"text","color",
//                    "textBounds"][,"alpha"]}, ...]}
//   tap X Y          {"frame":N,"tapped":"<path>"|null}
//   screenshot FILE  {"frame":N,"screenshot":"FILE"} once the next frame shown is written
//   quit             {"frame":N,"quit":true}
//   anything else    {"error":"..."}

#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "app/frame_loop.h"
#include "engine/core/dispatcher.h"

namespace engine {
class GameObject;
}

namespace porrel::app {

class Control {
 public:
  // Takes over the process's standard input and output: whatever else writes to standard
  // output from now on goes to standard error, so that the answers are the only lines there.
  // The host saves the screenshots.
  explicit Control(FrameHost& host);
  // Stops reading; commands not yet run are dropped with the engine's posts.
  ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The longest command line taken; a longer one is answered with an error.
  static constexpr size_t kMaxLine = 64 * 1024;
  // What may wait for the main thread.
  static constexpr size_t kMaxPendingCommands = 10'000;
  static constexpr size_t kMaxPendingBytes = 8 << 20;

 private:
  void Read();
  void Run(std::string_view line);
  // Answers each of that many dropped lines.
  void Refuse(size_t count);
  void Answer(const std::string& json);
  void Error(const std::string& message);

  // A waiting command's share beyond its text: the closure and its record.
  static constexpr size_t kCommandOverhead = 128;

  FrameHost& host_;
  engine::DispatchShare share_;
  std::FILE* answers_;
  int stopRead_ = -1, stopWrite_ = -1;  // the pipe that wakes the reader to stop
  std::thread reader_;
};

// What a player sees or can tap now, in drawing order, as the "objects" answer gives it.
std::string ShownObjectsJson();
// The object's names from its root down, joined by '/'.
std::string HierarchyPath(const engine::GameObject& object);

}  // namespace porrel::app
