#pragma once

// The application's window on SDL2: a resizable window of the configured screen size whose
// renderer draws each frame in the render phase, unless its picture would not change: then
// nothing is drawn or presented and the frame is only paced. Its events become the engine's:
// closing quits; focus changes, minimising and restoring are the application's focus and pause
// notifications; a left click or a touch is a tap at that point; Escape (and the Android
// back key) is the back key; typed text goes to the focused input field. The screen's size
// follows the window's, so root canvases fit it, and a tap at a point of the window is a tap
// at the screen point drawn there, whatever the window's size.

#include <memory>
#include <string>

#include "engine/render/renderer.h"
#include "engine/window/frame_pacer.h"
#include "engine/window/window_options.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine {

// How big a window opens.
enum class WindowSize {
  Screen,      // Screen::width() by Screen::height(), as configured
  FitDisplay,  // the largest size of that aspect that fits the display's usable area
};

class Window {
 public:
  // A window with the title given, of the size asked for; null, with one error line, when
  // there is no display. Fitted to the display, it stands in the middle of its usable area
  // (the desktop less its panels), title bar and borders included where they are known.
  static std::unique_ptr<Window> Open(const std::string& title,
                                      WindowSize size = WindowSize::FitDisplay);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Runs frames at the display's pace until the application quits (or the options' frame
  // count), then writes the options' screenshot. The result is the program's exit status:
  // 0, or 1 when the screenshot is not written.
  int Run(const WindowOptions& options = {});
  // One frame: the events since the last one, the engine's tick with the measured delta time
  // (drawing in its render phase), showing it. False once the application quits.
  bool RunFrame();
  // Hands the events since the last call to the engine; false once the application quits.
  // RunFrame does it; code that ticks the engine itself (tests on the manual clock) calls it.
  bool PumpEvents();
  // What the window shows now, as a PNG file.
  bool SaveScreenshot(const std::string& path);
  // Shows the frame drawn, if one was, and waits until the next is due (presenting with vsync
  // waits for the display); for code that ticks the engine itself between PumpEvents and this.
  void Present();
  // The frames presented so far; a frame that would look as the one before is not.
  uint64_t framesPresented() const { return presented_; }

  Renderer& renderer() { return *renderer_; }
  SDL_Window* sdlWindow() const { return window_; }
  const FramePacer& pacer() const { return pacer_; }
  FramePacer& pacer() { return pacer_; }

 private:
  Window(SDL_Window* window, SDL_Renderer* target, FramePacer pacer);
  void Handle(const SDL_Event& event);
  void FollowWindowSize();
  // A point of the window (SDL's coordinates, from the top left) as a screen point.
  void TapAtWindowPoint(float x, float y);

  SDL_Window* window_;
  SDL_Renderer* target_;
  std::unique_ptr<Renderer> renderer_;
  FramePacer pacer_;
  uint64_t renderHook_ = 0;
  bool drawn_ = false;  // a frame drawn and not yet presented
  uint64_t presented_ = 0;
  bool minimized_ = false;
  bool focused_ = true;  // as a new window is; only changes are told
};

}  // namespace engine
