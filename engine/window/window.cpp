#include "engine/window/window.h"

#include <SDL.h>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "engine/window/window_size.h"

namespace engine {
namespace {

// Once the window manager has framed the window, its title bar and borders fit in the usable
// area too: the window is made smaller where they would not.
void FitFrameToArea(SDL_Window* window, int designW, int designH, const SDL_Rect& usable) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 ||
      top + left + bottom + right <= 0)
    return;
  const DisplayArea inside = FitToArea(
      designW, designH,
      {usable.x + left, usable.y + top, usable.w - left - right, usable.h - top - bottom});
  SDL_SetWindowSize(window, inside.width, inside.height);
  SDL_SetWindowPosition(window, inside.x, inside.y);
}

}  // namespace

std::unique_ptr<Window> Window::Open(const std::string& title, WindowSize size) {
  // Touches come as touches only, and the mouse never as touches, so a tap is never counted
  // twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SDL's software renderer, the one the renderer is built around (its rectangle copies, its
  // scaled copies, the quads it leaves out) and the one the off-screen renderer and the tests
  // draw with, presented through the window's own surface. An accelerated one would load a GL
  // driver first: where there is no graphics card (a virtual display: Mesa's llvmpipe and
  // LLVM) that alone took about 100 ms of the start.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("The window does not open: ") + SDL_GetError());
    return nullptr;
  }
  const int designW = std::max(1, Screen::width()), designH = std::max(1, Screen::height());
  DisplayArea place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, designW, designH};
  SDL_Rect usable{};
  const bool fit = size == WindowSize::FitDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0;
  if (fit) place = FitToArea(designW, designH, {usable.x, usable.y, usable.w, usable.h});
  SDL_Window* window = SDL_CreateWindow(title.c_str(), place.x, place.y, place.width, place.height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window && fit) FitFrameToArea(window, designW, designH, usable);
  SDL_Renderer* target = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!target) {
    Log::Error(std::string("The window does not open: ") + SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    return nullptr;
  }
  SDL_DisplayMode mode{};
  const bool known = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0 &&
                     mode.refresh_rate > 0;
  const double rate = known ? mode.refresh_rate : FramePacer::kDefaultRate;
  // The software renderer presents without waiting for the display: the pacer keeps the rate.
  return std::unique_ptr<Window>(new Window(window, target, FramePacer::ForDisplay(rate, false)));
}

Window::Window(SDL_Window* window, SDL_Renderer* target, FramePacer pacer)
    : window_(window),
      target_(target),
      renderer_(std::make_unique<Renderer>(target)),
      pacer_(std::move(pacer)) {
  FollowWindowSize();
  SDL_StartTextInput();
  renderHook_ = Engine::AddPhaseHook(
      Phase::Render, [this] { drawn_ = renderer_->DrawFrameIfChanged() || drawn_; });
}

Window::~Window() {
  // The order matters: first no tick can reach the renderer, then the Renderer goes while the SDL
  // renderer it was built on still exists, and the SDL window goes last.
  Engine::RemovePhaseHook(renderHook_);
  SDL_StopTextInput();
  renderer_.reset();
  SDL_DestroyRenderer(target_);
  SDL_DestroyWindow(window_);
  // SDL's video stays up for the process: shutting it down unloads the X libraries, whose
  // allocations would be left behind unreachable.
}

void Window::FollowWindowSize() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(target_, &w, &h);
  // An output size of zero leaves the last usable resolution in place, and an unchanged size does
  // not set it again.
  if (w > 0 && h > 0 && (w != Screen::width() || h != Screen::height()))
    Screen::SetResolution(w, h);
}

void Window::TapAtWindowPoint(float x, float y) {
  int windowW = 0, windowH = 0;
  SDL_GetWindowSize(window_, &windowW, &windowH);
  if (windowW <= 0 || windowH <= 0) return;
  const float sx = static_cast<float>(Screen::width()) / static_cast<float>(windowW);
  const float sy = static_cast<float>(Screen::height()) / static_cast<float>(windowH);
  // SDL counts y from the top and the tap from the bottom. For a window of 800 by 600 on a screen
  // of 1600 by 1200, the point (100, 150) becomes (200, 900).
  Input::Tap({x * sx, static_cast<float>(Screen::height()) - y * sy});
}

void Window::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Application::Quit();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Application::Quit();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (const bool has = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED; has != focused_) {
            focused_ = has;
            Application::NotifyFocus(has);
          }
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          if (!minimized_) Application::NotifyPause(true);
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          if (minimized_) Application::NotifyPause(false);
          minimized_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          FollowWindowSize();
          break;
        default:
          break;
      }
      // What the window showed may be gone.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_RESTORED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        renderer_->Invalidate();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      renderer_->Invalidate();
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        TapAtWindowPoint(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_FINGERUP: {
      int windowW = 0, windowH = 0;
      SDL_GetWindowSize(window_, &windowW, &windowH);
      TapAtWindowPoint(e.tfinger.x * static_cast<float>(windowW),
                       e.tfinger.y * static_cast<float>(windowH));
      break;
    }
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) Input::BackKey();
      if (e.key.keysym.sym == SDLK_BACKSPACE) InputField::DeleteBackward();
      break;
    case SDL_TEXTINPUT:
      InputField::TypeText(e.text.text);
      break;
    default:
      break;
  }
}

bool Window::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) LogExceptions("a window event", [&] { Handle(event); });
  // Asked only once the queue is empty, so events behind a quit are still handled.
  return !Application::quitRequested();
}

void Window::Present() {
  if (drawn_) {
    SDL_RenderPresent(target_);
    ++presented_;
  }
  pacer_.EndFrame(drawn_);
  drawn_ = false;
}

bool Window::RunFrame() {
  if (!PumpEvents()) return false;
  // The clock is read after the events, and a quit among them returns before any tick.
  Engine::Tick(pacer_.BeginFrame());
  Present();
  // Asked again because the tick itself may have requested the quit.
  return !Application::quitRequested();
}

int Window::Run(const WindowOptions& options) {
  // Frames count from 1 and a limit of 0 means none; with 3, frames 1 to 3 run unless a quit ends
  // the loop sooner, which also gives status 0.
  for (int frames = 1; options.frames == 0 || frames <= options.frames; ++frames) {
    if (!PumpEvents()) break;
    Engine::Tick(pacer_.BeginFrame());
    // Read before presenting: what was presented is gone from the renderer.
    if (options.screenshot && frames == options.frames && !SaveScreenshot(*options.screenshot))
      return 1;
    Present();
  }
  return 0;
}

bool Window::SaveScreenshot(const std::string& path) {
  // A frame that was not drawn again is no longer in the renderer: it is drawn for the shot.
  if (!drawn_) {
    renderer_->DrawFrame();
    drawn_ = true;
  }
  return engine::SaveScreenshot(target_, path);
}

}  // namespace engine
