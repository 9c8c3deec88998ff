#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tasks/task.h"
#include "foundation/engine_utils/game_part.h"
#include "game/board/card.h"

namespace Porrel {

struct LevelDesignObject;

// The values of a level entry's Pattern.
enum class TileArrangement {
  No_Symmetry = 0,
  Horizontal_Symmetry = 1,
  Vertical_Symmetry = 2,
  Diagonal = 3,
  Weighted = 4,
  Random_Pattern = 5,
  Hori_Verti = 6,
  Default_Symmetry = 7,
};

// The tiles of a level: made from the level entry's ingredient sets, laid out on the display
// area over the following frames, and covered where a later tile overlaps an earlier one.
class BoardController : public engine::Component {
 public:
  // After this many redraws in a row the layout stops redrawing and places what it draws: a
  // grid too small for its pattern would refuse every draw.
  static constexpr int kMaxRedraws = 1000;

  bool initialized = false;
  static constexpr int32_t CARD_SIZE = 125;
  engine::Ref<engine::GameObject> CardPrefab;
  int32_t HolderLimit = 7;
  // Stacking order: a later tile lies above an earlier one.
  std::vector<engine::Ref<Card>> CardList;
  // The codes of the tiles still on the board.
  std::vector<int32_t> CurrentCardIngredient;
  int32_t PlacedCard = 0;
  // The scene object "[Display Area]".
  engine::Transform* BoardArea() const { return boardArea_.get(); }

  // A new board under the current host's object, initialized.
  static BoardController* Create();
  void Initialize();

  // Rebuilds the level's tiles and starts their layout; every tile exists when this returns.
  void SetupDefaultBoard();
  void Restart();
  void SetupCustomizedBoard();
  // The layout. A newer layout, or the board's end, stops an older one at its next step.
  engine::Task<> ShuffleBoard();
  engine::Task<> PowerUpShuffle();
  void ResortTile();
  void GetCardObject(int32_t code);
  // A new inactive tile, or null without a tile template.
  Card* CreateCard();
  engine::Task<> PlaceTile(std::vector<engine::Ref<Card>>& remaining, float gridX, float gridY,
                           float offsetX, float offsetY, bool mirrorX, bool mirrorY);
  void PlaceNewCard(Card* tile, engine::Vector3 position);
  // Marks each tile covered exactly when a later tile overlaps it. Only the tiles near those
  // that left, moved or came since the last pass are looked at again.
  void CalculateCoveredTiles();
  static bool CheckOverlap(const Card& a, const Card& b);
  // Whether tiles at these two places overlap.
  static bool Overlap(engine::Vector3 a, engine::Vector3 b);
  void PopCard(Card* card);

  void OnDestroy() override;

 private:
  // One turn's draw, in grid cells and board units.
  struct Draw {
    float x, y, xoff, yoff;
  };
  struct Mirror {
    bool x, y;
  };
  static Draw DrawTurn(float gridSize, double half);
  static bool RedrawHolds(int32_t mode, const Draw& d);
  // Applies the pattern's adjustment to the draw and gives its placements in order.
  static std::vector<Mirror> Arrange(int32_t mode, Draw& d);
  const LevelDesignObject& LevelEntry() const;
  void ClearDisplayArea();

  engine::Ref<engine::Transform> boardArea_;
  HeldTemplate cardTemplate_;
  uint64_t layoutGeneration_ = 0;
  // The tiles and their places as the last covered-tile pass saw them.
  struct Passed {
    const Card* tile;
    int64_t id;  // tells a new tile made where a gone one lay
    engine::Vector3 position;
    bool Is(const Card& other) const {
      return tile == &other && id == other.GetInstanceID() && position == other.BoardPosition;
    }
  };
  std::vector<Passed> passed_;
};

}  // namespace Porrel
