/*
 * Checks how transforms combine along the parent chain and how changes to the hierarchy affect
 * placement, active state and order. Local values are set on small trees, and the world values are
 * read back through the parents, or the reverse. Moving an object to another parent also
 * re-evaluates whether it is active, and a move that would close a loop leaves the tree as it was.
 */
#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;

class TransformTest : public porrel::testing::EngineTest {};

// Compares by component with a small tolerance, since rotating by 90 degrees in floats does not
// give exact zeros and ones.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(TransformTest, WorldValuesComposeThroughTheHierarchy) {
  Transform* parent = GameObject::Create("p")->transform();
  Transform* child = GameObject::Create("c", parent->gameObject())->transform();
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalRotation(Quaternion::Euler(0, 0, 90));
  parent->SetLocalScale({2, 2, 2});
  child->SetLocalPosition({1, 0, 0});
  // Scale comes first, then rotation, then position: (1, 0, 0) doubles to (2, 0, 0), turns to (0,
  // 2, 0) and moves by 10 to (10, 2, 0).
  ExpectNear(child->position(), {10, 2, 0});
  ExpectNear(child->lossyScale(), {2, 2, 2});
  EXPECT_NEAR(child->eulerAngles().z, 90, 1e-3f);
  // Setting the world position runs the same steps backwards: minus the parent's position leaves
  // (0, 4, 0), turned back it is (4, 0, 0), and halved (2, 0, 0).
  child->SetPosition({10, 4, 0});
  ExpectNear(child->localPosition(), {2, 0, 0});
  ExpectNear(parent->InverseTransformPoint(parent->TransformPoint({3, 4, 5})), {3, 4, 5});
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPlacementOrTheLocalOne) {
  struct Case {
    bool worldStays;
    Vector3 local;
    Vector3 world;
  };
  // Keeping the world placement rewrites the local position to (4, 3) - (5, 5) = (-1, -2). Keeping
  // the local one moves the object in the world to (4, 3) + (5, 5) = (9, 8).
  for (const Case& c : {Case{true, {-1, -2, 0}, {4, 3, 0}}, Case{false, {4, 3, 0}, {9, 8, 0}}}) {
    Engine::Reset();
    Transform* a = GameObject::Create("a")->transform();
    Transform* b = GameObject::Create("b")->transform();
    b->SetLocalPosition({5, 5, 0});
    a->SetLocalPosition({4, 3, 0});
    a->SetParent(b, c.worldStays);
    ExpectNear(a->localPosition(), c.local);
    ExpectNear(a->position(), c.world);
    EXPECT_EQ(a->parent(), b);
    EXPECT_EQ(b->childCount(), 1);
  }
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDeactivates) {
  GameObject* hidden = GameObject::Create("hidden");
  hidden->SetActive(false);
  GameObject* go = GameObject::Create("go");
  go->transform()->SetParent(hidden->transform());
  EXPECT_FALSE(go->activeInHierarchy());
  // Only the effective state follows the parent. The object's own flag stays set, which is why it
  // becomes active again once it has no parent.
  EXPECT_TRUE(go->activeSelf());
  go->transform()->SetParent(nullptr);
  EXPECT_TRUE(go->activeInHierarchy());
}

TEST_F(TransformTest, CyclesAreRefusedAndFindFollowsPaths) {
  GameObject* root = GameObject::Create("root");
  GameObject* mid = GameObject::Create("[Mid]", root);
  GameObject* leaf = GameObject::Create("leaf", mid);
  leaf->SetActive(false);
  LogCapture log;
  root->transform()->SetParent(leaf->transform());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(root->parent(), nullptr);
  EXPECT_EQ(root->transform()->Find("[Mid]/leaf"), leaf->transform()) << "inactive ones count";
  EXPECT_EQ(root->transform()->Find("[Mid]/none"), nullptr);
  EXPECT_EQ(root->transform()->Find(""), nullptr);
}

TEST_F(TransformTest, SiblingOrder) {
  GameObject* root = GameObject::Create("root");
  GameObject* a = GameObject::Create("a", root);
  GameObject* b = GameObject::Create("b", root);
  GameObject* c = GameObject::Create("c", root);
  // The order goes from a, b, c to c, a, b, and moving a to the end then gives c, b, a.
  c->transform()->SetAsFirstSibling();
  a->transform()->SetAsLastSibling();
  EXPECT_EQ(root->child(0), c);
  EXPECT_EQ(root->child(1), b);
  EXPECT_EQ(root->child(2), a);
  EXPECT_EQ(a->transform()->GetSiblingIndex(), 2);
}

}  // namespace
