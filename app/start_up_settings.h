#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace porrel::app {

// The setting that picks the language of the texts ("loc_en", "loc_cn").
inline constexpr const char* kLanguageKey = "porrel.language";

// Where the start-up flow asks for the list of live game servers: the server's address and
// "/serverList".
std::string ServerListUrl(std::string_view serverUrl);

// The application's facts that hold for every player (the address players write to for
// support), in the content folder beside the catalog.
inline constexpr const char* kApplicationConfigurationFile = "application.json";

// Reads the content folder's application configuration, when it has one; without one the
// engine's defaults stay. False, with the reason logged, when the file is there but broken.
bool LoadApplicationConfiguration(const std::filesystem::path& content);

// Hands the settings a person may set to the start-up flow graph, as the graph's globals
// "serverListURL" and "language"; a setting left out, or one that is no usable value (with one
// warning), leaves the graph's own default.
void SetStartUpGlobals();

// The bundle server's port for the catalog's "{porrel.bundles.port}": the setting of that name
// when it is a port number (one warning when it is something else), else 8766.
void SetCatalogVariables();

}  // namespace porrel::app
