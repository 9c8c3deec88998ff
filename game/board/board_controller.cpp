/*
 * Turns a level's ingredient codes into tiles, spreads them over the display area one at a time,
 * and works out which are covered. SetupDefaultBoard fills CurrentCardIngredient from the level
 * entry and starts ShuffleBoard, which shuffles the codes, has ResortTile make the tiles in
 * CardList, and places them from the end of that list. Once none are left to place,
 * CalculateCoveredTiles frees the uncovered ones for taps. CardList order is the stacking order
 * throughout, and layoutGeneration_ tells a waiting layout that a newer one has replaced it.
 * Initialize must come first, since it supplies the template and the area.
 */
#include "game/board/board_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "game/board/board_host.h"
#include "game/level/level_design.h"
#include "game/random/cleanbox.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(BoardController, "Porrel.BoardController");

namespace {
constexpr const char* kCardTemplate = "Plate Container";
constexpr const char* kDisplayArea = "[Display Area]";
constexpr engine::Vector3 kOffBoard{-999, 0, 0};
}  // namespace

BoardController* BoardController::Create() {
  BoardHost* host = BoardHost::Current();
  return CreateGamePart<BoardController>("BoardController", host ? host->hostObject() : nullptr);
}

void BoardController::Initialize() {
  if (initialized) return;
  initialized = true;

  // The tile template stays loaded while the board lives: every layout copies it.
  CardPrefab = cardTemplate_.Load(kCardTemplate, "BoardController", this);

  boardArea_ = FindSceneTransform(kDisplayArea, "BoardController", this);

  engine::Log::Info("screen width ================ " + std::to_string(engine::Screen::width()));
  engine::Log::Info("screen height ================ " + std::to_string(engine::Screen::height()));
  if (boardArea_ && engine::Screen::width() <= 1080)
    boardArea_->SetLocalScale({0.95f, 0.95f, 0.95f});
}

void BoardController::OnDestroy() {
  Component::OnDestroy();
  initialized = false;
  cardTemplate_.Release();
}

// Falls back to a shared default entry without a host or a level, so callers need no null check.
// The reference can point at the host's own entry, so copy whatever must outlast a wait.
const LevelDesignObject& BoardController::LevelEntry() const {
  static const LevelDesignObject kNoLevel;
  const BoardHost* host = BoardHost::Current();
  const LevelDesignObject* level = host ? host->currentLevelConfig() : nullptr;
  return level ? *level : kNoLevel;
}

void BoardController::ClearDisplayArea() {
  if (engine::Transform* area = BoardArea())
    Tovrin::GameObjectExtensions::Clear(area->gameObject(), false);
}

void BoardController::SetupDefaultBoard() {
  const BoardHost* host = BoardHost::Current();
  // A missing entry is logged but does not stop the set-up; LevelEntry then supplies its default
  // one.
  if (!host || !host->currentLevelConfig())
    engine::Log::Error("BoardController: no level entry to set the board up from", this);
  // The order matters: Restart empties the code list that SetupCustomizedBoard fills, and
  // ShuffleBoard makes the tiles from those codes before its first wait.
  Restart();
  SetupCustomizedBoard();
  engine::Run(this, ShuffleBoard());
}

void BoardController::Restart() {
  CardList.clear();
  CurrentCardIngredient.clear();
  ClearDisplayArea();
}

void BoardController::SetupCustomizedBoard() {
  const auto& sets = LevelEntry().IngredientsSet;
  if (!sets) return;
  CurrentCardIngredient.clear();
  // Three tiles per set: Sets = 2 with Type 5 adds the code 5 six times. The 64-bit product cannot
  // overflow, and a zero or negative count adds nothing.
  for (const IngredientsSet& set : *sets)
    for (int64_t i = 0; i < 3 * static_cast<int64_t>(set.Sets); ++i)
      CurrentCardIngredient.push_back(set.Type);
}

// Cells are centred on zero: gridSize 7 has half 3, so r1 = 0.5 gives floor(3.5) - 3 = 0, while
// size 4 has half 1.5 and cells at -1.5, -0.5, 0.5 and 1.5. The offsets are -37.5, 0 or 37.5 board
// units. Separate statements fix the order in which the random values are taken.
BoardController::Draw BoardController::DrawTurn(float gridSize, double half) {
  const double r1 = Cleanbox::DeterministicRandomValue();
  const double r2 = Cleanbox::DeterministicRandomValue();
  const double r3 = Cleanbox::DeterministicRandomValue();
  const double r4 = Cleanbox::DeterministicRandomValue();
  Draw d;
  d.x = static_cast<float>(std::floor(r1 * gridSize) - half);
  d.y = static_cast<float>(std::floor(r2 * gridSize) - half);
  d.xoff = static_cast<float>((std::floor(r3 * 3) - 1) * 0.3 * 125);
  d.yoff = static_cast<float>((std::floor(r4 * 3) - 1) * 0.3 * 125);
  return d;
}

// True means the draw is refused. Diagonal keeps cells with x above 0 and y above 1, and Weighted
// refuses the centre block. On a grid of size 3 the cells run from -1 to 1, so both refuse every
// draw and only the cap in ShuffleBoard ends the redrawing.
bool BoardController::RedrawHolds(int32_t mode, const Draw& d) {
  switch (static_cast<TileArrangement>(mode)) {
    case TileArrangement::Horizontal_Symmetry:
      return d.y == 0;
    case TileArrangement::Vertical_Symmetry:
      return d.x == 0;
    case TileArrangement::Diagonal:
      return d.y <= 1 || d.x <= 0;
    case TileArrangement::Weighted:
      return std::fabs(d.x) <= 1 && std::fabs(d.y) <= 1;
    default:
      return false;
  }
}

// Changes d in place before the caller reads it, so the mirrored placements share one adjusted
// position and stay symmetric.
std::vector<BoardController::Mirror> BoardController::Arrange(int32_t mode, Draw& d) {
  static const std::vector<Mirror> kFourWays = {
      {false, false}, {true, false}, {true, true}, {false, true}};
  switch (static_cast<TileArrangement>(mode)) {
    case TileArrangement::No_Symmetry:
      return {{false, false}};
    case TileArrangement::Horizontal_Symmetry:
      if (d.y != 0) {
        const float f = engine::Random::Range(0.1f, 0.3f);
        // Pushes the tile away from the middle line: with f = 0.2, y = 1 becomes 1.2 and y = -1
        // becomes -1.2.
        d.y = d.y > 0 ? d.y + f : d.y - f;
      }
      return kFourWays;
    case TileArrangement::Vertical_Symmetry:
      if (d.x == 1)
        d.x = 1.15f;
      else if (d.x == -1)
        d.x = -1.15f;
      return kFourWays;
    // One placement and its reflection through the centre: a tile at (200, 150) gets a partner at
    // (-200, -150).
    case TileArrangement::Diagonal: {
      const double r5 = Cleanbox::DeterministicRandomValue();
      d.y = static_cast<float>(d.y - r5);
      const double r6 = Cleanbox::DeterministicRandomValue();
      d.x = static_cast<float>(d.x - r6);
      const int n = engine::Random::Range(-80, 80);
      d.xoff -= static_cast<float>(n);
      return {{false, false}, {true, true}};
    }
    case TileArrangement::Weighted:
      if (std::fabs(d.x) > 1) return {{false, false}, {true, false}};
      {
        // Moves the offset towards zero or past it: with n = 20, a yoff of -37.5 becomes -17.5,
        // 37.5 becomes 17.5, and 0 becomes -20.
        const int n = engine::Random::Range(20, 50);
        d.yoff = d.yoff < 0 ? d.yoff + static_cast<float>(n) : d.yoff - static_cast<float>(n);
      }
      return {{false, false}, {false, true}};
    default: {
      // With x and xoff both zero, a left-right mirror would land on the same spot; the same holds
      // for y and top-bottom. So a tile at the centre is placed once, one on a single middle line
      // twice, and one off both lines four times.
      const bool onXAxis = d.x == 0 && d.xoff == 0;
      const bool onYAxis = d.y == 0 && d.yoff == 0;
      std::vector<Mirror> out = {{false, false}};
      if (!onXAxis) out.push_back({true, false});
      if (!onYAxis) out.push_back({false, true});
      if (!onXAxis && !onYAxis) out.push_back({true, true});
      return out;
    }
  }
}

engine::Task<> BoardController::ShuffleBoard() {
  const engine::Ref<BoardController> self(this);
  const uint64_t generation = ++layoutGeneration_;
  // A restart, a shuffle or the board's end makes this layout stale: it stops placing. The
  // count stays although levels have scopes: a shuffle replaces the layout within one level.
  auto stale = [&self, generation] {
    return !self.IsAlive() || self->layoutGeneration_ != generation;
  };

  PlacedCard = 0;
  // The codes are shuffled before ResortTile because the tiles are made in code order.
  Cleanbox::Shuffle(CurrentCardIngredient, 300);
  ResortTile();

  const LevelDesignObject& level = LevelEntry();
  // Copied before the first wait, so the rest of the layout does not depend on the host's entry
  // staying the same.
  const int32_t levelNumber = level.Level;
  const int32_t gridCells = level.GridSize;
  const float gridSize = static_cast<float>(level.GridSize);
  const int32_t stacks = level.ReserveStackAmt;
  const float halfF = (gridSize - 1) * 0.5f;
  const double half = halfF;
  int32_t mode = level.Pattern;

  Cleanbox::DeterministicState = Cleanbox::NewGeneralGenerator()->NextDouble();
  // A copy, because PlaceTile takes tiles off its end while CardList must keep the whole stacking
  // order.
  std::vector<engine::Ref<Card>> remaining = CardList;

  // Reserve tiles go in pairs 3.5 cells either side of the middle, at x = -437.5 and 437.5, with y
  // growing by 20 per pair. The first pair comes from the end of CardList, so it lies on top and
  // covers the next few pairs.
  for (int32_t i = 0; i < stacks; ++i) {
    const float stackY = static_cast<float>(20 * i);
    co_await PlaceTile(remaining, -3.5f, 0, 0, stackY, false, false);
    if (stale()) co_return;
    co_await PlaceTile(remaining, -3.5f, 0, 0, stackY, true, false);
    if (stale()) co_return;
  }

  // Settled once before the loop, so the whole layout keeps one pattern.
  if (mode == static_cast<int32_t>(TileArrangement::Random_Pattern))
    mode = engine::Random::Range(1, 5);
  else if (mode == static_cast<int32_t>(TileArrangement::Hori_Verti))
    mode = engine::Random::Range(1, 3);

  int redraws = 0;
  bool redrawing = true;
  while (true) {
    if (remaining.empty()) {
      CalculateCoveredTiles();
      co_return;
    }
    Draw d = DrawTurn(gridSize, half);
    // Redraws repeat without a wait, so an endless run would block the game. Once the cap is hit,
    // the check stays off for the rest of this layout.
    if (redrawing && RedrawHolds(mode, d)) {
      if (redraws < kMaxRedraws) {
        ++redraws;
        continue;
      }
      redrawing = false;
      engine::Log::Warning("BoardController: the grid of level " + std::to_string(levelNumber) +
                               " (size " + std::to_string(gridCells) +
                               ") is too small for pattern " + std::to_string(mode) +
                               "; tiles are placed as drawn",
                           this);
    }
    redraws = 0;
    // When the tiles run out partway, the remaining mirrors place nothing and the next turn of the
    // outer loop ends the layout.
    for (const Mirror& mirror : Arrange(mode, d)) {
      co_await PlaceTile(remaining, d.x, d.y, d.xoff, d.yoff, mirror.x, mirror.y);
      if (stale()) co_return;
    }
  }
}

engine::Task<> BoardController::PowerUpShuffle() {
  ClearDisplayArea();
  co_await ShuffleBoard();
}

// Takes the last tile of remaining, which belongs to the awaiting caller and must outlive the
// wait. A destroyed tile is used up without a placement or a wait. No member is touched after the
// wait, so the caller does the staleness check.
engine::Task<> BoardController::PlaceTile(std::vector<engine::Ref<Card>>& remaining, float gridX,
                                          float gridY, float offsetX, float offsetY, bool mirrorX,
                                          bool mirrorY) {
  if (remaining.empty()) co_return;
  const engine::Ref<Card> tile = remaining.back();
  remaining.pop_back();
  if (!tile.IsAlive()) co_return;
  const float size = CARD_SIZE;
  float px = gridX * size + offsetX;
  float py = gridY * size + offsetY;
  // Mirroring negates the finished position, offset included: cell 2 with offset 37.5 gives 287.5,
  // mirrored -287.5.
  if (mirrorX) px = -px;
  if (mirrorY) py = -py;
  PlaceNewCard(tile.get(), {px, py, 0});
  co_await engine::Delay(0.001);
}

void BoardController::PlaceNewCard(Card* tile, engine::Vector3 position) {
  ++PlacedCard;
  tile->gameObject()->SetActive(true);
  tile->BoardPosition = position;
  tile->transform()->SetLocalPosition(position);
  tile->transform()->SetLocalRotation(engine::Quaternion::identity());
}

// Makes a fresh tile for each code still listed, so tiles removed by PopCard do not come back.
// They wait at kOffBoard until PlaceNewCard gives them a place.
void BoardController::ResortTile() {
  CardList.clear();
  ClearDisplayArea();
  for (const int32_t code : CurrentCardIngredient) GetCardObject(code);
  for (const auto& tile : CardList) {
    engine::Transform* t = tile->transform();
    t->SetParent(nullptr);
    t->SetPosition(kOffBoard);
    t->SetLocalScale(engine::Vector3::one());
  }
  for (const auto& tile : CardList) {
    engine::Transform* t = tile->transform();
    t->SetParent(BoardArea());
    tile->gameObject()->SetActive(true);
    t->SetPosition(kOffBoard);
    t->SetLocalScale(engine::Vector3::one());
  }
}

// A tile starts faded, so taps on it are ignored until a covered-tile pass frees it. When no tile
// can be made, the code stays listed without one.
void BoardController::GetCardObject(int32_t code) {
  Card* card = CreateCard();
  if (!card) return;
  card->SetSprite(code);
  card->SetFaded(true);
  CardList.push_back(card);
}

Card* BoardController::CreateCard() {
  if (!CardPrefab) return nullptr;
  // A tile is a canvas of its own: made at the scene root it would be fitted to the screen, and
  // its button would take every tap.
  engine::GameObject* copy = engine::Instantiate(*CardPrefab, BoardArea());
  if (!copy) return nullptr;
  copy->SetActive(false);
  copy->transform()->SetLocalScale(engine::Vector3::one());
  Card* card = copy->GetComponent<Card>();
  if (!card) {
    engine::Log::Error(std::string("BoardController: the tile template \"") + kCardTemplate +
                           "\" has no Porrel.Card",
                       this);
    engine::Destroy(copy);
  }
  return card;
}

void BoardController::CalculateCoveredTiles() {
  std::vector<Card*> tiles;
  tiles.reserve(CardList.size());
  for (const auto& tile : CardList)
    if (tile.IsAlive()) tiles.push_back(tile.get());
  // What changed since the last pass: tiles kept in order at their places, the rest either
  // gone (or moved away) or in a new run at the top. A kept tile's cover can change only if
  // a gone or new tile overlaps it; each new tile is looked at whole.
  std::vector<engine::Vector3> changed;
  // Walks the old and new lists together. Old A B C D against new A C D E records B's place as
  // gone, matches C and D, and sets fresh to 3 for E. A moved tile matches nothing, so it and the
  // tiles after it count as new; on the first pass fresh is 0.
  size_t seen = 0, fresh = tiles.size();
  for (size_t j = 0; j < tiles.size() && fresh == tiles.size(); ++j) {
    const Card* tile = tiles[j];
    while (seen < passed_.size() && !passed_[seen].Is(*tile)) {
      changed.push_back(passed_[seen].position);
      ++seen;
    }
    if (seen == passed_.size())
      fresh = j;
    else
      ++seen;
  }
  for (; seen < passed_.size(); ++seen) changed.push_back(passed_[seen].position);
  for (size_t j = fresh; j < tiles.size(); ++j) changed.push_back(tiles[j]->BoardPosition);

  auto near = [&](const Card& tile) {
    for (const engine::Vector3& p : changed)
      if (Overlap(p, tile.BoardPosition)) return true;
    return false;
  };
  std::vector<Card*> examined;
  for (size_t j = 0; j < tiles.size(); ++j) {
    // A kept tile with no change near it keeps its IsFaded from the last pass.
    if (j < fresh && !near(*tiles[j])) continue;
    bool covered = false;
    for (size_t k = j + 1; k < tiles.size() && !covered; ++k)
      covered = CheckOverlap(*tiles[k], *tiles[j]);
    tiles[j]->IsFaded = covered;
    examined.push_back(tiles[j]);
  }
  // The views are updated after the flags are settled, from the top tile down.
  for (auto it = examined.rbegin(); it != examined.rend(); ++it) (*it)->SetFaded((*it)->IsFaded);

  // The stored pointers are only compared, never followed, so an entry may outlast its tile.
  passed_.clear();
  passed_.reserve(tiles.size());
  for (Card* tile : tiles) passed_.push_back({tile, tile->GetInstanceID(), tile->BoardPosition});
}

bool BoardController::CheckOverlap(const Card& a, const Card& b) {
  return Overlap(a.BoardPosition, b.BoardPosition);
}

bool BoardController::Overlap(engine::Vector3 a, engine::Vector3 b) {
  // Centres up to about 113.6 units apart on both axes overlap, touching edges included.
  // Neighbouring cells 125 apart do not, but a 37.5 offset towards each other leaves 87.5 and they
  // do.
  constexpr double e = 125 / 2.2;
  const double ax = a.x, ay = a.y;
  const double bx = b.x, by = b.y;
  if (ax - e > bx + e || bx - e > ax + e) return false;
  if (ay - e > by + e || by - e > ay + e) return false;
  return true;
}

void BoardController::PopCard(Card* card) {
  --PlacedCard;
  const auto it = std::find(CardList.begin(), CardList.end(), card);
  if (it == CardList.end()) return;
  const int32_t code = card->GetIngriedentIndex();
  CardList.erase(it);
  // Removes one matching code, whichever comes first, since equal codes are interchangeable.
  // Covers are left alone until the next CalculateCoveredTiles.
  const auto codeIt = std::find(CurrentCardIngredient.begin(), CurrentCardIngredient.end(), code);
  if (codeIt != CurrentCardIngredient.end()) CurrentCardIngredient.erase(codeIt);
}

}  // namespace Porrel
