/*
 * One flag, shared by all callers, decides whether Verbose passes its text on to the engine log or
 * drops it.
 */
#include "online/transport/online_log.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace Tovrin::Common {
namespace {
bool verboseOn = false;
ENGINE_STATIC_RESET([] { verboseOn = false; });
}  // namespace

bool OnlineLog::verbose() { return verboseOn; }
void OnlineLog::SetVerbose(bool verbose) { verboseOn = verbose; }
void OnlineLog::Verbose(std::string_view text) {
  if (verboseOn) engine::Log::Info(text);
}

}  // namespace Tovrin::Common
