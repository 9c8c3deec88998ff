/*
 * Checks sprite libraries and the setters that show their sprites on game objects. A library maps
 * a key to an asset reference and can be found by name while it is registered; a setter looks the
 * reference up, loads it and keeps two handles, one for the load under way and one for the sprite
 * shown. The tests step frames to see when a load completes, when its callback runs and when each
 * handle is released. The fixtures are copied into the test's data directory first, and a library
 * must be loaded and held before a setter can use it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/flow/flow_graph.h"
#include "engine/ui/graphic.h"
#include "tests/support/engine_fixture.h"
#include "ui_toolkit/sprites/sprite_actions.h"
#include "ui_toolkit/sprites/sprite_extensions.h"
#include "ui_toolkit/sprites/sprite_library.h"
#include "ui_toolkit/sprites/sprite_setters.h"

namespace {
using engine::Content;
using engine::GameObject;
using engine::LogCapture;
using engine::Ref;
using engine::Sprite;
using UIToolKit::SetSpriteFromLibrary;
using UIToolKit::SpriteLibrary;
namespace X = Tovrin::GameObjectExtensions;

// Libraries "Fruit" (tests/fixtures/sprites/base/libraries/fruit.asset.json: apple, pear, plum,
// rotten, whose file is missing, and the default "Fallback") and "Plain" (apple, no default).
class SpritesTest : public porrel::testing::EngineTest {
 protected:
  // The base set-up has to run first, since dataDir is used right after it. Content reads from the
  // copy, which a test can open again after an engine reset.
  void SetUp() override {
    EngineTest::SetUp();
    const auto root = dataDir() / "content";
    std::filesystem::copy(porrel::testing::SourceDir() / "tests/fixtures/sprites", root,
                          std::filesystem::copy_options::recursive);
    ASSERT_TRUE(Content::Initialize(root));
  }

  // Loads and so registers a library; the handle keeps it.
  static engine::AsyncOperationHandle<SpriteLibrary> Load(const char* address) {
    // The caller must keep the result: once it is released, the library is unregistered and its
    // sprites can no longer be found by name.
    auto handle = Content::LoadAssetAsync<SpriteLibrary>(address);
    handle.WaitForCompletion();
    return handle;
  }

  static GameObject* Shown() {
    GameObject* object = GameObject::Create("Icon", nullptr, engine::TransformKind::Rect);
    object->AddComponent<engine::Image>();
    return object;
  }
  // Gives an empty string when the image has no sprite, which the tests use to mean that nothing
  // is shown yet.
  static std::string SpriteOf(GameObject* object) {
    Sprite* sprite = object->GetComponent<engine::Image>()->sprite();
    return sprite ? sprite->name() : "";
  }
};

TEST_F(SpritesTest, LibraryMapsKeysToReferencesAndRegistersWhileEnabled) {
  LogCapture log;
  auto handle = Load("Fruit Library");
  SpriteLibrary* library = handle.Result();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(SpriteLibrary::GetLibrary("Fruit"), library);
  EXPECT_EQ(SpriteLibrary::GetLibrary(""), nullptr);
  EXPECT_EQ(SpriteLibrary::GetLibrary("Nope"), nullptr);
  EXPECT_EQ(log.Count("SpriteLibrary Fruit registered"), 1u);
  // The count is not the length of the name list: for this fixture it is 7 against 4 names.
  EXPECT_EQ(library->GetSpriteCount(), 7);
  EXPECT_EQ(library->SpriteNames(), (std::vector<std::string>{"apple", "pear", "rotten", "plum"}));

  struct Case {
    const char* name;
    const char* address;
    bool missing;  // answered by the default, with the verbose line
  };
  // Keys match exactly, case included, so "apple" finds Apple while "Apple" falls back to the
  // default. Each fallback writes one line, and a key that is found writes none.
  for (const Case& c : {Case{"apple", "Apple", false}, Case{"pear", "Pear", false},
                        Case{"plum", "Plum", false}, Case{"", "Fallback", true},
                        Case{"blank", "Fallback", true}, Case{"Apple", "Fallback", true}}) {
    SCOPED_TRACE(c.name);
    log.Clear();
    EXPECT_EQ((*library)[c.name].RuntimeKey(), c.address);
    EXPECT_EQ(log.Count("SpriteLibrary Fruit cannot get sprite reference " + std::string(c.name)),
              c.missing ? 1u : 0u);
  }

  log.Clear();
  // This was the only hold on the library, so releasing it both unregisters and destroys it.
  Content::Release(handle);
  EXPECT_EQ(SpriteLibrary::GetLibrary("Fruit"), nullptr);
  EXPECT_EQ(log.Count("SpriteLibrary Fruit unregistered"), 1u);
  EXPECT_EQ(log.Count("SpriteLibrary Fruit destroyed"), 1u);
}

TEST_F(SpritesTest, RegisteringALabelKeepsCopiesAfterTheLoadedLibrariesGo) {
  LogCapture log;
  int completions = 0;
  // The callback runs once for the whole label, although two libraries are registered through it.
  SpriteLibrary::RegisterSpriteLibraries("sprites", [&] { ++completions; });
  EXPECT_EQ(SpriteLibrary::GetLibrary("Fruit"), nullptr) << "loads complete in a later frame";
  Frames(2);
  EXPECT_EQ(completions, 1);
  SpriteLibrary* fruit = SpriteLibrary::GetLibrary("Fruit");
  ASSERT_NE(fruit, nullptr);
  ASSERT_NE(SpriteLibrary::GetLibrary("Plain"), nullptr);
  EXPECT_EQ(log.Count("SpriteLibrary Fruit destroyed"), 1u) << "the loaded one went";
  EXPECT_EQ(log.Count("SpriteLibrary Fruit unregistered"), 0u) << "the copy stays registered";
  EXPECT_EQ((*fruit)["pear"].RuntimeKey(), "Pear");

  // Nothing carries this label; the callback must still run, or a caller waiting for it would
  // never go on.
  SpriteLibrary::RegisterSpriteLibraries(engine::AssetLabelReference{"nothing"},
                                         [&] { ++completions; });
  Frames(2);
  EXPECT_EQ(completions, 2) << "a failed load still completes";
}

TEST_F(SpritesTest, TheRegisterActionWaitsOnlyWhenAsked) {
  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait ? "waiting" : "not waiting");
    // The reset also ends the set-up of Content, so it is opened again for each round.
    engine::Engine::Reset();
    ASSERT_TRUE(Content::Initialize(dataDir() / "content"));
    const std::string text = R"({"name": "Sprites", "start": "Register", "states": [
        {"name": "Register", "actions": [{"type": "UIToolKit.RegisterSpriteLibraries",
          "fields": {"label": "sprites", "waiUntilLoaded": )" +
                             std::string(wait ? "true" : "false") + R"(}}],
         "transitions": [{"event": "FINISHED", "to": "Done"}]},
        {"name": "Done"}]})";
    auto asset = engine::FlowGraphAsset::FromText(text, "sprites.graph.json");
    ASSERT_NE(asset, nullptr);
    auto* graph = GameObject::Create("Graph")->AddComponent<engine::FlowGraph>();
    graph->SetGraph(asset.get());
    // The libraries load later in the frame that starts the graph; before that, only the
    // action that does not wait has let its state go.
    std::string whileLoading;
    // Reads the active state in the Update phase, between the start of the graph and the end of
    // the loads. A look after the whole frame would come too late to tell the two settings apart.
    const uint64_t probe = engine::Engine::AddPhaseHook(
        engine::Phase::Update, [&] { whileLoading = graph->Fsm()->ActiveStateName(); });
    Frames(1);
    engine::Engine::RemovePhaseHook(probe);
    EXPECT_EQ(whileLoading, wait ? "Register" : "Done");
    Frames(2);
    EXPECT_EQ(graph->Fsm()->ActiveStateName(), "Done");
    EXPECT_NE(SpriteLibrary::GetLibrary("Fruit"), nullptr);
    // The graph was given a bare pointer to the asset, so it is cleared away here, before asset
    // goes out of scope at the end of the round.
    engine::Engine::Reset();
  }
}

TEST_F(SpritesTest, TheSameNamesTwiceStartOneLoadAndKeepTheFirstCallback) {
  auto library = Load("Fruit Library");
  GameObject* icon = Shown();
  int first = 0, second = 0, third = 0;
  SpriteLibrary::SetSpriteForGameObject(icon, "Fruit", "apple", [&] { ++first; });
  auto* setter = icon->GetComponent<SetSpriteFromLibrary>();
  ASSERT_NE(setter, nullptr);
  const auto loading = setter->loadingHandle();
  ASSERT_TRUE(loading.IsValid());
  // Same names while the load is under way: the running load is kept and the new callback is
  // dropped, as the counts below confirm.
  setter->SetSprite("Fruit", "apple", [&] { ++second; });
  EXPECT_TRUE(setter->loadingHandle() == loading) << "no second load";
  Frames(2);
  EXPECT_EQ(SpriteOf(icon), "apple");
  EXPECT_TRUE(setter->currentHandle() == loading);
  EXPECT_FALSE(setter->loadingHandle().IsValid());
  const int afterLoad = first;
  // At least once, not exactly once: a load that ends before the setter's start step calls back
  // then and again at the start step.
  EXPECT_GE(afterLoad, 1);

  // The sprite is already shown, so this starts no load. It runs the callback of the first request
  // at once and ignores the one passed here.
  X::SetSpriteFromSpriteLibrary(icon, "Fruit", "apple", [&] { ++third; });
  EXPECT_EQ(first, afterLoad + 1) << "shown again at once, with the first request's callback";
  EXPECT_EQ(second + third, 0);
  EXPECT_FALSE(setter->loadingHandle().IsValid());
  EXPECT_TRUE(setter->currentHandle() == loading);
}

TEST_F(SpritesTest, SwitchingWhileLoadingShowsOnlyTheLastAndReplacesAfterTheLoad) {
  auto library = Load("Fruit Library");
  GameObject* icon = Shown();
  int appleCalls = 0, pearCalls = 0, plumCalls = 0;
  SpriteLibrary::SetSpriteForGameObject(icon, "Fruit", "apple", [&] { ++appleCalls; });
  auto* setter = icon->GetComponent<SetSpriteFromLibrary>();
  const auto apple = setter->loadingHandle();
  // Other names replace the request: the apple handle is released at once, and its callback is
  // never run.
  setter->SetSprite("Fruit", "pear", [&] { ++pearCalls; });
  EXPECT_FALSE(apple.IsValid()) << "the superseded load is released";
  std::vector<std::string> seen;
  // Looks after each frame, because an apple shown for a moment would be gone again by the end.
  for (int i = 0; i < 3; ++i) {
    Frames(1);
    seen.push_back(SpriteOf(icon));
  }
  EXPECT_EQ(seen.back(), "pear");
  for (const std::string& s : seen) EXPECT_TRUE(s == "" || s == "pear") << s;
  EXPECT_EQ(appleCalls, 0);
  EXPECT_GE(pearCalls, 1);

  const auto pear = setter->currentHandle();
  // Now a sprite is already shown, unlike in the switch above, so its handle has to stay valid
  // until plum can take its place; releasing it earlier would leave the image with an unloaded
  // sprite.
  setter->SetSprite("Fruit", "plum", [&] { ++plumCalls; });
  EXPECT_TRUE(pear.IsValid()) << "the shown sprite is held until the next has loaded";
  EXPECT_EQ(SpriteOf(icon), "pear");
  Frames(2);
  EXPECT_EQ(SpriteOf(icon), "plum");
  EXPECT_FALSE(pear.IsValid());
  // Exactly once here, as the setter had its start step long before this load.
  EXPECT_EQ(plumCalls, 1);
}

TEST_F(SpritesTest, AFailedLoadKeepsTheSpriteAndAskingAgainLoadsAgain) {
  auto library = Load("Fruit Library");
  GameObject* icon = Shown();
  X::SetImageFromSpriteLibrary(icon, "Fruit", "apple");
  Frames(2);
  auto* setter = icon->GetComponent<SetSpriteFromLibrary>();
  const auto apple = setter->currentHandle();
  ASSERT_EQ(SpriteOf(icon), "apple");

  int rotten = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // The key exists but its file is missing, so the lookup succeeds and the load fails. The
    // second round proves that a failed request is not remembered as done: the same names start a
    // new load.
    setter->SetSprite("Fruit", "rotten", [&] { ++rotten; });
    EXPECT_TRUE(setter->loadingHandle().IsValid()) << "each request loads";
    Frames(2);
    EXPECT_FALSE(setter->loadingHandle().IsValid());
    EXPECT_EQ(rotten, 0) << "a failure is never reported as the sprite being set";
    EXPECT_EQ(SpriteOf(icon), "apple");
    EXPECT_TRUE(setter->currentHandle() == apple && apple.IsValid());
  }
}

TEST_F(SpritesTest, RequestsWithoutAReferenceChangeNothing) {
  auto fruit = Load("Fruit Library");
  auto plain = Load("Plain Library");
  GameObject* icon = Shown();
  int calls = 0;
  struct Case {
    const char* library;
    const char* sprite;
  };
  // An unknown library, an empty library name, then a missing and an empty key in a library
  // without a default. None of them yields a reference to load.
  for (const Case& c :
       {Case{"Nope", "apple"}, Case{"", "apple"}, Case{"Plain", "pear"}, Case{"Plain", ""}}) {
    SCOPED_TRACE(std::string(c.library) + "/" + c.sprite);
    SpriteLibrary::SetSpriteForGameObject(icon, c.library, c.sprite, [&] { ++calls; });
    // The setter component is added all the same; it just has no load under way.
    EXPECT_FALSE(icon->GetComponent<SetSpriteFromLibrary>()->loadingHandle().IsValid());
  }
  Frames(2);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(SpriteOf(icon), "");

  // Here the library does have a default, so an unknown key shows that sprite. The callback may be
  // null.
  SpriteLibrary::SetSpriteForGameObject(icon, "Fruit", "unknown", nullptr);
  Frames(2);
  EXPECT_EQ(SpriteOf(icon), "fallback") << "the library's default sprite";
  SpriteLibrary::SetSpriteForGameObject(nullptr, "Fruit", "apple", [&] { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST_F(SpritesTest, ALoadDoneBeforeTheStartStepShowsFromTheStartStepOn) {
  auto library = Load("Fruit Library");
  GameObject* icon = Shown();
  int calls = 0;
  SpriteLibrary::SetSpriteForGameObject(icon, "Fruit", "apple", [&] { ++calls; });
  std::vector<std::pair<int, std::string>> afterDispatch;
  // Looks in the Dispatch phase of the first frame, after the load has completed but before the
  // setter's start step.
  const uint64_t hook = engine::Engine::AddPhaseHook(
      engine::Phase::Dispatch, [&] { afterDispatch.emplace_back(calls, SpriteOf(icon)); });
  Frames(1);
  engine::Engine::RemovePhaseHook(hook);
  ASSERT_EQ(afterDispatch.size(), 1u);
  EXPECT_EQ(afterDispatch[0], (std::pair<int, std::string>{1, ""}))
      << "loaded and called back, but nothing to show in before the start step";
  EXPECT_EQ(SpriteOf(icon), "apple");
  // The first call came with the load and the second with the start step, so a callback has to
  // bear being run twice for one request.
  EXPECT_EQ(calls, 2);
}

TEST_F(SpritesTest, CompletionsAfterTheSetterIsGoneDoNothingAndItsLoadsAreReleased) {
  auto library = Load("Fruit Library");
  int calls = 0;
  GameObject* whole = Shown();
  SpriteLibrary::SetSpriteForGameObject(whole, "Fruit", "apple", [&] { ++calls; });
  const auto wholeLoad = whole->GetComponent<SetSpriteFromLibrary>()->loadingHandle();
  // The whole object goes here, and further down only the setter of an object that stays. Both are
  // destroyed with a load still pending, which must be released without calling back.
  engine::Destroy(whole);

  GameObject* kept = Shown();
  SpriteLibrary::SetSpriteForGameObject(kept, "Fruit", "pear", [&] { ++calls; });
  auto* setter = kept->GetComponent<SetSpriteFromLibrary>();
  const auto keptLoad = setter->loadingHandle();
  engine::Destroy(setter);

  Frames(3);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(wholeLoad.IsValid());
  EXPECT_FALSE(keptLoad.IsValid());
  EXPECT_EQ(SpriteOf(kept), "");

  GameObject* shown = Shown();
  X::SetImageFromSpriteLibrary(shown, "Fruit", "plum");
  Frames(2);
  const auto current = shown->GetComponent<SetSpriteFromLibrary>()->currentHandle();
  ASSERT_TRUE(current.IsValid());
  // Third case: the load is long done, and it is the handle of the shown sprite that must be
  // released with the object.
  engine::Destroy(shown);
  Frames(1);
  EXPECT_FALSE(current.IsValid());
}

TEST_F(SpritesTest, AtlasAndMaterialSettersLoadTheirOwnWay) {
  auto library = Load("Fruit Library");
  GameObject* tile = GameObject::Create("Tile");
  auto* renderer = tile->AddComponent<engine::SpriteRenderer>();
  // The atlas form joins both names into one address, here "Fruit[102]", and does not look the key
  // up in the library. The x of 32 tells which part of the atlas is shown.
  X::SetSpriteFromSpriteAtlas(tile, "Fruit", "102");
  Frames(2);
  ASSERT_NE(renderer->sprite(), nullptr);
  EXPECT_EQ(renderer->sprite()->rect().x, 32);
  // The leading space becomes part of the address, so the load fails and the earlier sprite stays.
  X::SetSpriteFromSpriteAtlas(tile, "Fruit", " 101");
  Frames(2);
  EXPECT_EQ(renderer->sprite()->rect().x, 32) << "no trimming: \"Fruit[ 101]\" does not load";

  GameObject* mesh = Shown();
  auto* meshRenderer = mesh->AddComponent<engine::MeshRenderer>();
  engine::Material material;
  meshRenderer->SetMaterial(&material);
  int calls = 0;
  // One request fills both targets: the object's image gets the sprite and the material gets that
  // sprite's texture.
  SpriteLibrary::SetMaterialForGameObject(mesh, "Fruit", "pear", [&] { ++calls; });
  Frames(2);
  ASSERT_NE(material.mainTexture(), nullptr);
  Sprite* pear = mesh->GetComponent<engine::Image>()->sprite();
  ASSERT_NE(pear, nullptr);
  EXPECT_EQ(pear->name(), "pear");
  EXPECT_EQ(material.mainTexture(), pear->texture());
  EXPECT_GE(calls, 1);
}

TEST_F(SpritesTest, ASetterFromATemplateLoadsTheNamesItCarries) {
  auto library = Load("Fruit Library");
  auto made = Content::InstantiateAsync("Icon");
  // No test code asks for a sprite here; the names come with the template, and the frames cover
  // making the copy and then loading its sprite.
  Frames(3);
  GameObject* copy = made.Result();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetComponent<SetSpriteFromLibrary>()->LibraryName(), "Fruit");
  EXPECT_EQ(SpriteOf(copy), "plum");
}

}  // namespace
