/*
 * Plays the board on the stage of the sample game: creating it, laying out tiles, working out
 * which are covered, taking tiles off, shuffling and tapping. SetUp loads the content and the
 * stage and then adds a FakeHost, which hands the level to the board and answers taps. Layouts
 * draw their random numbers from scripted generators, so positions can be compared exactly with
 * tables. A layout places one tile inside the call and one in each frame after it, so the tests
 * advance frames before they read positions or covered flags.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "game/board/board_controller.h"
#include "game/board/board_host.h"
#include "game/board/card.h"
#include "game/level/level_design.h"
#include "game/random/cleanbox.h"
#include "sound/sound_manager.h"
#include "tests/game/scripted_random.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/game_stage.h"
#include "ui_toolkit/sprites/sprite_library.h"

namespace {
using engine::Content;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Ref;
using engine::Vector3;
using porrel::testing::ScriptedEngineRandom;
using porrel::testing::ScriptedSystemRandom;
using namespace Porrel;

// The game controller's part for the board: the level entry, the tap counter and a tap path
// that flies the tile and then takes it off the board.
class FakeHost : public engine::Component, public BoardHost {
 public:
  LevelDesignObject level;
  bool hasLevel = true;
  int taps = 0;
  std::vector<Card*> played;
  std::vector<Card*> landed;  // tap paths that got past the flight
  BoardController* board = nullptr;

  // Registers this component as the current host, through which the board finds its parent object
  // and its level.
  void Awake() override {
    Component::Awake();
    SetCurrent(this, this);
  }
  void OnDestroy() override {
    ClearCurrent(this);
    Component::OnDestroy();
  }
  GameObject* hostObject() override { return gameObject(); }
  // Null stands for a level without an entry; the board then lays out nothing and logs it.
  const LevelDesignObject* currentLevelConfig() const override {
    return hasLevel ? &level : nullptr;
  }
  int CountCardTap() override { return ++taps; }
  void PlayCard(Card* card) override {
    played.push_back(card);
    engine::Run(this, TapPath(card));
  }

 private:
  // When the tile is destroyed in flight the task ends at co_await, so landed, PopCard and the
  // covered-tile pass are all skipped. A landed tile has to be popped before the pass, or it would
  // still cover the tiles below it.
  engine::Task<> TapPath(Card* card) {
    co_await card->PlayFlyAnimation({0, -800, 0}, true, nullptr, false);
    landed.push_back(card);
    board->PopCard(card);
    board->CalculateCoveredTiles();
  }
};

// Each set pairs an ingredient code with a number of triples: {4, 2}, {7, 1} gives six tiles of
// code 4 and three of code 7. With stacks at 2, four of those nine go to the board's sides, two on
// each.
LevelDesignObject Level(int32_t gridSize, int32_t stacks, int32_t pattern,
                        std::vector<IngredientsSet> sets) {
  LevelDesignObject level;
  level.Level = 9;
  level.GridSize = gridSize;
  level.ReserveStackAmt = stacks;
  level.Pattern = pattern;
  level.IngredientsSet = std::move(sets);
  return level;
}

// The stage of the sample game scene, its tile template and its sprite library.
class BoardTest : public porrel::testing::EngineTest {
 protected:
  // The order matters: content is initialized before the stage is loaded, and the host is
  // registered before a test creates a board.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(Content::Initialize(porrel::testing::SourceDir() / "content"));
    ASSERT_TRUE(porrel::testing::LoadGameStage());
    host = GameObject::Create("GameController")->AddComponent<FakeHost>();
    // Shuffles swap nothing, so tiles keep the order of the codes.
    Cleanbox::SetGeneralGenerator(std::make_unique<ScriptedSystemRandom>());
    engineRandom = std::make_shared<ScriptedEngineRandom>();
    engine::Random::SetGenerator(engineRandom);
  }

  BoardController* MakeBoard() {
    board = BoardController::Create();
    host->board = board;
    return board;
  }

  // Each new layout is seeded with the next of these.
  void SeedLayouts(std::vector<double> seeds) {
    // The factory outlives this call, so the queue is shared and not captured by reference. Each
    // generator gets a single scripted double, the seed. A second call to SeedLayouts installs a
    // new queue in place of the old.
    auto queue = std::make_shared<std::vector<double>>(std::move(seeds));
    Cleanbox::SetGeneratorFactory([queue] {
      if (queue->empty()) return std::unique_ptr<ScriptedSystemRandom>();  // the platform's
      auto generator = std::make_unique<ScriptedSystemRandom>();
      generator->doubles.push_back(queue->front());
      queue->erase(queue->begin());
      return generator;
    });
  }

  // Places, in the order the layout made them: the last tile of the list first.
  std::vector<std::pair<float, float>> Placements() const {
    // The layout works from the end of CardList: with nine tiles, CardList[8] is placed first and
    // lies on top, CardList[0] last and at the bottom.
    std::vector<std::pair<float, float>> out;
    for (auto it = board->CardList.rbegin(); it != board->CardList.rend(); ++it)
      out.emplace_back((*it)->BoardPosition.x, (*it)->BoardPosition.y);
    return out;
  }

  std::vector<bool> Faded() const {
    std::vector<bool> out;
    for (const auto& tile : board->CardList) out.push_back(tile->IsFaded);
    return out;
  }

  FakeHost* host = nullptr;
  BoardController* board = nullptr;
  std::shared_ptr<ScriptedEngineRandom> engineRandom;
};

// The limit lies between 1080, which shrinks the display area to 0.95, and 1081, which leaves it
// at 1.
TEST_F(BoardTest, CreateFindsTheSceneAndScalesNarrowScreens) {
  struct Case {
    int width;
    float scale;
  };
  for (const Case c : {Case{1080, 0.95f}, Case{1081, 1.0f}}) {
    SCOPED_TRACE(c.width);
    engine::Screen::SetResolution(c.width, 1920);
    // The display area belongs to the stage and not to a board, so the 0.95 of the first case
    // would carry over into the second.
    engine::GameObject::Find("[Display Area]")->transform()->SetLocalScale(Vector3::one());
    LogCapture log;
    BoardController* b = BoardController::Create();
    EXPECT_EQ(b->name(), "BoardController");
    EXPECT_EQ(b->gameObject()->parent(), host->gameObject());
    EXPECT_TRUE(b->initialized);
    ASSERT_TRUE(b->CardPrefab);
    EXPECT_EQ(b->CardPrefab->name(), "Plate Container");
    ASSERT_NE(b->BoardArea(), nullptr);
    EXPECT_EQ(b->BoardArea()->name(), "[Display Area]");
    EXPECT_EQ(b->BoardArea()->localScale(), Vector3(c.scale, c.scale, c.scale));
    EXPECT_EQ(log.Count("screen width ================ " + std::to_string(c.width)), 1u);
    EXPECT_EQ(log.Count("screen height ================ 1920"), 1u);
    b->Initialize();
    EXPECT_EQ(log.Count("screen width"), 1u) << "a second Initialize does nothing";
  }
}

// Nine tiles, of which four go to the sides and five to the middle. They all exist and are
// parented in list order when the call returns; the frames after it move them into place one at a
// time, and the covered flags are worked out at the end.
TEST_F(BoardTest, EveryTileExistsWhenSetupReturnsAndIsPlacedOverTheNextFrames) {
  SeedLayouts({0.5});
  host->level = Level(5, 2, 0, {{4, 2}, {7, 1}});
  MakeBoard()->SetupDefaultBoard();

  ASSERT_EQ(board->CardList.size(), 9u);
  EXPECT_EQ(board->CurrentCardIngredient, (std::vector<int32_t>{4, 4, 4, 4, 4, 4, 7, 7, 7}));
  engine::Transform* area = board->BoardArea();
  for (size_t i = 0; i < board->CardList.size(); ++i) {
    const auto& tile = board->CardList[i];
    ASSERT_TRUE(tile.IsAlive());
    EXPECT_EQ(tile->GetIngriedentIndex(), board->CurrentCardIngredient[i]);
    EXPECT_EQ(tile->transform()->parent(), area);
    EXPECT_EQ(tile->transform()->GetSiblingIndex(), static_cast<int>(i));
    EXPECT_TRUE(tile->IsFaded) << "covered until the layout ends";
  }
  // The first placement happens inside the call, then one a frame.
  EXPECT_EQ(board->PlacedCard, 1);
  // The last to be placed; until its turn it waits off the board at x = -999.
  EXPECT_EQ(board->CardList[0]->transform()->position(), Vector3(-999, 0, 0));

  Frames(12);
  EXPECT_EQ(board->PlacedCard, 9);
  // Side stacks first, at the board's sides; then the turns of the generator seeded with 0.5.
  const std::vector<std::pair<float, float>> expected = {
      {-437.5f, 0},      {437.5f, 0},       {-437.5f, 20},     {437.5f, 20},  {-87.5f, 0},
      {-287.5f, 212.5f}, {-87.5f, -212.5f}, {-287.5f, 287.5f}, {125, -212.5f}};
  EXPECT_EQ(Placements(), expected);
  EXPECT_EQ(Cleanbox::DeterministicState, 1766543360.0) << "five turns of four draws";
  // CardList[4] is the middle of nine and so the fifth place in the table from either end. The
  // board position is local to the display area.
  EXPECT_EQ(board->CardList[4]->transform()->localPosition(), Vector3(-87.5f, 0, 0));
  // The tiles at y = 0 of the side stacks cover those at y = 20; tile 1 lies under tile 3.
  EXPECT_EQ(Faded(),
            (std::vector<bool>{false, true, false, false, false, true, true, false, false}));
  EXPECT_TRUE(engineRandom->ints.empty() && engineRandom->floats.empty());
}

TEST_F(BoardTest, EachPatternPlacesItsTurnAsItsTableSays) {
  // Seeds picked for their first draws; the positions follow from the generator's values.
  struct Case {
    const char* what;
    int32_t pattern, gridSize, sets;
    double seed;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::pair<float, float>> placements;
    double state;  // after the layout's last draw
  };
  // Patterns 5 and 6 first draw which pattern to use, and their cases share seed, places and final
  // state with the pattern drawn: a scripted 2 makes pattern 5 repeat pattern 2, and a scripted 1
  // makes pattern 6 repeat pattern 1. The diagonal case has three turns of two places each, the
  // second being the first with both signs turned.
  const std::vector<Case> cases = {
      {"default: x = 0 and xoff = 0 is not mirrored in x",
       7,
       3,
       1,
       0.775,
       {},
       {},
       {{0, 162.5f}, {0, -162.5f}, {162.5f, 162.5f}},
       1558630912.0},
      {"vertical: x = 0 is drawn again, x = 1 widens to 1.15; the fourth place stays empty",
       2,
       3,
       1,
       0.649,
       {},
       {},
       {{181.25f, 37.5f}, {-181.25f, 37.5f}, {-181.25f, -37.5f}},
       1754726912.0},
      {"random pattern, drawn as vertical",
       5,
       3,
       1,
       0.649,
       {2},
       {},
       {{181.25f, 37.5f}, {-181.25f, 37.5f}, {-181.25f, -37.5f}},
       1754726912.0},
      {"horizontal: y moves away from the axis by f",
       1,
       4,
       1,
       0.5,
       {},
       {0.2f},
       {{-25, -87.5f}, {25, -87.5f}, {25, 87.5f}},
       1127051264.0},
      {"horizontal or vertical, drawn as horizontal",
       6,
       4,
       1,
       0.5,
       {1},
       {0.2f},
       {{-25, -87.5f}, {25, -87.5f}, {25, 87.5f}},
       1127051264.0},
      {"diagonal: redrawn until y > 1 and x > 0, shifted by two more draws and by n",
       3,
       5,
       2,
       0.004,
       {10, -80, 0},
       {},
       {{84.52478790283203f, 168.13790893554688f},
        {-84.52478790283203f, -168.13790893554688f},
        {217.68179321289062f, 147.68450927734375f},
        {-217.68179321289062f, -147.68450927734375f},
        {-29.765239715576172f, 207.47401428222656f},
        {29.765239715576172f, -207.47401428222656f}},
       2014601472.0},
      {"weighted, far from the centre, then near it",
       4,
       5,
       1,
       0.001,
       {30},
       {},
       {{-287.5f, 87.5f}, {287.5f, 87.5f}, {-37.5f, 220}},
       739371072.0},
      {"weighted, near the centre: yoff pulled in by n, mirrored in y",
       4,
       5,
       1,
       0.413,
       {30},
       {},
       {{-87.5f, 242.5f}, {-87.5f, -242.5f}, {-287.5f, -250}},
       1399480576.0},
  };
  MakeBoard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engineRandom->ints.assign(c.ints.begin(), c.ints.end());
    engineRandom->floats.assign(c.floats.begin(), c.floats.end());
    SeedLayouts({c.seed});
    host->level = Level(c.gridSize, 0, c.pattern, {{3, c.sets}});
    board->SetupDefaultBoard();
    Frames(8);
    EXPECT_EQ(Placements(), c.placements);
    // PlacedCard starts again with each layout: after the second case it is 3 and not 6.
    EXPECT_EQ(board->PlacedCard, static_cast<int32_t>(c.placements.size()));
    EXPECT_EQ(Cleanbox::DeterministicState, c.state) << "no draw after the last tile";
    EXPECT_TRUE(engineRandom->ints.empty() && engineRandom->floats.empty());
  }
}

// A redraw loop that waits for a row the grid does not have must give up at some point, or the
// layout would never end.
TEST_F(BoardTest, AGridTooSmallForItsPatternStopsRedrawingAndPlacesAsDrawn) {
  LogCapture log;
  SeedLayouts({0.3});
  // Horizontal symmetry redraws every y = 0, and a grid of 1 has no other row.
  host->level = Level(1, 0, 1, {{3, 1}});
  MakeBoard()->SetupDefaultBoard();
  Frames(5);
  // The draw after the last redraw is placed as drawn: (xoff, yoff) mirrored, no f drawn.
  EXPECT_EQ(Placements(), (std::vector<std::pair<float, float>>{
                              {37.5f, -37.5f}, {-37.5f, -37.5f}, {-37.5f, 37.5f}}));
  EXPECT_EQ(log.Count("is too small for pattern 1", nullptr), 1u);
  // Tiles keep IsFaded until the layout ends, so an uncovered top tile shows that the end was
  // reached.
  EXPECT_FALSE(board->CardList[2]->IsFaded) << "the layout ran to its end";
}

// Two tiles overlap when they are at most 2e apart on both axes, with e = 125 / 2.2. (100, 100)
// counts although the straight distance is about 141, since each axis is within 113.636, while
// 113.7 on one axis is enough to miss.
TEST_F(BoardTest, ATileIsCoveredExactlyWhenALaterTileOverlapsIt) {
  MakeBoard();
  struct Case {
    const char* what;
    std::vector<Vector3> positions;  // in stacking order
    std::vector<bool> faded;
  };
  const float twoE = static_cast<float>(2 * (125 / 2.2));  // 113.63636...
  const std::vector<Case> cases = {
      {"2e apart in x overlaps", {{0, 0}, {twoE, 0}}, {true, false}},
      {"2e apart in y overlaps", {{0, 0}, {0, -twoE}}, {true, false}},
      {"113.7 apart does not", {{0, 0}, {113.7f, 0}}, {false, false}},
      {"a diagonal neighbour overlaps", {{0, 0}, {100, 100}}, {true, false}},
      {"only later tiles cover", {{0, 0}, {500, 0}, {0, 20}}, {true, false, false}},
      {"chains cover each one below", {{0, 0}, {50, 0}, {100, 0}}, {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board->CardList.clear();
    for (const Vector3& p : c.positions) {
      Card* tile = board->CreateCard();
      board->PlaceNewCard(tile, p);
      // Faded to begin with, so a false in the result must have been set by the pass.
      tile->SetFaded(true);
      board->CardList.push_back(tile);
    }
    board->CalculateCoveredTiles();
    EXPECT_EQ(Faded(), c.faded);
    EXPECT_EQ(BoardController::CheckOverlap(*board->CardList[1], *board->CardList[0]),
              BoardController::CheckOverlap(*board->CardList[0], *board->CardList[1]))
        << "overlap is symmetric";
  }
  // The look follows: covered plates are grey.
  Card* covered = board->CardList[0].get();
  // The list still holds the chain case, 0, 50 and 100, where the first tile is covered and the
  // third lies on top.
  auto* plate = (*covered->ingredientVC)["[Plate]"]->GetComponent<engine::Image>();
  EXPECT_EQ(plate->color(), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
  auto* top = (*board->CardList[2]->ingredientVC)["[Ingredient]"]->GetComponent<engine::Image>();
  EXPECT_EQ(top->color(), engine::Color::white());
}

// The covered-tile pass looks again only near what changed; on every step of a playthrough
// of 999 tiles it must give what the pass over every pair gives.
TEST_F(BoardTest, TheCoveredTilePassMatchesTheFullPassOnEveryStepOf999Tiles) {
  MakeBoard();
  uint32_t state = 12345;
  auto next = [&state] {
    // A linear congruential generator on 32-bit wraparound. Its low bits repeat with short
    // periods, so the lowest eight are shifted away. The fixed start gives the same tiles on each
    // run.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int i = 0; i < 999; ++i) {
    Card* tile = board->CreateCard();
    ASSERT_NE(tile, nullptr);
    // The cast comes before the subtraction because next() is unsigned and would wrap for values
    // below 20. Places fall on a grid of 31.25 from -625 to 593.75, exact in a float. Tiles three
    // steps apart on an axis (93.75) are within reach of each other, four steps (125) are not.
    const float x = static_cast<float>(static_cast<int>(next() % 40) - 20) * 31.25f;
    const float y = static_cast<float>(static_cast<int>(next() % 40) - 20) * 31.25f;
    board->PlaceNewCard(tile, {x, y, 0});
    board->CardList.push_back(tile);
  }
  // Every pair: a tile is covered when any later one overlaps it.
  auto expected = [this] {
    std::vector<bool> out;
    const auto& tiles = board->CardList;
    for (size_t j = 0; j < tiles.size(); ++j) {
      bool covered = false;
      for (size_t k = j + 1; k < tiles.size() && !covered; ++k)
        covered = BoardController::CheckOverlap(*tiles[k], *tiles[j]);
      out.push_back(covered);
    }
    return out;
  };
  auto greyMatches = [this] {
    for (const auto& tile : board->CardList) {
      auto* plate = (*tile->ingredientVC)["[Plate]"]->GetComponent<engine::Image>();
      const engine::Color want =
          tile->IsFaded ? engine::Color{0.5f, 0.5f, 0.5f, 1} : engine::Color::white();
      if (!(plate->color() == want)) return false;
    }
    return true;
  };
  board->CalculateCoveredTiles();
  ASSERT_EQ(Faded(), expected());
  std::vector<Card*> taken;
  // Most steps take a free tile, but each 97th puts one back and each 251st moves one. That makes
  // 1009 taps, 10 undos and 4 moves, so the board is empty after step 1023.
  for (int step = 1; !board->CardList.empty(); ++step) {
    SCOPED_TRACE(testing::Message()
                 << "step " << step << ", " << board->CardList.size() << " tiles");
    if (step % 97 == 0 && !taken.empty()) {
      // An undo: the last tile taken lands on top again.
      board->CardList.emplace_back(taken.back());
      taken.pop_back();
    } else if (step % 251 == 0) {
      // A tile in the middle moves.
      Card* tile = board->CardList[board->CardList.size() / 2].get();
      // Just the field is changed, with no call that would announce it, so the pass has to notice
      // the move by itself. 62.5 is two grid steps.
      tile->BoardPosition.x += 62.5f;
    } else {
      std::vector<Card*> free;
      for (const auto& tile : board->CardList)
        if (!tile->IsFaded) free.push_back(tile.get());
      ASSERT_FALSE(free.empty()) << "the top tile is always free";
      // The choice varies from step to step but is the same on each run. The check above also
      // keeps the modulo from dividing by zero.
      Card* tap = free[static_cast<size_t>(step) * 7 % free.size()];
      board->PopCard(tap);
      // These are plain pointers, so an undo relies on a popped tile still existing.
      taken.push_back(tap);
    }
    board->CalculateCoveredTiles();
    ASSERT_EQ(Faded(), expected());
    if (step % 100 == 0) {
      ASSERT_TRUE(greyMatches());
    }
  }
}

TEST_F(BoardTest, PopCardTakesOnlyTilesTheBoardHolds) {
  SeedLayouts({0.5});
  host->level = Level(5, 0, 0, {{4, 1}, {7, 1}});
  MakeBoard()->SetupDefaultBoard();
  Frames(8);
  // The codes are 4, 4, 4, 7, 7, 7, so index 3 is the first 7. Its code leaves the parallel list
  // with it, and PlacedCard falls from 6 to 5.
  Card* seven = board->CardList[3].get();
  board->PopCard(seven);
  EXPECT_EQ(board->CardList.size(), 5u);
  EXPECT_EQ(board->CurrentCardIngredient, (std::vector<int32_t>{4, 4, 4, 7, 7}));
  EXPECT_EQ(board->PlacedCard, 5);
  // This tile is not put into CardList. Its code 4 does occur on the board, so a removal that
  // matched by code would take one of the three.
  Card* stranger = board->CreateCard();  // a reserve tile, say
  stranger->SetSprite(4);
  board->PopCard(stranger);
  EXPECT_EQ(board->CardList.size(), 5u);
  EXPECT_EQ(board->CurrentCardIngredient, (std::vector<int32_t>{4, 4, 4, 7, 7}));
}

TEST_F(BoardTest, ARestartOrShuffleStopsTheLayoutBeforeIt) {
  LogCapture log;
  SeedLayouts({0.5, 0.25, 0.125});
  host->level = Level(5, 0, 0, {{4, 3}});
  MakeBoard()->SetupDefaultBoard();
  Frames(4);
  // Copies of the references, which turn false once their tiles are destroyed, even after the
  // board's own list has been refilled.
  std::vector<Ref<Card>> first = board->CardList;

  board->SetupDefaultBoard();  // the restart
  Frames(1);
  for (const auto& old : first) EXPECT_FALSE(old) << "the old tiles are gone";
  // The old layout would have ended after five more frames and uncovered tiles still waiting
  // off the board; it stops instead, and the new one places every tile of its own.
  Frames(6);
  // One tile placed in the call and seven frames since make 8 of 9, so the new layout is still
  // running and its tiles all count as covered.
  for (const auto& tile : board->CardList) EXPECT_TRUE(tile->IsFaded);
  EXPECT_LT(board->PlacedCard, 9);
  Frames(4);
  EXPECT_EQ(board->PlacedCard, 9);
  const std::vector<bool> faded = Faded();
  EXPECT_NE(std::count(faded.begin(), faded.end(), false), 0) << "the new layout ended";

  // The shuffle power-up lays out what is left, with a new seed.
  board->PopCard(board->CardList.back().get());
  board->PopCard(board->CardList.back().get());
  engine::Run(board, board->PowerUpShuffle());
  Frames(10);
  EXPECT_EQ(board->CardList.size(), 7u);
  EXPECT_EQ(board->CurrentCardIngredient, std::vector<int32_t>(7, 4));
  // Seven children means that both popped tiles and the tiles of the layout before have left the
  // display area.
  EXPECT_EQ(board->BoardArea()->childCount(), 7u);
  EXPECT_EQ(board->PlacedCard, 7);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(BoardTest, WithoutALevelEntryTheBoardStaysEmpty) {
  LogCapture log;
  host->hasLevel = false;
  MakeBoard()->SetupDefaultBoard();
  Frames(2);
  EXPECT_TRUE(board->CardList.empty());
  EXPECT_EQ(log.Count("no level entry"), 1u);
}

TEST_F(BoardTest, ARecipeCardShowsOneBackgroundOrTheOther) {
  auto handle = Content::InstantiateAsync("Recipe Card");
  handle.WaitForCompletion();
  ASSERT_NE(handle.Result(), nullptr);
  auto* view = handle.Result()->GetComponent<IngredientViewController>();
  ASSERT_NE(view, nullptr);
  // A fresh card is active and incomplete. Being in use follows the active state of its object, as
  // the last check shows.
  EXPECT_TRUE(view->IsIngredientInUse());
  EXPECT_FALSE(view->IsCompleted());
  for (const bool completed : {true, false}) {
    view->SetRecipeCardCompleted(completed);
    EXPECT_EQ(view->IsCompleted(), completed);
    EXPECT_EQ(view->incompleteBg->activeSelf(), !completed);
    EXPECT_EQ(view->completeHighLight->activeSelf(), completed);
  }
  view->gameObject()->SetActive(false);
  EXPECT_FALSE(view->IsIngredientInUse());
}

// Tiles: taps, sounds, flights.
class CardTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    GameObject::Create("SoundManager")->AddComponent<Tovrin::SoundManager>();
    heard = Tovrin::SoundManager::SoundEventPosted.Add(
        [this](const std::string& name) { sounds.push_back(name); });
    // Six tiles: one is placed in the call and five in the frames after it. The rest of the eight
    // frames let the covered flags settle, so a test can tap at once.
    SeedLayouts({0.5});
    host->level = Level(5, 0, 0, {{4, 1}, {7, 1}});
    MakeBoard()->SetupDefaultBoard();
    Frames(8);
    // Done after the layout, which still runs on the scripted generator.
    engine::Random::SetGenerator(nullptr);  // the sound manager draws its chances
  }
  // The topmost tile, which nothing covers.
  Card* Top() const { return board->CardList.back().get(); }

  std::vector<std::string> sounds;
  engine::Subscription heard;
};

TEST_F(CardTest, ATapOnAFreeTileThroughItsButtonPlaysItOnce) {
  Card* tile = Top();
  ASSERT_FALSE(tile->IsFaded);
  const Vector3 at = tile->transform()->position();
  EXPECT_EQ(engine::Input::Tap({at.x, at.y}), tile->gameObject()) << "its button takes the tap";
  EXPECT_EQ(host->played, std::vector<Card*>{tile});
  EXPECT_EQ(sounds, std::vector<std::string>{"CardSFX"});

  // Tapped again in flight, even after the covered-tile pass cleared IsFaded.
  board->CalculateCoveredTiles();
  ASSERT_FALSE(tile->IsFaded);
  // The pass has just made the tile look free again, so IsFaded cannot be what blocks this tap;
  // the tile has to remember that it was played.
  tile->onClick();
  EXPECT_EQ(host->played.size(), 1u);
  EXPECT_EQ(host->taps, 1);

  const Ref<Card> flying(tile);
  Frames(1);
  const float tilt = tile->transform()->eulerAngles().z;
  EXPECT_GE(tilt, 0);
  EXPECT_LE(tilt, 10);
  Frames(8);
  EXPECT_FALSE(flying) << "destroyed at the end of its flight";
  EXPECT_EQ(host->landed.size(), 1u);
  EXPECT_EQ(board->CardList.size(), 5u);
}

TEST_F(CardTest, CoveredTilesIgnoreTapsAndTapsAlternateTheirSounds) {
  Card* covered = nullptr;
  for (const auto& tile : board->CardList)
    if (tile->IsFaded) covered = tile.get();
  ASSERT_NE(covered, nullptr);
  covered->onClick();
  EXPECT_EQ(host->taps, 0);
  EXPECT_TRUE(sounds.empty());

  std::vector<Card*> free;
  for (const auto& tile : board->CardList)
    if (!tile->IsFaded) free.push_back(tile.get());
  ASSERT_GE(free.size(), 3u);
  // No frame runs between the taps, so no tile lands while the free list is in use.
  for (Card* tile : free) tile->onClick();
  EXPECT_EQ(sounds.size(), free.size());
  // The first, third and later odd taps post CardSFX, the even ones Card2SFX. At least three taps
  // are needed to hear the first sound come back.
  for (size_t i = 0; i < sounds.size(); ++i)
    EXPECT_EQ(sounds[i], i % 2 == 0 ? "CardSFX" : "Card2SFX");
}

TEST_F(CardTest, APlayedTileFliesOverTheTilesDrawnAfterIt) {
  Card* tile = nullptr;
  for (const auto& card : board->CardList)
    if (!card->IsFaded && card.get() != Top()) tile = card.get();
  ASSERT_NE(tile, nullptr) << "a free tile that is not the topmost";
  engine::Transform* area = tile->transform()->parent();
  ASSERT_NE(area->GetChild(area->childCount() - 1), tile->transform());
  // Siblings are drawn in order, so a tile that is not the last would fly behind later ones. The
  // tap moves it to the end of the display area, while CardList keeps its order.
  tile->onClick();
  EXPECT_EQ(area->GetChild(area->childCount() - 1), tile->transform());
  EXPECT_EQ(board->CardList.size(), 6u) << "the board's own order is the list's, unchanged";
}

TEST_F(CardTest, ATileDestroyedInFlightStopsItsTapPath) {
  LogCapture log;
  Card* tile = Top();
  tile->onClick();
  ASSERT_EQ(host->played.size(), 1u);
  // Ten frames are enough for a flight to end, so an empty landed list afterwards means that the
  // path was stopped and not merely unfinished.
  board->SetupDefaultBoard();  // a restart clears the board while the tile flies
  Frames(10);
  EXPECT_TRUE(host->landed.empty());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "a stopped tap path is quiet";
}

TEST_F(CardTest, AFlightThatKeepsTheTileNeitherTiltsNorRemovesIt) {
  Card* tile = Top();
  // The tilt is drawn from the Cleanbox generator, so an unchanged state shows that none was drawn
  // for a flight that keeps its tile.
  const double state = Cleanbox::DeterministicState;
  bool completed = false;
  auto flight = tile->PlayFlyAnimation(
      {10, 20, 0}, false, [&] { completed = true; }, true);
  Frames(10);
  EXPECT_TRUE(flight.IsCompleted());
  EXPECT_TRUE(completed);
  EXPECT_EQ(Cleanbox::DeterministicState, state) << "no tilt drawn";
  EXPECT_EQ(tile->transform()->localPosition(), Vector3(10, 20, 0));
  EXPECT_EQ(tile->transform()->eulerAngles(), Vector3());
  EXPECT_FALSE(tile->IsDestroyed());
}

TEST_F(CardTest, TheIngredientSpriteComesFromTheLibraryByCode) {
  auto library = Content::LoadAssetAsync<UIToolKit::SpriteLibrary>("Ingredients Library");
  library.WaitForCompletion();
  ASSERT_TRUE(library.Result());
  Card* tile = board->CreateCard();
  tile->SetSprite(3);
  tile->gameObject()->SetActive(true);
  Frames(3);
  IngredientViewController* view = tile->ingredientVC.get();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->IngredientIndex, 3);
  auto* image = view->operator[]("[Ingredient]")->GetComponent<engine::Image>();
  auto shown = Content::LoadAssetAsync<engine::Sprite>("Ingredient 3");
  EXPECT_EQ(image->sprite(), shown.WaitForCompletion());
  tile->SetSprite(3);
  EXPECT_EQ(image->sprite(), shown.Result()) << "the same code shows what it shows";
}

}  // namespace
