#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/application.h"
#include "engine/render/offscreen_renderer.h"
#include "game/board/board_controller.h"
#include "tests/game/controller/game_test.h"
#include "ui_toolkit/sprites/sprite_library.h"

// The software renderer leaves out what would not show; the game's boards, still and with a
// tile in flight, come out pixel for pixel as they do with every quad drawn.
namespace porrel::testing {
namespace {

std::vector<uint32_t> Pixels(engine::OffscreenRenderer& out) {
  std::vector<uint32_t> pixels(static_cast<size_t>(out.width()) * out.height());
  SDL_RenderReadPixels(out.target(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                       out.width() * 4);
  return pixels;
}

class BoardPictureTest : public GameTest {
 protected:
  // Both draw the frame as it stands; the number of pixels that differ.
  size_t Differing() {
    culled.DrawFrame();
    everything.DrawFrame();
    const std::vector<uint32_t> a = Pixels(culled), b = Pixels(everything);
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    return differing;
  }

  engine::OffscreenRenderer culled{engine::Screen::width(), engine::Screen::height()};
  engine::OffscreenRenderer everything{engine::Screen::width(), engine::Screen::height()};
};

TEST_F(BoardPictureTest, TheBoardShowsTheSameWithWhatWouldNotShowLeftOut) {
  everything.renderer().SetCulling(false);
  bool librariesLoaded = false;
  UIToolKit::SpriteLibrary::RegisterSpriteLibraries("sprites", [&] { librariesLoaded = true; });
  ASSERT_TRUE(RunUntil([&] { return librariesLoaded; }));
  struct Case {
    int32_t level;
    size_t tiles;
    int hiddenAtLeast;  // quads left out of the still board
  } cases[] = {{4, 90, 10}, {5, 999, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tiles);
    client->CurrentLevel = c.level;
    game->RestartGame();
    Porrel::BoardController* board = game->boardController();
    for (int i = 0; i < 6000 && (board->CardList.empty() ||
                                 board->PlacedCard < static_cast<int32_t>(board->CardList.size()));
         ++i)
      Frames(1);
    Settle();
    ASSERT_EQ(board->CardList.size(), c.tiles);
    // The first frame draws scaled as it goes, the next ones from scaled copies.
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(Differing(), 0u) << "frame " << frame;
      Frames(1);
    }
    EXPECT_GE(culled.renderer().lastFrame().hidden, c.hiddenAtLeast);
    EXPECT_LT(culled.renderer().lastFrame().quads, everything.renderer().lastFrame().quads);
    const std::vector<Porrel::Card*> tiles = Uncovered();
    ASSERT_FALSE(tiles.empty());
    ASSERT_TRUE(Tap(tiles.back()));
    for (int frame = 0; frame < 12; ++frame) {
      Frames(1);
      EXPECT_EQ(Differing(), 0u) << "frame " << frame << " of the flight";
    }
    Settle();
  }
}

}  // namespace
}  // namespace porrel::testing
