/*
 * Defines SDL functions that pass each call on to libraries opened at run time. The first call of
 * a forwarder looks its name up through Resolve and Symbol, which load the library by way of
 * LoadedLibrary and LoadedOnce; later calls use the pointer kept in a static. When the function
 * cannot be found, a forwarder with a result sets the SDL error through Missing and returns a
 * failure value, while a void one just returns. The outcome of each load is kept for the rest of
 * the process, so a library installed meanwhile is not picked up.
 */
#include "engine/sdl/sdl_libraries.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <dlfcn.h>

namespace engine {
namespace {

struct Library {
  const char* file;
  const char* package;
};
// Indexed by the value of SdlLibrary, so the rows must stand in the order of its enumerators,
// counted from 0. A row out of place would look functions up in the wrong library and name the
// wrong package in the error.
constexpr Library kLibraries[] = {{"libSDL2-2.0.so.0", "libsdl2-2.0-0"},
                                  {"libSDL2_image-2.0.so.0", "libsdl2-image-2.0-0"},
                                  {"libSDL2_ttf-2.0.so.0", "libsdl2-ttf-2.0-0"},
                                  {"libSDL2_mixer-2.0.so.0", "libsdl2-mixer-2.0-0"}};

// Holds either a handle and an empty reason, or a null handle and the reason; callers test the
// handle to tell which. Nothing here calls dlclose, so the function pointers kept in statics stay
// valid.
struct Loaded {
  void* handle = nullptr;  // loaded for the rest of the process
  std::string why;         // when it could not be
};

// Opens a library, or explains the failure in a text such as "libSDL2_mixer-2.0.so.0 could not be
// loaded (the Debian package libsdl2-mixer-2.0-0)", followed by the loader's own message. Nothing
// is remembered here; that is left to LoadedOnce, its only caller.
Loaded Load(SdlLibrary which) {
  // The other libraries build on SDL2, so it is tried first and its reason passed on: a missing
  // SDL2 is then reported by its own name and not as a failure of, say, SDL_image. The test for
  // kCore ends the recursion.
  if (which != SdlLibrary::kCore)
    if (std::optional<std::string> why = LoadSdlLibrary(SdlLibrary::kCore)) return {nullptr, *why};
  const Library& library = kLibraries[static_cast<int>(which)];
  // RTLD_NOW binds the library's function references at once, so one that cannot be resolved fails
  // here with a reason and not at some later call. RTLD_LOCAL keeps its symbols out of the global
  // lookup scope, where they would share names with the forwarders below.
  if (void* handle = ::dlopen(library.file, RTLD_NOW | RTLD_LOCAL)) return {handle, {}};
  // Reading dlerror clears its message, and it may give null, so it is read once and tested before
  // use.
  const char* error = ::dlerror();
  return {nullptr, std::string(library.file) + " could not be loaded (the Debian package " +
                       library.package + ")" + (error ? std::string(": ") + error : "")};
}

// Each library once, on first use; the statics make that safe from any thread.
template <SdlLibrary L>
const Loaded& LoadedOnce() {
  // Each template argument has a static of its own. Loading SDL_image can therefore load SDL2
  // during its initialisation without entering the same static twice, which would be undefined. A
  // failed load is kept as well and not tried again.
  static const Loaded loaded = Load(L);
  return loaded;
}

const Loaded& LoadedLibrary(SdlLibrary which) {
  // Turns the run-time value into a template argument. kCore leaves the switch for the return
  // below, so that the function ends in a return on every path.
  switch (which) {
    case SdlLibrary::kImage:
      return LoadedOnce<SdlLibrary::kImage>();
    case SdlLibrary::kFont:
      return LoadedOnce<SdlLibrary::kFont>();
    case SdlLibrary::kMixer:
      return LoadedOnce<SdlLibrary::kMixer>();
    case SdlLibrary::kCore:
      break;
  }
  return LoadedOnce<SdlLibrary::kCore>();
}

void* Symbol(SdlLibrary which, const char* name) {
  const Loaded& library = LoadedLibrary(which);
  // The test of the handle matters: on Linux a null handle is RTLD_DEFAULT, with which dlsym
  // searches the program itself. It could then find the forwarder of that very name, which would
  // go on calling itself.
  return library.handle ? ::dlsym(library.handle, name) : nullptr;
}

template <typename Function>
Function Resolve(SdlLibrary which, const char* name) {
  // dlsym gives an untyped pointer, and nothing checks it against Function. The macros below take
  // the type from the SDL headers, so the library found at run time must have the same signatures.
  return reinterpret_cast<Function>(Symbol(which, name));
}

// Tells SDL_GetError why a function of the library did nothing.
void Missing(SdlLibrary which, const char* name) {
  // Looked up directly, since SDL_SetError takes a variable argument list, which the forwarding
  // macros have no way to pass on.
  static const auto setError = Resolve<decltype(&SDL_SetError)>(SdlLibrary::kCore, "SDL_SetError");
  if (!setError) return;  // SDL_GetError tells why SDL2 itself is missing
  const Loaded& library = LoadedLibrary(which);
  const std::string why =
      library.handle ? std::string(kLibraries[static_cast<int>(which)].file) + " has no " + name
                     : library.why;
  // The text goes in as an argument, since a percent sign in a loader message would otherwise be
  // read as a format.
  setError("%s", why.c_str());
}

}  // namespace

// Loads the library if nothing has yet, and gives the same answer from then on: no value when it
// is ready, else the reason. Calling it is optional, as the forwarders load what they need
// themselves.
std::optional<std::string> LoadSdlLibrary(SdlLibrary library) {
  const Loaded& loaded = LoadedLibrary(library);
  if (loaded.handle) return std::nullopt;
  return loaded.why;
}

}  // namespace engine

using engine::Missing;
using engine::Resolve;
using engine::SdlLibrary;

// Each function goes on to its library's own, found once; `fail` is what it gives when there
// is none.
#define ENGINE_SDL_FORWARD(library, result, name, parameters, arguments, fail)     \
  extern "C" result name parameters {                                              \
    static const auto real = Resolve<decltype(&name)>(SdlLibrary::library, #name); \
    if (!real) {                                                                   \
      Missing(SdlLibrary::library, #name);                                         \
      return fail;                                                                 \
    }                                                                              \
    return real arguments;                                                         \
  }
// With no result to return, a missing function is passed over without a call to Missing, so the
// SDL error stays as it was. Clean-up such as SDL_DestroyTexture or Mix_CloseAudio then simply
// does nothing.
#define ENGINE_SDL_FORWARD_VOID(library, name, parameters, arguments)              \
  extern "C" void name parameters {                                                \
    static const auto real = Resolve<decltype(&name)>(SdlLibrary::library, #name); \
    if (real) real arguments;                                                      \
  }

// Written out by hand, since Missing needs SDL2 itself to store its text. Without SDL2 the reason
// comes from the failed load, so code that logs SDL_GetError after a failed call still gets it.
extern "C" const char* SDL_GetError(void) {
  static const auto real = Resolve<decltype(&SDL_GetError)>(SdlLibrary::kCore, "SDL_GetError");
  if (real) return real();
  // Static, since the caller reads the pointer after this function has returned.
  static const std::string why = *engine::LoadSdlLibrary(SdlLibrary::kCore);
  return why.c_str();
}

// The parameters and arguments each stand in parentheses, so that their commas do not split them
// into more macro arguments. Each signature must match the SDL header's declaration, or the
// definition conflicts with it and does not compile. The last argument is chosen so that callers
// take their usual failure path: null for what would be created, -1 for many calls that report
// errors, 0 for counts and for SDL_PollEvent, which ends an event loop.
// SDL_GetPerformanceFrequency gives 1, since callers divide by it: a counter of 0 over 1 is 0
// seconds, where 0 over 0 would be undefined.
ENGINE_SDL_FORWARD(kImage, SDL_Surface*, IMG_Load_RW, (SDL_RWops * src, int freesrc),
                   (src, freesrc), nullptr)
ENGINE_SDL_FORWARD(kImage, int, IMG_SavePNG_RW,
                   (SDL_Surface * surface, SDL_RWops* dst, int freedst), (surface, dst, freedst),
                   -1)
ENGINE_SDL_FORWARD(kMixer, int, Mix_AllocateChannels, (int numchans), (numchans), 0)
ENGINE_SDL_FORWARD_VOID(kMixer, Mix_ChannelFinished, (void (*channel_finished)(int channel)),
                        (channel_finished))
ENGINE_SDL_FORWARD_VOID(kMixer, Mix_CloseAudio, (), ())
ENGINE_SDL_FORWARD(kMixer, int, Mix_ExpireChannel, (int channel, int ticks), (channel, ticks), 0)
ENGINE_SDL_FORWARD_VOID(kMixer, Mix_FreeChunk, (Mix_Chunk * chunk), (chunk))
ENGINE_SDL_FORWARD(kMixer, int, Mix_HaltChannel, (int channel), (channel), 0)
ENGINE_SDL_FORWARD(kMixer, int, Mix_OpenAudio,
                   (int frequency, Uint16 format, int channels, int chunksize),
                   (frequency, format, channels, chunksize), -1)
ENGINE_SDL_FORWARD(kMixer, int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops),
                   (channel, chunk, loops), -1)
ENGINE_SDL_FORWARD(kMixer, int, Mix_Playing, (int channel), (channel), 0)
ENGINE_SDL_FORWARD(kMixer, int, Mix_QuerySpec, (int* frequency, Uint16* format, int* channels),
                   (frequency, format, channels), 0)
ENGINE_SDL_FORWARD(kMixer, Mix_Chunk*, Mix_QuickLoad_RAW, (Uint8 * mem, Uint32 len), (mem, len),
                   nullptr)
ENGINE_SDL_FORWARD(kMixer, int, Mix_Volume, (int channel, int volume), (channel, volume), 0)
ENGINE_SDL_FORWARD(kCore, SDL_RWops*, SDL_AllocRW, (), (), nullptr)
ENGINE_SDL_FORWARD(kCore, int, SDL_AudioStreamAvailable, (SDL_AudioStream * stream), (stream), 0)
ENGINE_SDL_FORWARD(kCore, int, SDL_AudioStreamFlush, (SDL_AudioStream * stream), (stream), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_AudioStreamGet, (SDL_AudioStream * stream, void* buf, int len),
                   (stream, buf, len), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_AudioStreamPut,
                   (SDL_AudioStream * stream, const void* buf, int len), (stream, buf, len), -1)
ENGINE_SDL_FORWARD(kCore, SDL_Surface*, SDL_ConvertSurfaceFormat,
                   (SDL_Surface * src, Uint32 pixel_format, Uint32 flags),
                   (src, pixel_format, flags), nullptr)
ENGINE_SDL_FORWARD(kCore, SDL_Surface*, SDL_CreateRGBSurfaceWithFormat,
                   (Uint32 flags, int width, int height, int depth, Uint32 format),
                   (flags, width, height, depth, format), nullptr)
ENGINE_SDL_FORWARD(kCore, SDL_Renderer*, SDL_CreateRenderer,
                   (SDL_Window * window, int index, Uint32 flags), (window, index, flags), nullptr)
ENGINE_SDL_FORWARD(kCore, SDL_Renderer*, SDL_CreateSoftwareRenderer, (SDL_Surface * surface),
                   (surface), nullptr)
ENGINE_SDL_FORWARD(kCore, SDL_Texture*, SDL_CreateTexture,
                   (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
                   (renderer, format, access, w, h), nullptr)
ENGINE_SDL_FORWARD(kCore, SDL_Texture*, SDL_CreateTextureFromSurface,
                   (SDL_Renderer * renderer, SDL_Surface* surface), (renderer, surface), nullptr)
ENGINE_SDL_FORWARD(kCore, SDL_Window*, SDL_CreateWindow,
                   (const char* title, int x, int y, int w, int h, Uint32 flags),
                   (title, x, y, w, h, flags), nullptr)
ENGINE_SDL_FORWARD_VOID(kCore, SDL_Delay, (Uint32 ms), (ms))
ENGINE_SDL_FORWARD_VOID(kCore, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
ENGINE_SDL_FORWARD_VOID(kCore, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
ENGINE_SDL_FORWARD_VOID(kCore, SDL_DestroyWindow, (SDL_Window * window), (window))
ENGINE_SDL_FORWARD_VOID(kCore, SDL_FreeAudioStream, (SDL_AudioStream * stream), (stream))
ENGINE_SDL_FORWARD_VOID(kCore, SDL_FreeRW, (SDL_RWops * area), (area))
ENGINE_SDL_FORWARD_VOID(kCore, SDL_FreeSurface, (SDL_Surface * surface), (surface))
ENGINE_SDL_FORWARD(kCore, int, SDL_GetCurrentDisplayMode, (int displayIndex, SDL_DisplayMode* mode),
                   (displayIndex, mode), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect),
                   (displayIndex, rect), -1)
ENGINE_SDL_FORWARD(kCore, Uint64, SDL_GetPerformanceCounter, (), (), 0)
ENGINE_SDL_FORWARD(kCore, Uint64, SDL_GetPerformanceFrequency, (), (), 1)
ENGINE_SDL_FORWARD_VOID(kCore, SDL_GetRGBA,
                        (Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b,
                         Uint8* a),
                        (pixel, format, r, g, b, a))
ENGINE_SDL_FORWARD(kCore, SDL_Texture*, SDL_GetRenderTarget, (SDL_Renderer * renderer), (renderer),
                   nullptr)
ENGINE_SDL_FORWARD(kCore, int, SDL_GetRendererInfo,
                   (SDL_Renderer * renderer, SDL_RendererInfo* info), (renderer, info), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h),
                   (renderer, w, h), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_GetTextureBlendMode,
                   (SDL_Texture * texture, SDL_BlendMode* blendMode), (texture, blendMode), -1)
ENGINE_SDL_FORWARD(kCore, Uint64, SDL_GetTicks64, (), (), 0)
ENGINE_SDL_FORWARD(kCore, int, SDL_GetWindowBordersSize,
                   (SDL_Window * window, int* top, int* left, int* bottom, int* right),
                   (window, top, left, bottom, right), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window), -1)
ENGINE_SDL_FORWARD_VOID(kCore, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h),
                        (window, w, h))
ENGINE_SDL_FORWARD(kCore, int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
ENGINE_SDL_FORWARD(kCore, SDL_AudioStream*, SDL_NewAudioStream,
                   (const SDL_AudioFormat src_format, const Uint8 src_channels, const int src_rate,
                    const SDL_AudioFormat dst_format, const Uint8 dst_channels, const int dst_rate),
                   (src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate),
                   nullptr)
ENGINE_SDL_FORWARD(kCore, int, SDL_PollEvent, (SDL_Event * event), (event), 0)
ENGINE_SDL_FORWARD(kCore, int, SDL_QueryTexture,
                   (SDL_Texture * texture, Uint32* format, int* access, int* w, int* h),
                   (texture, format, access, w, h), -1)
ENGINE_SDL_FORWARD_VOID(kCore, SDL_Quit, (), ())
ENGINE_SDL_FORWARD_VOID(kCore, SDL_QuitSubSystem, (Uint32 flags), (flags))
ENGINE_SDL_FORWARD(kCore, SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size), (mem, size),
                   nullptr)
ENGINE_SDL_FORWARD(kCore, int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_RenderCopy,
                   (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                    const SDL_Rect* dstrect),
                   (renderer, texture, srcrect, dstrect), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_RenderFillRect, (SDL_Renderer * renderer, const SDL_Rect* rect),
                   (renderer, rect), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_RenderGeometry,
                   (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                    int num_vertices, const int* indices, int num_indices),
                   (renderer, texture, vertices, num_vertices, indices, num_indices), -1)
ENGINE_SDL_FORWARD_VOID(kCore, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
ENGINE_SDL_FORWARD(kCore, int, SDL_RenderReadPixels,
                   (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels,
                    int pitch),
                   (renderer, rect, format, pixels, pitch), -1)
ENGINE_SDL_FORWARD(kCore, SDL_bool, SDL_SetHint, (const char* name, const char* value),
                   (name, value), SDL_FALSE)
ENGINE_SDL_FORWARD(kCore, int, SDL_SetRenderDrawBlendMode,
                   (SDL_Renderer * renderer, SDL_BlendMode blendMode), (renderer, blendMode), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_SetRenderDrawColor,
                   (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
                   (renderer, r, g, b, a), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_SetRenderTarget, (SDL_Renderer * renderer, SDL_Texture* texture),
                   (renderer, texture), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_SetTextureAlphaMod, (SDL_Texture * texture, Uint8 alpha),
                   (texture, alpha), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_SetTextureBlendMode,
                   (SDL_Texture * texture, SDL_BlendMode blendMode), (texture, blendMode), -1)
ENGINE_SDL_FORWARD(kCore, int, SDL_SetTextureColorMod,
                   (SDL_Texture * texture, Uint8 r, Uint8 g, Uint8 b), (texture, r, g, b), -1)
ENGINE_SDL_FORWARD_VOID(kCore, SDL_SetWindowPosition, (SDL_Window * window, int x, int y),
                        (window, x, y))
ENGINE_SDL_FORWARD_VOID(kCore, SDL_SetWindowSize, (SDL_Window * window, int w, int h),
                        (window, w, h))
ENGINE_SDL_FORWARD_VOID(kCore, SDL_StartTextInput, (), ())
ENGINE_SDL_FORWARD_VOID(kCore, SDL_StopTextInput, (), ())
ENGINE_SDL_FORWARD(kCore, Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)
ENGINE_SDL_FORWARD_VOID(kFont, TTF_CloseFont, (TTF_Font * font), (font))
ENGINE_SDL_FORWARD(kFont, int, TTF_FontAscent, (const TTF_Font* font), (font), 0)
ENGINE_SDL_FORWARD(kFont, int, TTF_FontDescent, (const TTF_Font* font), (font), 0)
ENGINE_SDL_FORWARD(kFont, int, TTF_FontLineSkip, (const TTF_Font* font), (font), 0)
ENGINE_SDL_FORWARD(kFont, int, TTF_GlyphIsProvided32, (TTF_Font * font, Uint32 ch), (font, ch), 0)
ENGINE_SDL_FORWARD(kFont, int, TTF_GlyphMetrics32,
                   (TTF_Font * font, Uint32 ch, int* minx, int* maxx, int* miny, int* maxy,
                    int* advance),
                   (font, ch, minx, maxx, miny, maxy, advance), -1)
ENGINE_SDL_FORWARD(kFont, int, TTF_Init, (), (), -1)
ENGINE_SDL_FORWARD(kFont, TTF_Font*, TTF_OpenFont, (const char* file, int ptsize), (file, ptsize),
                   nullptr)
ENGINE_SDL_FORWARD(kFont, TTF_Font*, TTF_OpenFontRW, (SDL_RWops * src, int freesrc, int ptsize),
                   (src, freesrc, ptsize), nullptr)
ENGINE_SDL_FORWARD_VOID(kFont, TTF_Quit, (), ())
ENGINE_SDL_FORWARD(kFont, SDL_Surface*, TTF_RenderGlyph32_Blended,
                   (TTF_Font * font, Uint32 ch, SDL_Color fg), (font, ch, fg), nullptr)
