/*
 * Draws small interface scenes into an offscreen output and checks the pixels, the frame's
 * counters and the error log. The fixture prepares the engine, the screen size and a root canvas;
 * a test hangs images or labels on that canvas, draws, then reads the output back. Pixels and
 * counters belong to the last frame drawn, so a scene change has to be followed by another draw
 * before it can be checked. Where the engine must act first, as after a release, Frames(1) comes
 * before that draw. Output rows count from the top and scene positions from the bottom, so a read
 * at a scene position has to flip y.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_renderer.h"
#include "tests/engine/render/scene_fixture.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;
using porrel::testing::MakeCanvas;
using porrel::testing::MakePng;
using porrel::testing::MakeRect;
using porrel::testing::MakeSprite;

// Used as width and height of both the screen and the output, so one interface unit is one pixel
// and expected pixels follow from a rectangle's centre and size.
constexpr int kSize = 200;
constexpr Color32 kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};
constexpr Color32 kBackground{0, 0, 0, 255};

class RendererTest : public porrel::testing::EngineTest {
 protected:
  // The engine comes up first, then the screen gets the output's size, then the canvas is made for
  // that screen. A different screen size would break the one unit to one pixel match that the
  // tests count on.
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetResolution(kSize, kSize);
    canvas = MakeCanvas("Canvas", 0);
  }
  // The pixel at a screen point given from the bottom left, like the interface's positions.
  Color32 At(float x, float y) {
    // Row 0 is the top one, so At(50, 150) reads column 50 of row 200 - 1 - 150 = 49. Fractions
    // are cut off, not rounded.
    return out.PixelAt(static_cast<int>(x), kSize - 1 - static_cast<int>(y));
  }
  // Siblings draw in the order they are added, so the order of calls in a test decides which image
  // covers which. The image is returned so that a sprite or a rotation can be added.
  Image* AddImage(const char* name, GameObject* parent, Vector2 centre, Vector2 size, Color color) {
    Image* image = MakeRect(name, parent, centre, size)->AddComponent<Image>();
    image->SetColor(color);
    return image;
  }
  // A green label of 180 by 60 in the middle of the screen.
  TextLabel* AddLabel(const char* text) {
    auto* label = MakeRect("label", canvas, {100, 100}, {180, 60})->AddComponent<TextLabel>();
    // The ink checks read the green channel alone, so label text has to be green on a background
    // without green.
    label->SetColor({0, 1, 0, 1});
    label->SetFontSize(28);
    label->SetText(text);
    return label;
  }

  // Built with the fixture object, before SetUp runs; the canvas can exist only after it, hence
  // the null until then.
  OffscreenRenderer out{kSize, kSize};
  GameObject* canvas = nullptr;
};

// The rectangle spans x 30 to 70 and y 140 to 160. The probes sit a pixel or two from those edges,
// so a shift or a wrong size of a few pixels fails.
TEST_F(RendererTest, ImagesFillTheirRectanglesWithTheirColour) {
  AddImage("red", canvas, {50, 150}, {40, 20}, {1, 0, 0, 1});
  out.DrawFrame();
  EXPECT_EQ(At(50, 150), kRed);
  EXPECT_EQ(At(31, 141), kRed) << "inside, near the bottom left corner";
  EXPECT_EQ(At(28, 150), kBackground) << "left of the rectangle";
  EXPECT_EQ(At(50, 162), kBackground) << "above it";
  EXPECT_EQ(out.renderer().lastFrame().drawCalls, 1);
}

TEST_F(RendererTest, SpritesShowTheirImageUprightAndTinted) {
  // The top 4 rows are red and the other 4 blue. Drawn 80 high from y 10 to 90, the colours meet
  // at y 50, so probes at 80 and 20 tell upright from upside down.
  auto sprite = MakeSprite(MakePng(8, 8, kRed, kBlue, 4), 8, 8);
  Image* upright = AddImage("sprite", canvas, {50, 50}, {80, 80}, Color::white());
  upright->SetSprite(sprite.get());
  Image* tinted = AddImage("tinted", canvas, {150, 50}, {80, 80}, {0, 1, 1, 1});
  tinted->SetSprite(sprite.get());
  out.DrawFrame();
  EXPECT_EQ(At(50, 80), kRed) << "the image's top rows at the top";
  EXPECT_EQ(At(50, 20), kBlue);
  // Tinting multiplies channel by channel: (255, 0, 0) times (0, 1, 1) is black. That is also the
  // background's colour, so the blue probe further down is what shows that the tinted sprite was
  // drawn.
  EXPECT_EQ(At(150, 80), (Color32{0, 0, 0, 255})) << "red times cyan";
  EXPECT_EQ(At(150, 20), kBlue);
  EXPECT_EQ(out.renderer().lastFrame().textureSwitches, 0) << "one texture all along";
}

// The same colour but for the blitters' rounding.
bool Near(Color32 a, Color32 b) {
  // Allows a difference of 2 in each colour channel, so 128 and 130 match but 128 and 131 do not.
  // Alpha is not compared.
  return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

TEST_F(RendererTest, LaterFramesDrawTheSamePixels) {
  // From the second frame on, the software renderer draws scaled and tinted sprites from
  // copies it made of them.
  auto sprite = MakeSprite(MakePng(8, 8, kRed, {0, 0, 255, 128}, 3), 8, 8);
  // Untinted, coloured and half transparent. The sprites centre on x 35, 100 and 165 and are 50
  // wide, so they leave gaps and each blends with the plain background alone.
  const Color tints[] = {Color::white(), {0.5f, 1, 0.25f, 1}, {1, 1, 1, 0.5f}};
  for (int i = 0; i < 3; ++i)
    AddImage("sprite", canvas, {35.0f + 65 * i, 100}, {50, 70}, tints[i])->SetSprite(sprite.get());
  out.DrawFrame();
  // Kept row by row from the top, so pixel (x, y) is at y * kSize + x; the comparison below relies
  // on that order.
  std::vector<Color32> first;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) first.push_back(out.PixelAt(x, y));
  for (int frame = 0; frame < 3; ++frame) {
    out.DrawFrame();
    // Differences are counted and checked once per frame, so a bad frame gives one failure with
    // its extent instead of up to 40000. The loop starts after the first draw, hence frame + 2 in
    // the message.
    size_t differing = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        differing += !Near(out.PixelAt(x, y), first[static_cast<size_t>(y * kSize + x)]);
    EXPECT_EQ(differing, 0u) << "frame " << frame + 2;
  }
}

// All the output's pixels.
std::vector<Color32> Pixels(const OffscreenRenderer& out) {
  // Row by row, so two results can be compared with == as long as both outputs have the same size.
  std::vector<Color32> pixels;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) pixels.push_back(out.PixelAt(x, y));
  return pixels;
}

// An 8 by 8 PNG whose pixel (x, y), from the top left, is `colour(x, y)`.
std::string PaintedPng(const std::function<Color32(int, int)>& colour) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const Color32 c = colour(x, y);
      const SDL_Rect pixel{x, y, 1, 1};
      // SDL_FillRect stores the mapped value without blending, so a translucent colour keeps its
      // alpha in the PNG.
      SDL_FillRect(s, &pixel, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    }
  std::string png = porrel::testing::EncodePng(s);
  SDL_FreeSurface(s);
  return png;
}

// Two renderers draw the same scene, one with culling off as the reference. Equal pixels show that
// leaving images out changed nothing; the hidden count shows how many were left out, so culling
// too little fails as well as culling too much.
TEST_F(RendererTest, WhatCannotShowIsLeftOutAndTheFrameShowsTheSame) {
  OffscreenRenderer everything{kSize, kSize};
  everything.renderer().SetCulling(false);
  // Its top quarter transparent, the rest opaque: drawn at 80 by 80, the top 20 pixels.
  auto sprite = MakeSprite(MakePng(8, 8, {0, 0, 0, 0}, kGreen, 2), 8, 8);
  // Opaque between translucent edges two pixels wide; and, row by row, translucent up to the
  // row's own column and opaque from there, so that no two rows are opaque alike.
  constexpr Color32 kGlass{0, 0, 255, 128};
  // Columns 0, 1, 6 and 7 are translucent and 2 to 5 opaque. At 80 by 80 that is 20 pixels of
  // glass, 40 opaque, 20 of glass.
  auto framed =
      MakeSprite(PaintedPng([&](int x, int) { return x < 2 || x >= 6 ? kGlass : kGreen; }), 8, 8);
  // Row 0 is opaque throughout; row 3 is translucent in columns 0 to 2; row 7 is opaque in column
  // 7 alone.
  auto stairs = MakeSprite(PaintedPng([&](int x, int y) { return x < y ? kGlass : kGreen; }), 8, 8);
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  struct Case {
    const char* what;
    std::function<void(GameObject*)> build;
    // In the first frame, scaled as it goes (where a pixel may come from one source pixel
    // beyond its own), then from scaled copies (whose pixels are known).
    int hidden[2];
    // The default suits the cases that leave it out: an opaque clear.
    float clearAlpha = 1;
  } cases[] = {
      {"under an opaque image of its size",
       [&](GameObject* c) {
         AddImage("under", c, {100, 100}, {40, 40}, red);
         AddImage("over", c, {100, 100}, {40, 40}, blue);
       },
       {1, 1}},
      {"under two opaque halves",
       [&](GameObject* c) {
         // The halves span x 80 to 100 and 100 to 120. Neither covers the red image from 80 to 120
         // alone, so covers have to be added up for it to count as hidden.
         AddImage("under", c, {100, 100}, {40, 40}, red);
         AddImage("left", c, {90, 100}, {20, 40}, blue);
         AddImage("right", c, {110, 100}, {20, 40}, {0, 1, 0, 1});
       },
       {1, 1}},
      {"a pixel out from under",
       [&](GameObject* c) {
         AddImage("under", c, {100, 100}, {40, 40}, red);
         // Covers x 81 to 121, which leaves column 80 of the red image in sight.
         AddImage("over", c, {101, 100}, {40, 40}, blue);
       },
       {0, 0}},
      {"under a cover at half alpha",
       [&](GameObject* c) {
         AddImage("under", c, {100, 100}, {40, 40}, red);
         AddImage("over", c, {100, 100}, {60, 60}, {0, 0, 1, 0.5f});
       },
       {0, 0}},
      {"under a cover in a fading group",
       [&](GameObject* c) {
         AddImage("under", c, {100, 100}, {40, 40}, red);
         GameObject* group = MakeRect("group", c, {100, 100}, {60, 60});
         // Close to opaque is not opaque: 0.99 of 255 is about 252, so a little of the red still
         // comes through.
         group->AddComponent<CanvasGroup>()->SetAlpha(0.99f);
         AddImage("over", group, {100, 100}, {60, 60}, blue);
       },
       {0, 0}},
      {"under a cover turned a little",
       [&](GameObject* c) {
         AddImage("under", c, {100, 100}, {40, 40}, red);
         // Even turned by 5 degrees the 80 by 80 cover reaches over the whole 40 by 40 image, yet
         // the expected count is 0: a turned image is not counted as a cover.
         AddImage("over", c, {100, 100}, {80, 80}, blue)
             ->transform()
             ->SetLocalEulerAngles({0, 0, 5});
       },
       {0, 0}},
      {"under the opaque part of a scaled sprite",
       [&](GameObject* c) {
         // The sprite spans y 60 to 140 and is opaque from 60 to 120; the red image lies at y 80
         // to 100, well inside that part.
         AddImage("under", c, {100, 90}, {20, 20}, red);
         AddImage("over", c, {100, 100}, {80, 80}, Color::white())->SetSprite(sprite.get());
       },
       {1, 1}},
      {"under its transparent part",
       [&](GameObject* c) {
         // Lies at y 127 to 137, within the sprite's transparent stretch from 120 to 140.
         AddImage("under", c, {100, 132}, {20, 10}, red);
         AddImage("over", c, {100, 100}, {80, 80}, Color::white())->SetSprite(sprite.get());
       },
       {0, 0}},
      {"under the same sprite",
       [&](GameObject* c) {
         // What this one shows ends exactly where the cover's opaque part ends, with no pixel to
         // spare. It is therefore expected to count as hidden only in the second frame, when the
         // edge is known exactly.
         AddImage("under", c, {100, 100}, {80, 80}, red)->SetSprite(sprite.get());
         AddImage("over", c, {100, 100}, {80, 80}, Color::white())->SetSprite(sprite.get());
       },
       {0, 1}},
      {"under an opaque image over the whole output, as the clear is",
       [&](GameObject* c) {
         AddImage("under", c, {100, 100}, {40, 40}, red);
         // The clear is covered as well, but the count stays at 1: it is about images.
         AddImage("over", c, {100, 100}, {kSize, kSize}, blue);
       },
       {1, 1}},
      // From scaled copies, at their own size, sprites go out in pieces: where they show, the
      // opaque middles written and the edges blended.
      {"with translucent edges beside an opaque middle",
       [&](GameObject* c) {
         AddImage("under", c, {100, 100}, {100, 100}, red);
         AddImage("over", c, {100, 100}, {80, 80}, Color::white())->SetSprite(framed.get());
       },
       {0, 0}},
      {"opaque on other columns in each row",
       [&](GameObject* c) {
         AddImage("under", c, {100, 100}, {100, 100}, red);
         AddImage("over", c, {100, 100}, {80, 80}, Color::white())->SetSprite(stairs.get());
       },
       {0, 0}},
      {"showing on both sides of a cover",
       [&](GameObject* c) {
         // The cover takes x 70 to 130 out of 10 to 190. At this width the sprite's glass edges
         // are 45 pixels wide, so each side that still shows has 45 blended pixels and 15 opaque
         // ones.
         AddImage("under", c, {100, 100}, {180, 40}, red);
         AddImage("sprite", c, {100, 100}, {180, 40}, Color::white())->SetSprite(framed.get());
         AddImage("over", c, {100, 100}, {60, 60}, blue);
       },
       {0, 0}},
      {"partly off the output",
       [&](GameObject* c) {
         // Spans x -40 to 60 and y 140 to 240, so it is cut at the left and top edges; the sprite
         // over it is cut there too, in the middle of its steps.
         AddImage("under", c, {10, 190}, {100, 100}, red);
         AddImage("over", c, {10, 190}, {80, 80}, Color::white())->SetSprite(stairs.get());
       },
       {0, 0}},
      {"tinted, partly under a cover",
       [&](GameObject* c) {
         AddImage("under", c, {100, 100}, {100, 100}, red);
         // At alpha 0.75 the sprite's middle is no longer opaque, so all of it has to be blended.
         // The blue cover hides its lower right quarter.
         AddImage("sprite", c, {100, 100}, {80, 80}, {1, 1, 1, 0.75f})->SetSprite(framed.get());
         AddImage("over", c, {120, 80}, {40, 40}, blue);
       },
       {0, 0}},
      {"under an opaque image, on a clear that is not opaque",
       [&](GameObject* c) {
         // The same images as in the first case; the clear's alpha alone turns the expected count
         // from 1 to 0.
         AddImage("under", c, {100, 100}, {40, 40}, red);
         AddImage("over", c, {100, 100}, {40, 40}, blue);
       },
       {0, 0},
       0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for each case on both renderers, since the colour stays until it is set again and a
    // difference between the two would show up as differing pixels.
    out.renderer().SetClearColor({0, 0, 0, c.clearAlpha});
    everything.renderer().SetClearColor({0, 0, 0, c.clearAlpha});
    GameObject* scene = MakeRect("scene", canvas, {100, 100}, {200, 200});
    c.build(scene);
    for (int frame = 0; frame < 2; ++frame) {
      out.DrawFrame();
      everything.DrawFrame();
      EXPECT_EQ(Pixels(out), Pixels(everything)) << "frame " << frame;
      EXPECT_EQ(out.renderer().lastFrame().hidden, c.hidden[frame]) << "frame " << frame;
    }
    // The next case needs an empty canvas: images left over would change its pixels and its hidden
    // counts.
    Destroy(scene);
    Frames(1);
  }
}

// The changes run in order on one scene and build on each other: setting the same text again needs
// the "Ho" before it, and showing the group needs it hidden first. A new entry must fit the state
// the earlier ones leave.
TEST_F(RendererTest, AFrameIsDrawnAgainOnlyWhenItsPictureWouldChange) {
  Image* image = AddImage("image", canvas, {50, 50}, {40, 40}, {1, 0, 0, 1});
  TextLabel* label = AddLabel("Hi");
  GameObject* group = MakeRect("group", canvas, {150, 150}, {40, 40});
  CanvasGroup* fade = group->AddComponent<CanvasGroup>();
  AddImage("in the group", group, {150, 150}, {20, 20}, Color::white());
  auto sprite = MakeSprite(MakePng(8, 8, kBlue, kBlue, 4), 8, 8);
  Renderer& renderer = out.renderer();
  // Later answers are relative to the last frame drawn, so without this one even "nothing" would
  // have something to draw.
  ASSERT_TRUE(renderer.DrawFrameIfChanged()) << "the first frame";
  struct Change {
    const char* what;
    std::function<void()> make;
    bool draws;
  } changes[] = {
      {"nothing", [] {}, false},
      {"moved by a quarter of a pixel",
       [&] {
         // Less than a pixel still counts as a change of picture, even if rounding might hide it.
         image->transform()->SetLocalPosition(image->transform()->localPosition() +
                                              Vector3{0.25f, 0, 0});
       },
       true},
      {"coloured",
       [&] {
         image->SetColor({0, 1, 0, 1});
       },
       true},
      {"faded", [&] { fade->SetAlpha(0.5f); }, true},
      {"a text changed", [&] { label->SetText("Ho"); }, true},
      {"the same text set again", [&] { label->SetText("Ho"); }, false},
      {"a sprite arrived", [&] { image->SetSprite(sprite.get()); }, true},
      {"hidden", [&] { group->SetActive(false); }, true},
      {"shown again", [&] { group->SetActive(true); }, true},
      {"an image made",
       [&] {
         AddImage("new", canvas, {150, 40}, {10, 10}, Color::white());
       },
       true},
      {"the clear colour",
       [&] {
         renderer.SetClearColor({0, 0, 0.2f, 1});
       },
       true},
      {"the output lost", [&] { renderer.Invalidate(); }, true},
      {"the screen resized", [] { Screen::SetResolution(kSize, kSize / 2); }, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.make();
    Frames(1);
    EXPECT_EQ(renderer.DrawFrameIfChanged(), c.draws);
    // Having drawn, the renderer must settle; a change that stayed pending would redraw an idle
    // screen forever.
    EXPECT_FALSE(renderer.DrawFrameIfChanged()) << "and not again after";
  }
}

TEST_F(RendererTest, CanvasGroupsFadeAndAtZeroDrawNothing) {
  GameObject* hidden = MakeRect("hidden", canvas, {100, 100}, {200, 200});
  hidden->AddComponent<CanvasGroup>()->SetAlpha(0);
  AddImage("inside hidden", hidden, {50, 50}, {40, 40}, {1, 0, 0, 1});
  GameObject* half = MakeRect("half", canvas, {100, 100}, {200, 200});
  half->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  AddImage("inside half", half, {150, 150}, {40, 40}, {1, 1, 1, 1});
  out.DrawFrame();
  EXPECT_EQ(At(50, 50), kBackground);
  const Color32 faded = At(150, 150);
  // White at half alpha over black: 255 * 0.5 = 127.5, give or take the blitter's rounding.
  EXPECT_NEAR(faded.r, 128, 2);
  EXPECT_EQ(out.renderer().lastFrame().quads, 1) << "nothing is sent for the hidden image";
}

// On the line y = 100, blue spans x 70 to 130, red 50 to 150 and green 70 to 90. At x 75 blue and
// green overlap, so that probe shows whether canvas order beats sibling order.
TEST_F(RendererTest, HigherSortingOrderIsOnTopThenHierarchyOrder) {
  GameObject* front = MakeCanvas("Front", 5);  // made after, but the larger order wins anyway
  AddImage("blue", front, {100, 100}, {60, 60}, {0, 0, 1, 1});
  AddImage("red", canvas, {100, 100}, {100, 100}, {1, 0, 0, 1});
  AddImage("green over red", canvas, {80, 100}, {20, 20}, {0, 1, 0, 1});
  GameObject* back = MakeCanvas("Back", -1);
  AddImage("behind", back, {100, 100}, {200, 200}, {1, 1, 1, 1});
  out.DrawFrame();
  EXPECT_EQ(At(100, 100), kBlue);
  EXPECT_EQ(At(60, 100), kRed) << "outside the front canvas's image";
  EXPECT_EQ(At(75, 100), kBlue) << "the front image covers the later sibling";
  EXPECT_EQ(At(10, 10), (Color32{255, 255, 255, 255}));
  // Raises the first canvas from 0 above the front one's 5. The new order has to take effect at
  // the next draw, with nothing rebuilt by the test.
  canvas->GetComponent<Canvas>()->SetSortingOrder(10);
  out.DrawFrame();
  EXPECT_EQ(At(100, 100), kRed);
  EXPECT_EQ(At(75, 100), kGreen) << "later in the hierarchy draws later";
}

// The panel spans x 20 to 180 and y 70 to 130. Stretched as a whole, the left border would be 10 *
// 160 / 30 = 53 pixels wide and the top one 20, so x 35 and y 115 would be red; sliced, both are
// green.
TEST_F(RendererTest, SlicedSpritesKeepTheirBordersUnstretched) {
  // 30 by 30: a 10-pixel red frame around a green centre.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 30, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
  const SDL_Rect centre{10, 10, 10, 10};
  SDL_FillRect(s, &centre, SDL_MapRGBA(s->format, 0, 255, 0, 255));
  auto sprite = MakeSprite(porrel::testing::EncodePng(s), 30, 30);
  SDL_FreeSurface(s);
  sprite->SetBorder({10, 10, 10, 10});
  AddImage("panel", canvas, {100, 100}, {160, 60}, Color::white())->SetSprite(sprite.get());
  out.DrawFrame();
  EXPECT_EQ(At(25, 100), kRed) << "5 pixels into the left border";
  EXPECT_EQ(At(35, 100), kGreen) << "15 pixels in: the stretched centre";
  EXPECT_EQ(At(165, 100), kGreen);
  EXPECT_EQ(At(175, 100), kRed);
  EXPECT_EQ(At(100, 125), kRed) << "the top border keeps its 10 pixels";
  EXPECT_EQ(At(100, 115), kGreen);
}

// Every lit pixel of a label lies in the box of one of its characters, and every visible
// character lights pixels inside its box.
void ExpectInkInCharacterBoxes(OffscreenRenderer& out, TextLabel& label) {
  const TextInfo& info = label.textInfo();
  std::vector<Rect> boxes;
  for (const TextCharacterInfo& ch : info.characterInfo) {
    if (!ch.isVisible) continue;
    // The layout gives corners in the label's own space, while pixels are compared in screen
    // units. A box made from two corners fits labels that are not turned.
    const Vector3 bl = label.transform()->TransformPoint(ch.bottomLeft);
    const Vector3 tr = label.transform()->TransformPoint(ch.topRight);
    boxes.push_back({bl.x, bl.y, tr.x - bl.x, tr.y - bl.y});
  }
  std::vector<int> lit(boxes.size(), 0);
  int stray = 0;
  for (int py = 0; py < kSize; ++py)
    for (int px = 0; px < kSize; ++px) {
      // Faint pixels at the smoothed edges of glyphs are passed over; half green or more counts as
      // ink.
      if (out.PixelAt(px, py).g < 128) continue;
      // The pixel's centre, with y flipped: row 0 gives 199.5 and row 199 gives 0.5.
      const Vector2 p{static_cast<float>(px) + 0.5f, static_cast<float>(kSize - py) - 0.5f};
      bool inside = false;
      // Each box is tried, with no stop at the first match, because neighbouring boxes with their
      // one pixel margin can overlap and both may claim the pixel.
      for (size_t k = 0; k < boxes.size(); ++k)
        if (p.x >= boxes[k].xMin() - 1 && p.x <= boxes[k].xMax() + 1 &&
            p.y >= boxes[k].yMin() - 1 && p.y <= boxes[k].yMax() + 1) {
          inside = true;
          ++lit[k];
        }
      stray += !inside;
    }
  EXPECT_EQ(stray, 0) << "pixels outside every character box";
  for (size_t k = 0; k < boxes.size(); ++k) EXPECT_GT(lit[k], 3) << "character " << k;
}

TEST_F(RendererTest, TextDrawsInsideItsLabelWhereTheLayoutPutsEachCharacter) {
  TextLabel* label = AddLabel("Hi <link=x>W\xE4\xB8\xAD</link>!");
  label->SetAlignment(TextAnchor::MiddleCenter);
  out.DrawFrame();
  ExpectInkInCharacterBoxes(out, *label);
  // The rectangle AddLabel gives the label: centre 100 less half of 180 and of 60.
  const Rect area{10, 70, 180, 60};
  for (int py = 0; py < kSize; ++py)
    for (int px = 0; px < kSize; ++px)
      if (out.PixelAt(px, py).g >= 128) {
        ASSERT_TRUE(area.Contains({static_cast<float>(px), static_cast<float>(kSize - 1 - py)}))
            << px << "," << py;
      }
  // The link's reported boxes are the drawn glyphs' boxes.
  const TextCharacterInfo& w = label->textInfo().characterInfo[3];
  // Probes the middle of the W, 5 units above its baseline; the answer 0 is the index of the first
  // link.
  EXPECT_EQ(label->FindIntersectingLink(label->transform()->TransformPoint(
                {(w.bottomLeft.x + w.topRight.x) / 2, w.baseLine + 5, 0})),
            0);
}

TEST_F(RendererTest, BentTextDrawsOnItsMovedVertices) {
  TextLabel* label = AddLabel("AB");
  // The layout has to be there before it can be edited: vertices and character entries are read
  // from it just below.
  label->ForceMeshUpdate();
  // Lift the second character by 40 pixels, as curved text does with the vertices.
  TextInfo& info = label->textInfo();
  TextCharacterInfo& b = info.characterInfo[1];
  for (int v = 0; v < 4; ++v)
    info.meshInfo[0].vertices[static_cast<size_t>(b.vertexIndex + v)].y += 40;
  // The character's box moves with its vertices because the ink check takes its boxes from here;
  // otherwise the lifted ink would count as stray.
  b.bottomLeft.y += 40;
  b.topRight.y += 40;
  b.baseLine += 40;
  // Marks the label as unchanged after the edits, so that drawing has no reason to lay the text
  // out again over them.
  label->SetHavePropertiesChanged(false);
  out.DrawFrame();
  ExpectInkInCharacterBoxes(out, *label);
}

TEST_F(RendererTest, PlainTextAndWideCharactersDrawWithTheDefaultFonts) {
  GameObject* go = MakeRect("plain", canvas, {100, 100}, {200, 100});
  auto* text = go->AddComponent<Text>();
  text->SetText("\xE4\xB8\xAD\xE6\x96\x87");  // two Chinese characters: from the fallback font
  text->SetFontSize(40);
  text->SetColor({0, 1, 0, 1});
  out.DrawFrame();
  int lit = 0;
  for (int py = 0; py < kSize; ++py)
    for (int px = 0; px < kSize; ++px) lit += out.PixelAt(px, py).g >= 128;
  EXPECT_GT(lit, 100);
}

TEST_F(RendererTest, TexturesAreReleasedOnceTheContentSystemUnloadsThem) {
  const std::filesystem::path root = dataDir() / "content";
  std::filesystem::create_directories(root / "base");
  std::ofstream(root / "catalog.json") << R"({"bundles": [{"name": "base", "provider": "local",
      "path": "base"}], "assets": [{"address": "Red", "type": "Sprite", "bundle": "base",
      "path": "red.png"}]})";
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before Initialize and the load read from disk. Binary mode keeps the PNG's bytes as they are.
  std::ofstream(root / "base/red.png", std::ios::binary) << MakePng(4, 4, kRed, kRed, 2);
  ASSERT_TRUE(Content::Initialize(root));
  auto load = Content::LoadAssetAsync<Sprite>("Red");
  load.WaitForCompletion();
  ASSERT_NE(load.Result(), nullptr);
  Image* image = AddImage("icon", canvas, {100, 100}, {64, 64}, Color::white());
  image->SetSprite(load.Result());
  out.DrawFrame();
  EXPECT_EQ(At(100, 100), kRed);
  EXPECT_EQ(out.renderer().textureCount(), 1u);
  out.DrawFrame();
  EXPECT_EQ(out.renderer().textureCount(), 1u) << "decoded once";
  // The image still points at the sprite when the handle is released. The engine frame then lets
  // the unload happen and the next draw drops the texture, so the count is read after both.
  Content::Release(load);
  Frames(1);
  out.DrawFrame();
  EXPECT_EQ(out.renderer().textureCount(), 0u);
  EXPECT_EQ(image->sprite(), nullptr);
}

TEST_F(RendererTest, BrokenImagesAreOneErrorLineAndDrawNothing) {
  LogCapture log;
  // Starts with a PNG signature and goes on with no valid chunk, so the failure comes while
  // decoding.
  auto broken = MakeSprite("\x89PNG\r\n\x1a\n garbage", 8, 8);
  Image* image = AddImage("broken", canvas, {100, 100}, {50, 50}, Color::white());
  image->SetSprite(broken.get());
  out.DrawFrame();
  // The second draw shows that the failure is remembered: trying again each frame would log a
  // second line.
  out.DrawFrame();
  EXPECT_EQ(At(100, 100), kBackground);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(RendererTest, ABrokenFontIsOneErrorLineAndTheDefaultFontDraws) {
  LogCapture log;
  constexpr char kBroken[] = "\0\1\0\0 not really a font";  // a TrueType tag, then nothing
  // The length is given because the data starts with a zero byte, where a plain C string would end
  // at once. The 1 taken off is the literal's own terminator.
  Font broken(std::string(kBroken, sizeof kBroken - 1));
  FontAsset asset;
  asset.SetSourceFontFile(&broken);
  TextLabel* label = AddLabel("Hi");
  label->SetFont(&asset);
  out.DrawFrame();
  out.DrawFrame();
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  ExpectInkInCharacterBoxes(out, *label);
}

TEST_F(RendererTest, ScreenshotsArePngFilesOfWhatIsShown) {
  AddImage("red", canvas, {50, 150}, {40, 40}, {1, 0, 0, 1});
  out.DrawFrame();
  const std::filesystem::path file = dataDir() / "shot.png";
  ASSERT_TRUE(SaveScreenshot(out.target(), file.string()));
  SDL_Surface* read = IMG_Load(file.string().c_str());
  ASSERT_NE(read, nullptr);
  // The loaded surface's format depends on the file, so it is converted to four bytes per pixel
  // before the bytes are indexed. Row 50 from the top is y 149, inside the red square from 130 to
  // 170.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
  const auto* row = static_cast<const uint8_t*>(rgba->pixels) + 50 * rgba->pitch;
  EXPECT_EQ(row[50 * 4], 255);
  EXPECT_EQ(row[50 * 4 + 1], 0);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(read);
  // Missing folders are not created; the call reports failure.
  EXPECT_FALSE(SaveScreenshot(out.target(), (dataDir() / "no/such/folder/shot.png").string()));
}

// Files arranged against a screenshot, and a disk that fills up: the shot is written whole or
// not at all, never through a link, and a failure is reported as one.
TEST_F(RendererTest, AScreenshotIsWrittenWholeOrNotAtAllAndNeverThroughALink) {
  AddImage("red", canvas, {50, 150}, {40, 40}, {1, 0, 0, 1});
  out.DrawFrame();
  const std::filesystem::path file = dataDir() / "shot.png";
  // The name the shot is first written under, so it has to follow the one SaveScreenshot uses or
  // the links below stand in nobody's way.
  const std::filesystem::path tmp = file.string() + ".tmp";
  const std::filesystem::path victim = dataDir() / "victim.txt";
  // The program ignores the file-size signal, so that a write past the limit fails instead.
  std::signal(SIGXFSZ, SIG_IGN);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // In bytes. A limit of 64 has room for a PNG's signature and header but not for the picture.
    uint64_t sizeLimit;  // 0: none
    bool written;
  };
  const Case cases[] = {
      {"a planted link as the temporary file",
       [&] { std::filesystem::create_symlink(victim, tmp); }, 0, true},
      {"a planted link to a folder as the temporary file",
       [&] { std::filesystem::create_directory_symlink(dataDir(), tmp); }, 0, true},
      {"a disk that fills up", [] {}, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    // Written afresh for each case, as the text is what shows whether a write went through the
    // link.
    std::ofstream(victim, std::ios::trunc) << "keep me";
    c.arrange();
    LogCapture log;
    bool written = false;
    {
      // The limit ends with this block, before the checks and before the next case writes its own
      // files.
      porrel::testing::FileSizeLimit limit(c.sizeLimit);
      written = SaveScreenshot(out.target(), file.string());
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(log.Count(LogLevel::Error), c.written ? 0u : 1u);
    EXPECT_EQ(std::filesystem::exists(file), c.written);
    if (c.written) {
      SDL_Surface* read = IMG_Load(file.string().c_str());
      // EXPECT and a null check instead of ASSERT, so that a failure here does not skip the
      // remaining cases.
      EXPECT_NE(read, nullptr) << "a whole PNG";
      if (read) SDL_FreeSurface(read);
    }
    // symlink_status looks at the link itself. A plain exists would follow it and miss one whose
    // target is gone. The next case also needs the name free, since making a link over an existing
    // one throws.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(tmp)))
        << "nothing left at the temporary name";
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  }
}

}  // namespace
