#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/window/window.h"
#include "game/board/board_controller.h"
#include "tests/game/controller/game_test.h"

// Clicks on the game scene in a real window, on the X display that xvfb-run gives the test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace porrel::testing {
namespace {

// The fixture table's 90-tile level, in layers.
constexpr int32_t kLayeredLevel = 4;

class GameWindowTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (HasFatalFailure()) return;
    window = engine::Window::Open("Porrel game test", engine::WindowSize::Screen);
    ASSERT_NE(window, nullptr);
    client->CurrentLevel = kLayeredLevel;
    StartLevel();
  }
  void TearDown() override {
    window.reset();
    GameTest::TearDown();
  }
  // A left click through SDL's event queue at a screen point, handed over as a player's would
  // be, then frames on the manual clock.
  void Click(engine::Vector3 at) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(window->sdlWindow());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(at.x);
      e.button.y = engine::Screen::height() - static_cast<int>(at.y);
      SDL_PushEvent(&e);
    }
    ASSERT_TRUE(window->PumpEvents());
    Settle();
  }
  // A covered tile whose centre shows, so that a click there reaches the tile itself.
  Porrel::Card* CoveredTileInSight() const {
    engine::Transform* area = game->boardController()->BoardArea();
    for (int i = 0; i < area->childCount(); ++i) {
      auto* card = area->GetChild(i)->gameObject()->GetComponent<Porrel::Card>();
      if (!card || !card->IsFaded || !card->gameObject()->activeInHierarchy()) continue;
      const engine::Vector3 at = card->transform()->position();
      const auto hits = engine::EventSystem::RaycastAll({at.x, at.y});
      if (hits.empty()) continue;
      // The front-most graphic is one of the tile's own.
      for (engine::GameObject* o = hits.front().gameObject; o; o = o->parent())
        if (o->GetComponent<Porrel::Card>()) {
          if (o == card->gameObject()) return card;
          break;
        }
    }
    return nullptr;
  }

  std::unique_ptr<engine::Window> window;
};

TEST_F(GameWindowTest, AClickPlaysAnUncoveredTileOnceAndACoveredOneNot) {
  Porrel::Card* covered = CoveredTileInSight();
  ASSERT_NE(covered, nullptr) << "the level has a covered tile whose centre shows";
  const size_t tiles = Uncovered().size();
  const engine::Ref<Porrel::Card> coveredRef(covered);
  Click(covered->transform()->position());
  EXPECT_TRUE(coveredRef.IsAlive()) << "the covered tile stays on the board";
  EXPECT_TRUE(lane->PanVCs.empty()) << "and nothing went to the lane";
  EXPECT_EQ(Uncovered().size(), tiles);

  const engine::Ref<Porrel::Card> free(Uncovered().front());
  Click(free->transform()->position());
  EXPECT_FALSE(free.IsAlive()) << "the uncovered tile flew to the lane";
  EXPECT_EQ(lane->PanVCs.size(), 1u) << "once";
}

}  // namespace
}  // namespace porrel::testing
