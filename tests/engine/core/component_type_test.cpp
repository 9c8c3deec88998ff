/*
 * Checks that component queries find an object by its own type, by a base class and by an
 * interface, with the pointer adjusted to the subobject asked for. The tests add small classes to
 * objects by type, as a ready-made unique_ptr and through the registry, and expect the same
 * answers each way. A last test compares the type ids.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;

class IHandler {
 public:
  virtual ~IHandler() = default;
  virtual int Handle() = 0;
};
class IOther {
 public:
  virtual ~IOther() = default;
  virtual int Other() = 0;
};

class BaseThing : public Component {
 public:
  int base = 1;
};
// The interface after the component base, so that its subobject lies at an offset.
class DerivedThing : public BaseThing, public IHandler {
 public:
  int Handle() override { return 7; }
};
// Two interfaces follow the component base, so a pointer to either one differs from the
// component's own address.
class BothThing : public Component, public IOther, public IHandler {
 public:
  int Handle() override { return 9; }
  int Other() override { return 3; }
};
class Plain : public Component {};
ENGINE_REGISTER_COMPONENT(DerivedThing, "Tests.DerivedThing");

class ComponentTypeTest : public porrel::testing::EngineTest {};

TEST_F(ComponentTypeTest, QueriesFindTypesTheirBasesAndInterfaces) {
  GameObject* go = GameObject::Create("go");
  auto* plain = go->AddComponent<Plain>();
  auto* derived = go->AddComponent<DerivedThing>();
  auto* both = go->AddComponent<BothThing>();
  auto* base = go->AddComponent<BaseThing>();
  // Asked twice: the second answer comes from the learnt table.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(go->GetComponent<Plain>(), plain);
    EXPECT_EQ(go->GetComponent<DerivedThing>(), derived);
    // A query for a base returns the first match in joining order; derived joined before base, so
    // the exact BaseThing is not preferred.
    EXPECT_EQ(go->GetComponent<BaseThing>(), derived);
    EXPECT_EQ(go->GetComponent<BothThing>(), both);
    EXPECT_EQ(go->GetComponent<Component>(), go->transform());
    EXPECT_EQ(go->GetComponent<Transform>(), go->transform());
    EXPECT_EQ(go->GetComponent<RectTransform>(), nullptr);
    EXPECT_EQ(go->GetComponents<BaseThing>(), (std::vector<BaseThing*>{derived, base}));
    EXPECT_EQ(go->GetComponents<IHandler>(), (std::vector<IHandler*>{derived, both}));
    EXPECT_EQ(go->GetComponents<IHandler>()[0]->Handle(), 7);
    EXPECT_EQ(go->GetComponents<IHandler>()[1]->Handle(), 9);
    ASSERT_NE(go->GetComponent<IOther>(), nullptr);
    EXPECT_EQ(go->GetComponent<IOther>()->Other(), 3);
    // The cast shifts the pointer to the IOther subobject, so this fails if a query hands back the
    // unadjusted component address.
    EXPECT_EQ(go->GetComponent<IOther>(), static_cast<IOther*>(both));
    // Four added components plus the transform that the object starts with make five.
    EXPECT_EQ(go->GetComponents<Component>().size(), 5u);
  }
}

TEST_F(ComponentTypeTest, ComponentsMadeWithoutATypeAreStillFound) {
  GameObject* go = GameObject::Create("go");
  // The result is held as a plain Component pointer, so the queries below must go by the object's
  // real type.
  Component* added = go->AddComponent(std::make_unique<DerivedThing>());
  EXPECT_EQ(go->GetComponent<DerivedThing>(), added);
  EXPECT_EQ(go->GetComponent<IHandler>()->Handle(), 7);
  EXPECT_EQ(go->GetComponent<BothThing>(), nullptr);
}

TEST_F(ComponentTypeTest, RegistryMadeComponentsAnswerLikeAddedOnes) {
  GameObject* go = GameObject::Create("go");
  const auto* entry = ComponentRegistry::Find("Tests.DerivedThing");
  ASSERT_NE(entry, nullptr);
  Component* made = go->AddComponent(entry->create());
  EXPECT_EQ(go->GetComponent<BaseThing>(), made);
  EXPECT_EQ(go->GetComponent<IHandler>()->Handle(), 7);
  EXPECT_EQ(go->GetComponent<IOther>(), nullptr);
  // The Rect kind gives this object a RectTransform as its transform, while go has the ordinary
  // one and answers null.
  GameObject* ui = GameObject::Create("ui", nullptr, TransformKind::Rect);
  EXPECT_EQ(ui->GetComponent<RectTransform>(), ui->rectTransform());
  EXPECT_NE(ui->rectTransform(), nullptr);
  EXPECT_EQ(go->rectTransform(), nullptr);
}

TEST_F(ComponentTypeTest, TypesHaveDistinctStableIds) {
  const uint32_t ids[] = {ComponentTypeId<Plain>(), ComponentTypeId<BaseThing>(),
                          ComponentTypeId<DerivedThing>(), ComponentTypeId<IHandler>()};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(ids[i], 0u);
    for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(ids[i], ids[j]);
  }
  EXPECT_EQ(ComponentTypeId<Plain>(), ids[0]);
}
}  // namespace
