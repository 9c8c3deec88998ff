#pragma once

// The bundle records of the content system: each bundle is loaded through its provider once
// for as many holders as ask for it and released with the last.

#include <string>

#include "engine/content/content_state.h"

namespace engine::content_detail {

// Counts one more holder of the bundle; `done` answers once it is loaded or has failed.
void AcquireBundle(const std::string& name, Done done);
// Gives one holder's count back; a bundle still loading goes when it arrives.
void ReleaseBundle(const std::string& name);
// Drives the bundle's load to its end without frames.
void WaitForBundle(const std::string& name);
// 0 to 1; 1 once loaded.
float BundleProgress(const std::string& name);

}  // namespace engine::content_detail
