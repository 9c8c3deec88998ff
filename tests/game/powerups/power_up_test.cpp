/*
 * Plays tiles through the real game controller and checks what undo, reserve and shuffle do to the
 * board, the lane, the reserve table, the use counts and the history. The fixture starts a level,
 * its helpers steer uncovered tiles into a wanted lane arrangement, and a test then calls the
 * power-up controller directly, or through a flow graph for the action test. A tapped tile passes
 * through a flight, a queue and a sort before its pan is at rest, so the helpers run frames up to
 * the stage a test needs. Refusals are checked by comparing state snapshots taken before and after
 * the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_renderer.h"
#include "game/board/board_controller.h"
#include "game/board/card.h"
#include "game/controller/game_controller.h"
#include "game/lane/card_lane_controller.h"
#include "game/powerups/power_up_controller.h"
#include "game/powerups/power_up_view_controller.h"
#include "sound/sound_manager.h"
#include "tests/game/controller/game_test.h"

namespace {
using engine::Ref;
using Porrel::BoardController;
using Porrel::Card;
using Porrel::PowerUpController;
using Porrel::PowerUpError;

// What a power-up may change, taken whole so that a refused one can be shown to change nothing.
struct Snapshot {
  // Uses left of each power-up. Take() fills this struct by position, so a field added or moved
  // here must be added or moved there too; several neighbours share a type, and a swap among them
  // would still compile.
  int undo, reserve, shuffle;
  // Length of the undo history only: a refused call that replaced one entry by another would not
  // show up here.
  size_t history;
  std::vector<int> lane;
  // Placements waiting in the lane's task list, so a refused call may not drop or start one
  // either.
  size_t queued;
  std::vector<Ref<Card>> board;
  std::vector<int32_t> boardCodes;
  // Raw child counts, which also catch an object left under a parent without being listed as a
  // tile.
  int boardChildren, reserveChildren;
  bool operator==(const Snapshot&) const = default;
};

// Level 2: seven kinds of three tiles, so tiles of other kinds never make a triple; level 1 where
// a triple is wanted.
class PowerUpTest : public porrel::testing::GameTest {
 protected:
  // A fatal assertion in the base SetUp only leaves that function, hence the check before the game
  // is used. The level number is set before StartLevel() so that the first level started is
  // already level 2. Tests that call StartLevel() again keep using the two controller pointers
  // fetched here.
  void SetUp() override {
    GameTest::SetUp();
    if (HasFatalFailure()) return;
    engine::GameObject::Create("SoundManager")->AddComponent<Tovrin::SoundManager>();
    powerUps = game->powerUpController();
    board = game->boardController();
    ASSERT_NE(powerUps, nullptr);
    client->CurrentLevel = 2;
    StartLevel();
  }

  // An uncovered tile whose code the lane holds `inLane` times (of `code` when one is given).
  Card* Pick(size_t inLane, int32_t code = -1) const {
    // The lane is read once, before the search. With the lane at {4, 7, 4}, Pick(0) gives a tile
    // that is neither 4 nor 7, Pick(1) gives a 7 and Pick(2) a 4 that would complete a triple.
    // Without a match the test is marked failed and null comes back, which Land() and TapOnly()
    // both accept.
    const std::vector<int> lanes = lane->PanCodes();
    for (Card* tile : Uncovered()) {
      const int32_t c = tile->GetIngriedentIndex();
      if ((code < 0 || c == code) &&
          static_cast<size_t>(std::count(lanes.begin(), lanes.end(), c)) == inLane)
        return tile;
    }
    ADD_FAILURE() << "no uncovered tile with " << inLane << " alike in the lane";
    return nullptr;
  }
  // Lands A and a tile of another kind, and gives an uncovered tile of A's kind, whose pan
  // will be sorted in between.
  Card* SortedIn() {
    std::map<int32_t, int> uncovered;
    for (Card* tile : Uncovered()) {
      const int32_t a = tile->GetIngriedentIndex();
      // The second uncovered tile of a kind settles the choice. Pick(0, a) then takes one of the
      // two, Pick(0) must take another kind because a is now in the lane, and Pick(1, a) finds the
      // remaining one. The lane stands at {a, c} when this returns, and landing the result makes
      // it {a, a, c}.
      if (++uncovered[a] < 2) continue;
      Land(Pick(0, a));
      Land(Pick(0));
      return Pick(1, a);
    }
    ADD_FAILURE() << "no kind has two uncovered tiles";
    return nullptr;
  }
  // Starts level 1 (two kinds: five tiles always hold a triple, whatever the layout covers),
  // lands tiles, those that pair up first, until an uncovered tile would complete a triple,
  // and gives that tile.
  Card* Triple() {
    client->CurrentLevel = 1;
    StartLevel();
    // Only this start uses level 1; a later StartLevel() in the same test gets level 2 again.
    client->CurrentLevel = 2;
    for (int i = 0; i < 20; ++i) {
      const std::vector<int> codes = lane->PanCodes();
      Card* best = nullptr;
      // Starting below zero lets a tile with no match in the lane be chosen, which is what happens
      // while the lane is empty.
      long alike = -1;
      for (Card* tile : Uncovered()) {
        const long n = std::count(codes.begin(), codes.end(), tile->GetIngriedentIndex());
        if (n > alike) best = tile, alike = n;
      }
      // Two alike in the lane means this tile would be the third, so it is handed back untapped.
      // With the lane at {1, 2, 1}, an uncovered 1 counts two and is returned. Null comes back
      // when no tile is uncovered.
      if (!best || alike == 2) return best;
      Land(best);
    }
    ADD_FAILURE() << "no triple came up";
    return nullptr;
  }
  void TapOnly(Card* tile) {
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(Tap(tile));
  }
  // Taps the tile and runs frames until its flight has ended.
  void TapAndFly(Card* tile) {
    // The reference is taken before the tap because the tile is destroyed when its flight ends;
    // from then on the raw pointer must not be used. On return the pan may still be waiting in the
    // queue, which is the state one undo case wants.
    const Ref<Card> tapped(tile);
    TapOnly(tile);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 60 && tapped.IsAlive(); ++i) Frames(1);
    ASSERT_FALSE(tapped.IsAlive());
  }
  // Taps the tile and lets its pan be placed; gives its code.
  int32_t Land(Card* tile) {
    if (!tile) return -1;
    // The code is read first, since the tile no longer exists after the flight. A null tile gives
    // -1 and taps nothing, as the failed search has already been reported.
    const int32_t code = tile->GetIngriedentIndex();
    TapAndFly(tile);
    Settle();
    return code;
  }
  // The condition is tested before the first frame, so a moment that already holds costs no frame.
  // It is evaluated once more by the assertion and must therefore give the same answer when asked
  // twice.
  void FramesUntil(const std::function<bool()>& moment) {
    for (int i = 0; i < 60 && !moment(); ++i) Frames(1);
    ASSERT_TRUE(moment());
  }

  std::vector<Card*> ReserveTiles() const {
    std::vector<Card*> out;
    for (int i = 0; i < powerUps->ReserveTable->childCount(); ++i)
      if (auto* tile = powerUps->ReserveTable->GetChild(i)->gameObject()->GetComponent<Card>())
        out.push_back(tile);
    return out;
  }
  Snapshot Take() const {
    return {powerUps->UndoPowerupUsage,
            powerUps->ReservePowerupUsage,
            powerUps->ShufflePowerupUsage,
            powerUps->UndoList.size(),
            lane->PanCodes(),
            lane->AnimationTaskList2.size(),
            board->CardList,
            board->CurrentCardIngredient,
            board->BoardArea()->childCount(),
            powerUps->ReserveTable->childCount()};
  }
  // Every tile not yet eliminated is on the board, in the lane or on the reserve table.
  void ExpectEveryTileAccountedFor() const {
    // Holds only while no tile is between places, so the tests call it once the lane has come to
    // rest. With 21 tiles and two landed, the sum is 19 + 2 + 0; an elimination lowers TotalTile
    // by three along with the pans. A tile that was lost or duplicated breaks the sum.
    EXPECT_EQ(game->TotalTile, static_cast<int>(board->CardList.size() + lane->PanVCs.size() +
                                                ReserveTiles().size()));
  }
  void ExpectFailure(const std::string& type, const char* key) {
    // Only a PowerUpError counts as a refusal; an exception of another type leaves this function
    // and fails the test. The key is compared as text, not by pointer.
    try {
      powerUps->UsePowerUp(type);
      ADD_FAILURE() << type << " ran";
    } catch (const PowerUpError& error) {
      EXPECT_STREQ(error.what(), key);
    }
  }

  PowerUpController* powerUps = nullptr;
  BoardController* board = nullptr;
};

// Tiles A, C, B played, B alike A: B's pan is sorted in between, so the newest pan is not the
// last one.
TEST_F(PowerUpTest, UndoReturnsTheNewestTileFromItsOwnPan) {
  Card* b = SortedIn();
  ASSERT_NE(b, nullptr);
  const int32_t a = b->GetIngriedentIndex();
  const int32_t c = lane->PanCodes().back();
  // Code and place are noted while the tile still exists; landing it destroys it, and the undo
  // creates another tile that must match both.
  const engine::Vector3 place = b->BoardPosition;
  Land(b);
  ASSERT_EQ(lane->PanCodes(), (std::vector<int>{a, a, c}));
  ASSERT_EQ(powerUps->UndoList.size(), 3u);
  // The history is in order of play, A, C, B, while the lane reads A, B, C. The last entry
  // therefore has to point at slot 1, not at slot 2 where the last pan stands.
  EXPECT_EQ(powerUps->UndoList.back()->occupiedStoveIndex, 1) << "the placement wrote B's slot";
  EXPECT_EQ(powerUps->TempCardData, powerUps->UndoList.back());
  // Codes alone cannot tell which pan went: removing A or B leaves {a, c} both times. References
  // to the three pans make the difference visible.
  const Ref<Porrel::StoveViewController> panA = lane->PanVCs[0], panB = lane->PanVCs[1],
                                         panC = lane->PanVCs[2];
  const int tiles = game->TotalTile, moves = game->TotalMove;
  // Counted after B has left the board, so the undo has to raise it by exactly one.
  const size_t codesA =
      std::count(board->CurrentCardIngredient.begin(), board->CurrentCardIngredient.end(), a);

  powerUps->UsePowerUp("undo");
  Card* back = board->CardList.back().get();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetIngriedentIndex(), a);
  EXPECT_EQ(back->BoardPosition, place);
  EXPECT_FALSE(back->IsFaded);
  EXPECT_EQ(back->transform()->parent(), board->BoardArea());
  EXPECT_EQ(back->transform()->GetSiblingIndex(), board->BoardArea()->childCount() - 1);
  // Checked before a frame has run, while the new tile is still at its starting point; the flight
  // back moves it away from there.
  EXPECT_NEAR(back->transform()->position().x, lane->GetStovePosition(1).x, 0.01f)
      << "it leaves from B's slot";
  EXPECT_FALSE(panB.IsAlive());
  EXPECT_TRUE(panA.IsAlive() && panC.IsAlive());
  EXPECT_EQ(powerUps->UndoPowerupUsage, 0);

  Frames(30);
  EXPECT_EQ(back->transform()->localPosition(), place) << "it flew back to its board place";
  EXPECT_EQ(lane->PanCodes(), (std::vector<int>{a, c}));
  // C's pan stood in slot 2 and has to end up in slot 1, the place B's pan left free.
  EXPECT_NEAR(panC->transform()->position().x, lane->GetStovePosition(1).x, 0.01f)
      << "the lane closed up";
  ASSERT_EQ(powerUps->UndoList.size(), 2u);
  EXPECT_EQ(powerUps->UndoList[0]->ingredientIndex, a);
  EXPECT_EQ(powerUps->UndoList[1]->ingredientIndex, c);
  EXPECT_EQ(game->TotalTile, tiles);
  EXPECT_EQ(game->TotalMove, moves);
  EXPECT_EQ(std::count(board->CurrentCardIngredient.begin(), board->CurrentCardIngredient.end(), a),
            static_cast<long>(codesA + 1));
  ExpectEveryTileAccountedFor();

  // The topmost tile plays again like any other.
  ASSERT_FALSE(back->IsFaded);
  Land(back);
  EXPECT_EQ(lane->PanCodes(), (std::vector<int>{a, a, c}));
  EXPECT_EQ(powerUps->UndoList.size(), 3u);
  ExpectEveryTileAccountedFor();
}

// An undo that finds nothing of its own to take back changes nothing; once the newest tile's
// pan stands in a lane at rest, the undo takes exactly that pan.
TEST_F(PowerUpTest, UndoWithoutAPlacedPanOfTheNewestTileFails) {
  // The last three cases stop a placement at successive stages: in flight, in the queue and during
  // the sort. For these laterUndoable is true, so the same undo is tried again after Settle() and
  // must then succeed.
  struct Case {
    const char* what;
    std::function<void()> setUp;
    bool laterUndoable;
  };
  const std::vector<Case> cases = {
      {"nothing played", [] {}, false},
      {"right after an elimination",
       [&] {
         Card* third = Triple();
         const int tiles = game->TotalTile;
         Land(third);
         ASSERT_EQ(game->TotalTile, tiles - 3);
       },
       false},
      {"while the newest tile flies",
       [&] {
         Land(Pick(0));
         TapOnly(Pick(0));
       },
       true},
      {"while the newest tile waits in the queue",
       [&] {
         Land(Pick(0));
         TapAndFly(Pick(0));
         ASSERT_EQ(lane->AnimationTaskList2.size(), 1u);
         // The flight is over but the sort has not begun. Without this check the case could slip
         // into the next stage and test the same thing as the one below it.
         ASSERT_FALSE(lane->AnimationSortBlock);
       },
       true},
      {"while the lane sorts the newest pan in",
       [&] {
         TapOnly(SortedIn());
         FramesUntil([&] { return lane->AnimationSortBlock; });
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartLevel();
    c.setUp();
    // An assertion that fails inside a case's lambda only leaves the lambda, so the loop has to
    // look for it here.
    if (HasFatalFailure()) return;
    const Snapshot before = Take();
    ExpectFailure("undo", PowerUpController::kUndoFailed);
    EXPECT_TRUE(Take() == before);
    Settle();
    ExpectEveryTileAccountedFor();
    if (!c.laterUndoable) continue;
    // Copied out of the list because the undo drops the entry from the history, while its
    // ingredient index is still compared afterwards.
    const auto newest = powerUps->UndoList.back();
    const int slot = lane->FindPan(newest.get());
    ASSERT_GE(slot, 0);
    const Ref<Porrel::StoveViewController> pan = lane->PanVCs[slot];
    const size_t pans = lane->PanVCs.size();
    powerUps->UsePowerUp("undo");
    EXPECT_FALSE(pan.IsAlive()) << "the newest tile's own pan went";
    EXPECT_EQ(lane->PanVCs.size(), pans - 1);
    EXPECT_EQ(board->CardList.back()->GetIngriedentIndex(), newest->ingredientIndex);
  }
}

TEST_F(PowerUpTest, ReserveParksTheFirstPansAsTilesOrFailsWithNothingToTake) {
  struct Case {
    const char* what;
    int pans;
    const char* failure;
    size_t reserved;
  };
  // The four-pan case shows the limit of three: the first three pans move to the table and the
  // fourth stays. Each Pick(0) brings a kind the lane does not hold yet, so no triple removes pans
  // before the reserve runs.
  for (const Case& c : {Case{"an empty lane", 0, PowerUpController::kReserveFailed, 0},
                        Case{"two pans", 2, nullptr, 2}, Case{"four pans", 4, nullptr, 3}}) {
    SCOPED_TRACE(c.what);
    StartLevel();
    for (int i = 0; i < c.pans; ++i) Land(Pick(0));
    const std::vector<int> pans = lane->PanCodes();
    const Snapshot before = Take();
    const int sent = Sent("POWERUP_RESERVE");
    if (c.failure) {
      ExpectFailure("reserve", c.failure);
      EXPECT_TRUE(Take() == before);
      EXPECT_EQ(Sent("POWERUP_RESERVE"), sent);
      continue;
    }
    powerUps->UsePowerUp("reserve");
    Frames(2);  // the table lays its tiles out
    const std::vector<Card*> tiles = ReserveTiles();
    ASSERT_EQ(tiles.size(), c.reserved);
    for (size_t i = 0; i < tiles.size(); ++i) {
      EXPECT_EQ(tiles[i]->GetIngriedentIndex(), pans[i]) << "in lane order";
      EXPECT_FALSE(tiles[i]->IsFaded);
      EXPECT_TRUE(tiles[i]->gameObject()->activeInHierarchy());
      // Reserve tiles have no place on the board, so their board position stays at zero.
      EXPECT_EQ(tiles[i]->BoardPosition, engine::Vector3{});
      if (i > 0) {
        EXPECT_GT(tiles[i]->transform()->position().x, tiles[i - 1]->transform()->position().x)
            << "side by side";
      }
    }
    // What remains is the tail of the old lane: nothing after two pans, the fourth code after
    // four.
    EXPECT_EQ(lane->PanCodes(), std::vector<int>(pans.begin() + c.reserved, pans.end()));
    EXPECT_EQ(board->CardList, before.board) << "reserve tiles stay off the board's lists";
    EXPECT_EQ(board->CurrentCardIngredient, before.boardCodes);
    EXPECT_EQ(powerUps->ReservePowerupUsage, 0);
    // The history is emptied even when a pan stays in the lane, so that pan can no longer be
    // undone.
    EXPECT_TRUE(powerUps->UndoList.empty());
    EXPECT_EQ(Sent("POWERUP_RESERVE"), sent + 1);
    Frames(10);
    // The remaining pans have to move up to the front slots; with four pans, the one from slot 3
    // ends in slot 0.
    for (size_t i = 0; i < lane->PanVCs.size(); ++i)
      EXPECT_NEAR(lane->PanVCs[i]->transform()->position().x,
                  lane->GetStovePosition(static_cast<int32_t>(i)).x, 0.01f);
    ExpectEveryTileAccountedFor();
  }
}

// A placement holds lane indexes through its sort and its elimination: no pan may be taken from
// under it, and the placement then ends as if nothing had been asked.
TEST_F(PowerUpTest, ReserveWaitsForARunningPlacement) {
  struct Case {
    const char* what;
    bool triple;
  };
  for (const Case& c : {Case{"a sort", false}, Case{"an elimination", true}}) {
    SCOPED_TRACE(c.what);
    StartLevel();
    Card* tile = c.triple ? Triple() : SortedIn();
    ASSERT_NE(tile, nullptr);
    const int32_t code = tile->GetIngriedentIndex();
    // The expected lane is worked out before the tap. For a triple both pans of that kind go,
    // since the third tile takes them along: {1, 2, 1} becomes {2}. For a sort the new code goes
    // right behind its twin: {a, c} becomes {a, a, c}.
    std::vector<int> placed = lane->PanCodes();
    if (c.triple)
      std::erase(placed, code);
    else
      placed.insert(std::find(placed.begin(), placed.end(), code) + 1, code);
    TapOnly(tile);
    // The flag is up during the sort in both cases, so the reserve is asked for while the
    // placement is still using its lane indexes.
    FramesUntil([&] { return lane->AnimationSortBlock; });
    const Snapshot before = Take();
    ExpectFailure("reserve", PowerUpController::kReserveFailed);
    EXPECT_TRUE(Take() == before);
    Settle();
    EXPECT_EQ(lane->PanCodes(), placed);
    ExpectEveryTileAccountedFor();
  }
}

TEST_F(PowerUpTest, AReserveTileBecomesAPanAndAShuffleStillLaysOutTheWholeBoard) {
  Land(Pick(0));
  Land(Pick(0));
  powerUps->UsePowerUp("reserve");
  Frames(2);
  ASSERT_EQ(ReserveTiles().size(), 2u);
  // The second tile is played rather than the first, so the table has to give up a tile that is
  // not at its front.
  Card* parked = ReserveTiles()[1];
  const int32_t code = parked->GetIngriedentIndex();
  const size_t boardTiles = board->CardList.size();
  const std::vector<int32_t> boardCodes = board->CurrentCardIngredient;
  Land(parked);
  EXPECT_EQ(lane->PanCodes(), std::vector<int>{code});
  EXPECT_EQ(ReserveTiles().size(), 1u);
  // The tile came from the reserve table, so the board's two lists must not shrink as they would
  // for a tile played from the board.
  EXPECT_EQ(board->CardList.size(), boardTiles);
  EXPECT_EQ(board->CurrentCardIngredient, boardCodes);
  ExpectEveryTileAccountedFor();

  powerUps->UsePowerUp("shuffle");
  EXPECT_TRUE(powerUps->UndoList.empty());
  EXPECT_EQ(powerUps->ShufflePowerupUsage, 0);
  // A shuffle lays the tiles out over a number of frames. The wait ends as soon as one can be
  // played, and gives up after 600 frames, which the checks below would then report.
  for (int i = 0; i < 600 && Uncovered().empty(); ++i) Frames(1);
  ASSERT_EQ(board->CardList.size(), boardTiles);
  std::vector<int32_t> laid;
  for (const auto& tile : board->CardList) {
    ASSERT_TRUE(tile.IsAlive());
    EXPECT_TRUE(tile->gameObject()->activeInHierarchy());
    EXPECT_EQ(tile->transform()->localPosition(), tile->BoardPosition) << "placed on the board";
    laid.push_back(tile->GetIngriedentIndex());
  }
  std::vector<int32_t> expected = boardCodes;
  // A shuffle may hand out the codes in another order but must keep how many there are of each, so
  // both lists are sorted before they are compared.
  std::sort(laid.begin(), laid.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(laid, expected);
  EXPECT_EQ(board->BoardArea()->childCount(), static_cast<int>(boardTiles));
  EXPECT_EQ(ReserveTiles().size(), 1u) << "the shuffle leaves the reserve table alone";
  ExpectEveryTileAccountedFor();
}

TEST_F(PowerUpTest, EachUseAnnouncesItsCountAndARestartGivesOneOfEachAgain) {
  std::vector<std::string> seen;
  // Builds one handler per power-up that appends entries such as "undo 0". They are added after
  // the fixture has started its level, so the counts announced by that start are not in the list.
  const auto note = [&seen](const char* name) {
    return [&seen, name](int32_t num) {
      seen.push_back(std::string(name) + " " + std::to_string(num));
    };
  };
  powerUps->SetUndoPowerCountEvent.Add(note("undo"));
  powerUps->SetReservePowerCountEvent.Add(note("reserve"));
  powerUps->SetShufflePowerCountEvent.Add(note("shuffle"));
  Land(Pick(0));
  Land(Pick(0));
  powerUps->UsePowerUp("undo");
  Frames(10);
  powerUps->UsePowerUp("reserve");
  powerUps->UsePowerUp("shuffle");
  powerUps->UsePowerUp("shuffle");  // the buttons stop this; the controller does not
  EXPECT_EQ(seen, (std::vector<std::string>{"undo 0", "reserve 0", "shuffle 0", "shuffle -1"}));
  Frames(2);
  // Two tiles were landed and the undo took one back, so the reserve found a single pan to park.
  ASSERT_EQ(ReserveTiles().size(), 1u);

  seen.clear();
  StartLevel();
  // Shuffle stood at -1 and is announced as 1, which shows that a restart sets the counts instead
  // of adding one to each.
  EXPECT_EQ(seen, (std::vector<std::string>{"undo 1", "reserve 1", "shuffle 1"}));
  EXPECT_EQ(
      powerUps->UndoPowerupUsage + powerUps->ReservePowerupUsage + powerUps->ShufflePowerupUsage,
      3);
  EXPECT_TRUE(ReserveTiles().empty()) << "the last level's reserve tiles went";
  EXPECT_TRUE(powerUps->UndoList.empty());
}

// Level 1 (goal 0) played to its end by taps, with each power-up used once on the way.
TEST_F(PowerUpTest, AWholeLevelPlayedWithEachPowerUpOnceEndsOnce) {
  client->CurrentLevel = 1;
  StartLevel();
  std::vector<std::string> seen;
  powerUps->SetUndoPowerCountEvent.Add(
      [&](int32_t n) { seen.push_back("undo " + std::to_string(n)); });
  powerUps->SetReservePowerCountEvent.Add(
      [&](int32_t n) { seen.push_back("reserve " + std::to_string(n)); });
  powerUps->SetShufflePowerCountEvent.Add(
      [&](int32_t n) { seen.push_back("shuffle " + std::to_string(n)); });
  const int tiles = game->TotalTile;

  Land(Pick(0));
  powerUps->UsePowerUp("undo");
  Settle();
  Land(Pick(0));
  // This tile may be of the same kind as the one before it; two pans cannot form a triple, so no
  // tile is lost before the reserve.
  Land(Uncovered().front());
  powerUps->UsePowerUp("reserve");
  powerUps->UsePowerUp("shuffle");
  for (int i = 0; i < 600 && Uncovered().empty(); ++i) Frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"undo 0", "reserve 0", "shuffle 0"}));
  EXPECT_EQ(game->TotalTile, tiles);
  ExpectEveryTileAccountedFor();

  int taps = 0;
  // The list is built once before the loop. Landing a tile destroys only that one, so the pointers
  // to the tiles still parked remain usable.
  for (Card* parked : ReserveTiles()) {
    Land(parked);
    ++taps;
  }
  taps += Play([](const auto&) { return 0; });
  Frames(60);
  // Taps are counted from here on only. The three earlier landings are left out because the undo
  // and the reserve turned their pans back into tiles, and each of those is tapped again.
  EXPECT_EQ(taps, tiles) << "the two parked and every tile left on the board, the undone one too";
  EXPECT_EQ(game->TotalTile, 0);
  EXPECT_EQ(finishes(), 1);
  EXPECT_TRUE(game->GoalCleared);
  EXPECT_EQ(client->CurrentLevel, 2);
  EXPECT_EQ(Sent("LAST_COMPLETED_LEVEL_1"), 1);
  for (const char* type : {"POWERUP_UNDO", "POWERUP_RESERVE", "POWERUP_SHUFFLE"})
    EXPECT_EQ(Sent(type), 1) << type;
}

TEST_F(PowerUpTest, OnlyTheExactNamesRunAPowerUp) {
  // With a pan in the lane each of the three power-ups would have something to do, so a name
  // accepted by mistake would change the snapshot. The names differ from the real ones by case, by
  // a trailing space or entirely; they are ignored without an exception.
  Land(Pick(0));
  const Snapshot before = Take();
  for (const char* name : {"", "Undo", "RESERVE", "shuffle ", "redo"}) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(powerUps->UsePowerUp(name));
    EXPECT_TRUE(Take() == before);
  }
  for (const char* type : {"POWERUP_UNDO", "POWERUP_SHUFFLE", "POWERUP_RESERVE"})
    EXPECT_EQ(Sent(type), 0);
}

TEST_F(PowerUpTest, TheButtonShowsTheUsesLeft) {
  auto handle = engine::Content::InstantiateAsync("PowerUp Button");
  handle.WaitForCompletion();
  ASSERT_NE(handle.Result(), nullptr);
  auto* view = handle.Result()->GetComponent<Porrel::PowerUpViewController>();
  ASSERT_NE(view, nullptr);
  auto* button = handle.Result()->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  // The order switches the button on, off, on and off again, so a state left over from the
  // previous count would show. At 0 and -1 the label still receives its text, although the
  // quantity object around it is inactive.
  for (const int num : {1, 0, 3, -1}) {
    SCOPED_TRACE(num);
    view->SetPowerQty(num);
    EXPECT_EQ((*view)["[Quantity]"]->activeSelf(), num > 0);
    EXPECT_EQ((*view)["[Quantity Label]"]->GetComponent<engine::TextLabel>()->text(),
              std::to_string(num));
    EXPECT_EQ(button->interactable(), num > 0);
  }
}

// The action runs the power-up of the graph's variable; PowerSFX follows a success, after the
// power-up has run, and a failure goes out as onFailed with its key.
TEST_F(PowerUpTest, TheActionSoundsASuccessAndReportsAFailure) {
  struct Case {
    const char* what;
    const char* type;
    std::function<void()> setUp;
    // Name of the message expected to be sent exactly once; the other two must not be sent at all.
    const char* analytic;  // null: a failure
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"undo", "undo", [&] { Land(Pick(0)); }, "POWERUP_UNDO", nullptr},
      {"shuffle", "shuffle", [] {}, "POWERUP_SHUFFLE", nullptr},
      {"reserve", "reserve", [&] { Land(Pick(0)); }, "POWERUP_RESERVE", nullptr},
      {"undo with no history", "undo", [] {}, nullptr, PowerUpController::kUndoFailed},
      {"reserve with an empty lane", "reserve", [] {}, nullptr, PowerUpController::kReserveFailed},
  };
  // The two end states have no actions, so the name of the active state tells whether the action
  // finished or raised FAILED. The type is a graph variable, which lets one graph serve all cases.
  const auto graph = engine::FlowGraphAsset::FromText(R"({
      "start": "Use", "events": ["FAILED"],
      "variables": [{"name": "type", "type": "String"}, {"name": "msg", "type": "String"}],
      "states": [{"name": "Use",
                  "actions": [{"type": "Porrel.UsePowerUp",
                               "fields": {"powerupType": {"var": "type"},
                                          "failedMsg": {"var": "msg"}, "onFailed": "FAILED"}}],
                  "transitions": [{"event": "FINISHED", "to": "Used"},
                                  {"event": "FAILED", "to": "Failed"}]},
                 {"name": "Used"}, {"name": "Failed"}]})",
                                                      "use.graph.json");
  ASSERT_NE(graph, nullptr);
  // The uses left when the sound went out.
  std::vector<int> sounds;
  // Added once, outside the loop, because a second handler would record each sound twice. The sum
  // tells the order: a level starts with three uses, so 2 means the use was already spent when the
  // sound went out, and 3 would mean the sound came first.
  Tovrin::SoundManager::SoundEventPosted.Add([&](const std::string& name) {
    if (name == "PowerSFX")
      sounds.push_back(powerUps->UndoPowerupUsage + powerUps->ReservePowerupUsage +
                       powerUps->ShufflePowerupUsage);
  });
  const std::vector<std::string> types = {"POWERUP_UNDO", "POWERUP_SHUFFLE", "POWERUP_RESERVE"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartLevel();
    c.setUp();
    sounds.clear();
    std::vector<int> sentBefore;
    // Sent messages add up over the whole test, so each case compares against the counts from just
    // before its own run.
    for (const auto& type : types) sentBefore.push_back(Sent(type));
    auto fsm = engine::Fsm::Create(*graph, nullptr);
    ASSERT_NE(fsm, nullptr);
    // The variable is filled before Start() so that the action finds the name when its state is
    // entered.
    fsm->Variables().GetFsmString("type")->SetValue(c.type);
    fsm->Start();
    fsm->Update();
    for (size_t i = 0; i < types.size(); ++i)
      EXPECT_EQ(Sent(types[i]) - sentBefore[i], c.analytic && types[i] == c.analytic ? 1 : 0)
          << types[i];
    const std::string message = fsm->Variables().GetFsmString("msg")->Value();
    if (c.analytic) {
      EXPECT_EQ(fsm->ActiveStateName(), "Used");
      EXPECT_EQ(sounds, std::vector<int>{2}) << "one sound, after one use was spent";
      // A success has to leave the message variable empty, since a graph could otherwise show an
      // error for a power-up that ran.
      EXPECT_EQ(message, "");
    } else {
      EXPECT_EQ(fsm->ActiveStateName(), "Failed");
      EXPECT_TRUE(sounds.empty());
      EXPECT_EQ(message, c.failure);
      EXPECT_TRUE(log.Contains(c.failure));
    }
    fsm->Stop();
    // Lets the lane come to rest before the next case starts its level.
    Settle();
  }
}

}  // namespace
