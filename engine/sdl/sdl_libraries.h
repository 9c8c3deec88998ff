#pragma once

// SDL2 and its image, font and mixer libraries, loaded when the program first calls one of
// their functions rather than with the program: a run without a window uses none of them, and
// they and the libraries they bring are most of what a start would load (the mixer's music
// decoders alone take a tenth of a headless start's instructions to set up). The functions of
// theirs that the engine calls are defined in this library: each loads its library at its
// first call and goes on to the library's own. When a library cannot be loaded, its functions
// fail as SDL's do (null, -1, nothing), and SDL_GetError tells which library could not be
// loaded and which Debian package has it.

#include <optional>
#include <string>

namespace engine {

enum class SdlLibrary { kCore, kImage, kFont, kMixer };

// Loads the library (with SDL2 itself first) unless it is loaded; why not, naming the Debian
// package, when it cannot be.
std::optional<std::string> LoadSdlLibrary(SdlLibrary library);

}  // namespace engine
