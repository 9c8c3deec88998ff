/*
 * Opens real SDL windows and checks what they draw and which events get through to the engine.
 * Input goes onto SDL's event queue, PumpEvents hands it to the engine, Frames runs the engine's
 * phases, and a screenshot read back from disk shows the result; Run and RunFrame drive the
 * window's own loop instead. Points are given from the bottom left, as the engine's screen has
 * them, while SDL's mouse positions and image rows count from the top, so both the click helper
 * and Picture flip y.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_renderer.h"
#include "engine/window/window.h"
#include "tests/engine/render/scene_fixture.h"
#include "tests/support/engine_fixture.h"

// D-Bus, which SDL's video starts, keeps one buffer unreachable at exit; nothing of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// A real window on the X display that xvfb-run gives the test.
namespace {
using namespace engine;
using porrel::testing::MakeCanvas;
using porrel::testing::MakeRect;

constexpr int kWidth = 240, kHeight = 320;

// Gives each test an open window of 240 by 320, a root canvas with sorting order 0 and an event
// system.
class WindowTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Set before the window opens, so that the window, the canvas and the pixel positions in the
    // tests all agree on the same size.
    Screen::SetResolution(kWidth, kHeight);
    window = Window::Open("Porrel test", WindowSize::Screen);
    // A fatal failure in SetUp keeps the test body from running, so the bodies use window without
    // a check.
    ASSERT_NE(window, nullptr);
    canvas = MakeCanvas("Canvas", 0);
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }
  void TearDown() override {
    // The window is closed while the engine still stands, the reverse of the order in SetUp.
    window.reset();
    EngineTest::TearDown();
  }
  Image* AddImage(const char* name, GameObject* parent, Vector2 centre, Vector2 size, Color color) {
    Image* image = MakeRect(name, parent, centre, size)->AddComponent<Image>();
    image->SetColor(color);
    return image;
  }
  // A left click at a screen point (from the bottom left), through SDL's event queue.
  void Click(Vector2 at) { ClickWindow(window.get(), at); }
  // Takes the window as a parameter because one test opens its own in place of the fixture's. The
  // height is asked for on each call, since the flip of y depends on it and that test resizes the
  // window.
  static void ClickWindow(Window* window, Vector2 at) {
    int height = 0;
    SDL_GetWindowSize(window->sdlWindow(), nullptr, &height);
    // A press and its release go in together, with no frame between them.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(window->sdlWindow());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = static_cast<int>(at.x);
      // For example, y 60 in a window 320 high becomes 260 from the top.
      e.button.y = height - static_cast<int>(at.y);
      // SDL copies the event into its queue, so a local one is enough.
      SDL_PushEvent(&e);
    }
  }
  void Push(SDL_Event e) { SDL_PushEvent(&e); }
  // Builds a window event for the fixture's window without queuing it; the caller passes it to
  // Push.
  SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window->sdlWindow());
    e.window.event = what;
    return e;
  }

  std::unique_ptr<Window> window;
  GameObject* canvas = nullptr;
};

// The screen point at the middle of an object's rectangle as it is drawn now.
Vector2 DrawnCentre(GameObject* object) {
  Vector3 corners[4];
  object->rectTransform()->GetWorldCorners(corners);
  // Corners 0 and 2 lie opposite each other, so the point halfway between them is the centre.
  return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

// RGBA of a screenshot's pixel, at a screen point from the bottom left.
class Picture {
 public:
  // A file that cannot be read leaves surface_ null, so callers check loaded() before they call
  // At.
  explicit Picture(const std::string& file) {
    if (SDL_Surface* read = IMG_Load(file.c_str())) {
      // RGBA32 puts the bytes in memory as red, green, blue, alpha on any byte order, which lets
      // At read them one by one. The conversion makes a new surface, so the one that was read is
      // freed here.
      surface_ = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(read);
    }
  }
  // SDL_FreeSurface accepts null, so a picture that failed to load needs no special case.
  ~Picture() { SDL_FreeSurface(surface_); }
  bool loaded() const { return surface_ != nullptr; }
  // There is no range check: x and y must lie inside the picture.
  Color32 At(int x, int y) const {
    // Row 0 is the top of the image, so y 0 in a picture 320 high reads row 319. Rows are pitch
    // bytes apart, which can be more than width * 4.
    const auto* row =
        static_cast<const uint8_t*>(surface_->pixels) + (surface_->h - 1 - y) * surface_->pitch;
    const uint8_t* p = row + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

TEST_F(WindowTest, AScreenshotShowsTheScene) {
  AddImage("red", canvas, {60, 260}, {80, 40}, {1, 0, 0, 1});
  GameObject* labelObject = MakeRect("label", canvas, {120, 160}, {200, 50});
  auto* label = labelObject->AddComponent<TextLabel>();
  label->SetText("Porrel");
  label->SetFontSize(32);
  label->SetColor({0, 1, 0, 1});
  GameObject* hidden = MakeRect("hidden", canvas, {180, 60}, {60, 60});
  // The alpha is set on the parent, while the white image inside it is opaque itself, so this
  // tests that a group's alpha reaches its children.
  hidden->AddComponent<CanvasGroup>()->SetAlpha(0);
  AddImage("hidden image", hidden, {180, 60}, {40, 40}, {1, 1, 1, 1});
  AddImage("under", canvas, {60, 60}, {60, 60}, {1, 1, 1, 1});
  AddImage("over", MakeCanvas("Front", 3), {60, 60}, {30, 30}, {0, 0, 1, 1});

  const std::string file = (dataDir() / "window.png").string();
  // Run draws the three frames, writes the picture and returns 0, so no closing event is needed to
  // end it.
  ASSERT_EQ(window->Run(WindowOptions::FromArguments({"--screenshot", file, "--frames", "3"})), 0);
  Picture shot(file);
  ASSERT_TRUE(shot.loaded());
  EXPECT_EQ(shot.At(60, 260), (Color32{255, 0, 0, 255})) << "the image in its rectangle";
  // The red image is 80 wide around x 60, from 20 to 100, so x 10 lies just beside it.
  EXPECT_EQ(shot.At(10, 260), (Color32{0, 0, 0, 255})) << "and nothing beside it";
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Color32 c = shot.At(x, y);
      // Faint edge pixels of the letters are skipped too, as their green is below 128, and white
      // fails on its red.
      if (c.g < 128 || c.r > 64 || c.b > 64) continue;  // green only: the text
      (x >= 20 && x < 220 && y >= 135 && y < 185 ? inside : outside)++;
    }
  EXPECT_GT(inside, 100) << "the text's pixels are in its label's rectangle";
  EXPECT_EQ(outside, 0) << "and none are outside it";
  EXPECT_EQ(shot.At(180, 60), (Color32{0, 0, 0, 255})) << "a group at alpha 0 draws nothing";
  EXPECT_EQ(shot.At(60, 60), (Color32{0, 0, 255, 255})) << "the higher sorting order on top";
  // The white square reaches from 30 to 90 and the blue one from 45 to 75, so at 80 the lower
  // canvas shows.
  EXPECT_EQ(shot.At(80, 80), (Color32{255, 255, 255, 255}));
}

TEST_F(WindowTest, AFrameThatWouldLookAsTheLastIsNeitherDrawnNorPresented) {
  Image* image = AddImage("red", canvas, {60, 60}, {40, 40}, {1, 0, 0, 1});
  // One turn of the loop in parts: events, engine phases, present. It leaves the decision whether
  // to present to the window, which the test follows through framesPresented.
  const auto frame = [&] {
    ASSERT_TRUE(window->PumpEvents());
    Frames(1);
    window->Present();
  };
  // Until the window's own first events (shown, exposed) have come and gone.
  uint64_t shown = 0;
  // Waits for ten frames in a row without a present, as a late event from the display would
  // otherwise be counted below. Any present sets the count back to 0, and 300 frames is the limit.
  for (int still = 0, i = 0; still < 10 && i < 300; ++i) {
    frame();
    still = window->framesPresented() == shown ? still + 1 : 0;
    shown = window->framesPresented();
  }
  ASSERT_GE(shown, 1u);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(window->framesPresented(), shown) << "nothing changed";
  image->SetColor({0, 0, 1, 1});
  frame();
  // The second frame shows that the change is not presented again.
  frame();
  EXPECT_EQ(window->framesPresented(), shown + 1) << "a change is presented once";
  // The scene is unchanged here, so the event alone has to cause the present.
  Push(WindowEvent(SDL_WINDOWEVENT_EXPOSED));
  frame();
  EXPECT_EQ(window->framesPresented(), shown + 2) << "an uncovered window shows it again";
  // Presents nothing, so the screenshot after it must still come out complete, with the blue set
  // earlier.
  frame();
  const std::string file = (dataDir() / "still.png").string();
  ASSERT_TRUE(window->SaveScreenshot(file)) << "of a frame that was not drawn again";
  Picture shot(file);
  ASSERT_TRUE(shot.loaded());
  EXPECT_EQ(shot.At(60, 60), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(shot.At(10, 10), (Color32{0, 0, 0, 255}));
}

TEST_F(WindowTest, AClickRaisesAButtonsClickOnceAndACoveredOneNever) {
  Image* buttonImage = AddImage("button", canvas, {60, 60}, {80, 40}, {1, 1, 1, 1});
  int clicks = 0;
  [[maybe_unused]] const Subscription s =
      buttonImage->gameObject()->AddComponent<Button>()->onClick().AddListener([&] { ++clicks; });
  Image* tile = AddImage("tile", canvas, {180, 250}, {60, 60}, {1, 1, 1, 1});
  int tileClicks = 0;
  [[maybe_unused]] const Subscription t =
      tile->gameObject()->AddComponent<Button>()->onClick().AddListener([&] { ++tileClicks; });
  // Added last on the same canvas, it lies in front, and at 70 by 70 it hides the whole 60 by 60
  // tile. It has no button of its own, yet it keeps the click from the tile.
  AddImage("cover", canvas, {180, 250}, {70, 70}, {0.5f, 0.5f, 0.5f, 1});

  Click({60, 60});
  Click({180, 250});
  ASSERT_TRUE(window->PumpEvents());
  // More frames than one click needs, so that a click raised a second time would show up in the
  // count.
  Frames(3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(tileClicks, 0);
}

TEST_F(WindowTest, KeysAndTypedTextReachTheEngine) {
  auto* field = MakeRect("field", canvas, {120, 160}, {200, 40})->AddComponent<InputField>();
  field->gameObject()->AddComponent<Image>();
  // Gives the field the focus. It is queued ahead of the text, and the order matters because the
  // pump takes the events in turn.
  Click({120, 160});
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = SDL_GetWindowID(window->sdlWindow());
  // Five bytes for three characters: the last one takes three bytes, and a single backspace has to
  // remove them together.
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "ab\xE4\xB8\xAD");
  Push(text);
  SDL_Event backspace{};
  backspace.type = SDL_KEYDOWN;
  backspace.key.keysym.sym = SDLK_BACKSPACE;
  Push(backspace);
  SDL_Event escape = backspace;
  escape.key.keysym.sym = SDLK_ESCAPE;
  Push(escape);
  ASSERT_TRUE(window->PumpEvents());
  // No frame has run yet, so focusing, typing and deleting have all happened within PumpEvents.
  EXPECT_EQ(field->text(), "ab") << "the wide character went whole";
  Frames(1);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "the back key, in the frame after";
  Frames(1);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
}

TEST_F(WindowTest, FocusMinimisingAndClosingReachTheApplication) {
  // Taken out before the handlers are added, so that they do not end up in the lists.
  ASSERT_TRUE(window->PumpEvents());  // the window's own first events
  std::vector<bool> focus, pause;
  [[maybe_unused]] const Subscription f =
      Application::focusChanged().Add([&](bool b) { focus.push_back(b); });
  [[maybe_unused]] const Subscription p =
      Application::pauseChanged().Add([&](bool b) { pause.push_back(b); });
  // Focus lost and minimised are each sent twice, and the repeats must raise nothing: two changes
  // of focus and two of pause remain.
  for (Uint8 what :
       {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED,
        SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED})
    Push(WindowEvent(what));
  ASSERT_TRUE(window->PumpEvents());
  EXPECT_EQ(focus, (std::vector<bool>{false, true})) << "one notification for each change";
  EXPECT_EQ(pause, (std::vector<bool>{true, false})) << "one pause for a minimised window";
  Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
  // RunFrame takes the events itself, so it meets the close event without a PumpEvents before it.
  EXPECT_FALSE(window->RunFrame()) << "no frame once the window closed";
  EXPECT_TRUE(Application::quitRequested());
  EXPECT_EQ(window->Run(), 0) << "a run after quitting ends at once";
}

// Fitted to the display (xvfb-run's screen of 1024 by 768), the window takes the configured
// screen's aspect at the largest size there is room for; a canvas laid out for the configured
// size fills it, and a click lands on what is drawn under it, before and after a resize.
TEST_F(WindowTest, AFittedWindowTakesTapsWhereItDrawsAtEverySize) {
  // The fixture's window makes way for the fitted one, and the reset in TearDown then finds the
  // pointer already empty.
  window.reset();
  Screen::SetResolution(kWidth, kHeight);
  std::unique_ptr<Window> fitted = Window::Open("Porrel fitted", WindowSize::FitDisplay);
  ASSERT_NE(fitted, nullptr);
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  // The sizes below hold for this height alone, so another display stops the test here.
  ASSERT_EQ(usable.h, 768) << "the test's display";
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSize(fitted->sdlWindow(), &w, &h);
  SDL_GetWindowPosition(fitted->sdlWindow(), &x, &y);
  // The height decides: 768 * 240 / 320 = 576.
  EXPECT_EQ(w, 576);
  EXPECT_EQ(h, 768);
  EXPECT_EQ(x, (usable.w - 576) / 2) << "in the middle of the display";
  EXPECT_EQ(Screen::width(), 576) << "the screen is the window's";

  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {kWidth, kHeight};
  // Expand has to keep the whole 240 by 320 layout in view. At 700 by 300 that means shrinking it
  // to the height, by 300 / 320, and leaving the spare width at the sides.
  scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
  // Laid out for the configured size, bottom left at the canvas's centre less half of it.
  const auto place = [](Vector2 p) { return p - Vector2{kWidth / 2.0f, kHeight / 2.0f}; };
  GameObject* top = GameObject::Create("top", canvas, TransformKind::Rect);
  top->rectTransform()->SetSizeDelta({60, 40});
  top->rectTransform()->SetAnchoredPosition(place({200, 290}));
  top->AddComponent<Image>()->SetColor({1, 0, 0, 1});
  int clicks = 0;
  [[maybe_unused]] const Subscription s =
      top->AddComponent<Button>()->onClick().AddListener([&] { ++clicks; });
  // Sits near the opposite corner from the button, so the two together show that neither end of
  // the layout is cut off. It has no button and serves as the place where a click must not count.
  GameObject* behind = GameObject::Create("behind", canvas, TransformKind::Rect);
  behind->rectTransform()->SetSizeDelta({20, 20});
  behind->rectTransform()->SetAnchoredPosition(place({40, 30}));
  behind->AddComponent<Image>()->SetColor({0, 0, 1, 1});

  struct Size {
    int width, height;
  };
  // The window's present size comes first, then one much wider and one much taller than the
  // layout.
  for (const Size size : {Size{576, 768}, Size{700, 300}, Size{300, 700}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    SDL_SetWindowSize(fitted->sdlWindow(), size.width, size.height);
    // A resize goes through the display and may arrive later, so events are pumped until the
    // screen has the new width.
    ASSERT_TRUE(RunUntil([&] { return fitted->PumpEvents() && Screen::width() == size.width; }, 5));
    Frames(1);  // the canvas fits the screen in the layout phase and is drawn
    const std::string file = (dataDir() / "fitted.png").string();
    ASSERT_TRUE(fitted->SaveScreenshot(file));
    Picture shot(file);
    ASSERT_TRUE(shot.loaded());
    // Asked for again at each size, after the frame, because the canvas's scale has changed.
    const Vector2 at = DrawnCentre(top);
    EXPECT_EQ(shot.At(static_cast<int>(at.x), static_cast<int>(at.y)), (Color32{255, 0, 0, 255}))
        << "the button is drawn at its place";
    const Vector2 corner = DrawnCentre(behind);
    EXPECT_EQ(shot.At(static_cast<int>(corner.x), static_cast<int>(corner.y)),
              (Color32{0, 0, 255, 255}))
        << "and the whole layout shows, the corner included";
    // The count carries over from one size to the next, so the difference is compared.
    const int before = clicks;
    ClickWindow(fitted.get(), at);
    ClickWindow(fitted.get(), corner);
    ASSERT_TRUE(fitted->PumpEvents());
    Frames(1);
    EXPECT_EQ(clicks, before + 1) << "the click at the drawn button reaches it, once";
  }
}

TEST_F(WindowTest, TheScreenAndRootCanvasesFollowTheWindowSize) {
  SDL_SetWindowSize(window->sdlWindow(), 300, 200);
  ASSERT_TRUE(RunUntil([&] { return window->PumpEvents() && Screen::width() == 300; }));
  Frames(1);  // root canvases fit the screen in the layout phase
  EXPECT_EQ(Screen::width(), 300);
  EXPECT_EQ(Screen::height(), 200);
  // This canvas has no scaler, so one of its units is one pixel and its width is the window's.
  EXPECT_EQ(canvas->rectTransform()->rect().width, 300);
}

}  // namespace
