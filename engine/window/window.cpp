#include "engine/window/window.h"

#include <SDL.h>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"

namespace engine {

std::unique_ptr<Window> Window::Open(const std::string& title) {
  // Touches come as touches only, and the mouse never as touches, so a tap is never counted
  // twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("The window does not open: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Window* window = SDL_CreateWindow(
      title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, Screen::width()),
      std::max(1, Screen::height()), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* target =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (window && !target) target = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!target) {
    Log::Error(std::string("The window does not open: ") + SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(target, &info);
  SDL_DisplayMode mode{};
  const bool known = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0 &&
                     mode.refresh_rate > 0;
  // Vsync only paces when the renderer took it and the display has a rate.
  const bool vsync = known && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  const double rate = known ? mode.refresh_rate : FramePacer::kDefaultRate;
  return std::unique_ptr<Window>(new Window(window, target, FramePacer::ForDisplay(rate, vsync)));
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
  if (w > 0 && h > 0 && (w != Screen::width() || h != Screen::height()))
    Screen::SetResolution(w, h);
}

void Window::TapAtWindowPoint(float x, float y) {
  int windowW = 0, windowH = 0;
  SDL_GetWindowSize(window_, &windowW, &windowH);
  if (windowW <= 0 || windowH <= 0) return;
  const float sx = static_cast<float>(Screen::width()) / static_cast<float>(windowW);
  const float sy = static_cast<float>(Screen::height()) / static_cast<float>(windowH);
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
  Engine::Tick(pacer_.BeginFrame());
  Present();
  return !Application::quitRequested();
}

int Window::Run(const WindowOptions& options) {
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
