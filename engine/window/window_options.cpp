/*
 * Walks the argument list once, taking the argument after each known option as its value, and
 * settles the default frame count at the end.
 */
#include "engine/window/window_options.h"

#include "engine/base/number_text.h"
#include "engine/core/log.h"

namespace engine {

WindowOptions WindowOptions::FromArguments(const std::vector<std::string>& arguments) {
  WindowOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a != "--screenshot" && a != "--frames") continue;
    if (i + 1 >= arguments.size()) {
      Log::Error(a + " needs a value");
      break;
    }
    const std::string& value = arguments[++i];
    if (a == "--screenshot") {
      options.screenshot = value;
      continue;
    }
    int32_t frames = 0;
    if (TryParseInt32(value, frames) && frames > 0)
      options.frames = frames;
    else
      Log::Error("--frames needs a count above 0, not '" + value + "'");
  }
  // Runs after the loop, so the order of the options does not matter; a rejected count leaves 0
  // and gets this default too.
  if (options.screenshot && options.frames == 0) options.frames = kScreenshotFrames;
  return options;
}

}  // namespace engine
