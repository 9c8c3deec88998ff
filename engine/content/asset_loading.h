#pragma once

// Asset loading: each asset's record goes from its catalog entry through its bundle, its file
// and the assets the file names to the object made of it, once for as many holders as ask.

#include <optional>
#include <string>
#include <string_view>

#include "engine/content/content_state.h"

namespace engine::content_detail {

// Splits "atlas[sprite]".
bool SplitSubAsset(std::string_view address, std::string& atlas, std::string& sprite);
// The catalog type of an address, or why there is none.
std::optional<std::string> CatalogTypeOf(std::string_view address, std::string& why);
// Counts one more holder of the asset; `done` answers once it is loaded or has failed. A
// deferred start waits for the next content dispatch (or a wait on the load).
void AcquireAsset(const std::string& address, bool deferStart, Done done);
// Gives one holder's count back; the last unloads the asset.
void ReleaseAsset(const std::string& address);
// Drives an asset's load as far as it goes without frames.
void DriveLoadWithoutFrames(const std::string& address, int depth = 0);

}  // namespace engine::content_detail
