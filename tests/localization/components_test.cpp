// The components that keep an object's text and font in step with the language.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_renderer.h"
#include "localization/components/font_loading.h"
#include "localization/components/loc_font.h"
#include "localization/components/loc_smart_tmp_font.h"
#include "localization/components/loc_text.h"
#include "localization/components/loc_tmp_font.h"
#include "localization/components/set_tmp_material.h"
#include "localization/localizable.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {

using engine::Content;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using Tovrin::Localizable;
using Tovrin::Localizables::ELoadSource;
using Tovrin::Localizables::Loc_Font;
using Tovrin::Localizables::Loc_SmartTMPFont;
using Tovrin::Localizables::Loc_Text;

// tests/fixtures/localization: the label "localizers" has "greeting" (Hello) and
// "common.level.label" in loc_en and loc_cn; the label "fonts" names the fonts "Latin" (loc_en)
// and "Wide" (loc_cn) under "font.body", and a font that does not exist under "font.missing".
class LocalizingComponentsTest : public EngineTest {
 protected:
  // Each label gets two frames to finish loading before the next step. The language is chosen
  // last, so every test starts in loc_en with texts and fonts in place.
  void SetUp() override {
    EngineTest::SetUp();
    const auto root = SourceDir() / "tests/fixtures/localization";
    engine::Application::SetContentPath(root);
    ASSERT_TRUE(Content::Initialize(root));
    Localizable::RegisterAllLocalizables("localizers");
    Frames(2);
    Localizable::RegisterAllLocalizables("fonts");
    Frames(2);
    Localizable::SetLanguage("loc_en");
  }

  static GameObject* Labelled(const char* text = "") {
    GameObject* object = GameObject::Create("Label", nullptr, engine::TransformKind::Rect);
    object->AddComponent<engine::Text>()->SetText(text);
    return object;
  }
  static std::string TextOf(GameObject* object) {
    return object->GetComponent<engine::Text>()->text();
  }
  // A missing font reads as an empty name, so a test can expect "" for a text whose font was never
  // set.
  static std::string FontOf(GameObject* object) {
    engine::Font* font = object->GetComponent<engine::Text>()->font();
    return font ? font->name() : "";
  }
};

TEST_F(LocalizingComponentsTest, APersistentTextFollowsTheLanguageAndTheKey) {
  GameObject* object = Labelled();
  auto* text = object->AddComponent<Loc_Text>();
  // The fields are filled in after the component is added but before the next frame, which is when
  // it first reads them. Persistent is left at its default here, and the component stays.
  text->LocalizeKey = "common.level.label";
  text->Parameters = {{"num", "5"}};
  Frames(1);
  EXPECT_EQ(TextOf(object), "Level 5");

  Localizable::SetLanguage("loc_cn");
  Frames(1);
  // The literal is split before the 5 because a hex escape takes in every hex digit that follows,
  // so the digit would otherwise become part of the escape.
  EXPECT_EQ(TextOf(object),
            "\xE7\xAC\xAC"
            "5\xE5\x85\xB3");

  // The language is unchanged here, so it is the new key alone that brings about the new lookup.
  text->LocalizeKey = "only.cn";
  Frames(1);
  EXPECT_EQ(TextOf(object), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_TRUE(object->GetComponent<Loc_Text>()) << "a persistent component stays";
}

TEST_F(LocalizingComponentsTest, ANonPersistentTextGoesOnceDoneOrWaitsUnderRetry) {
  struct Case {
    const char* name;
    const char* key;
    bool retry;
    const char* shown;
    bool stays;
  };
  // Without retry the component goes after one attempt, whether the key was found or the default
  // was shown. With retry it goes only once there is a text to show.
  const Case cases[] = {
      {"found, no retry", "greeting", false, "Hello", false},
      {"not found, no retry", "absent.key", false, "fallback", false},
      {"found, retry", "greeting", true, "Hello", false},
      {"not found, retry: no text, so it stays", "absent.key", true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* object = Labelled();
    auto* text = object->AddComponent<Loc_Text>();
    text->Persistent = false;
    text->Retry = c.retry;
    text->LocalizeKey = c.key;
    // The default must be empty for the retry cases: a fallback would count as a text, and the
    // component would have no reason to wait.
    text->DefaultValue = c.retry ? "" : "fallback";
    Frames(2);
    EXPECT_EQ(TextOf(object), c.shown);
    EXPECT_EQ(object->GetComponent<Loc_Text>() != nullptr, c.stays);
    if (c.stays) {
      // Waiting is not looking up again: a new language does not change the text.
      object->GetComponent<engine::Text>()->SetText("kept");
      Localizable::SetLanguage("loc_cn");
      Frames(1);
      EXPECT_EQ(TextOf(object), "kept");
      // Puts back the language that the table expects, in case more cases follow.
      Localizable::SetLanguage("loc_en");
    }
  }
}

TEST_F(LocalizingComponentsTest, AnEmptyKeyIsToldOnceBeforeTheFirstFrame) {
  LogCapture log;
  GameObject* object = Labelled();
  object->AddComponent<Loc_Text>();
  Frames(3);
  // Three frames pass with the key still empty, so a message written each frame would be counted
  // three times.
  EXPECT_EQ(log.Count("LocalizeKey is empty."), 1u);
}

TEST_F(LocalizingComponentsTest, APlainFontIsLoadedByTheValueOfItsKey) {
  LogCapture log;
  // The default font has to be loaded before the cases start, and waiting for it here avoids
  // running frames. The handle stays in scope while the cases use its result.
  auto fallback = Content::LoadAssetAsync<engine::Font>("Wide");
  fallback.WaitForCompletion();
  struct Case {
    const char* name;
    ELoadSource source;
    const char* key;
    const char* font;    // the font shown once loaded
    const char* logged;  // the one line written, or none
    LogLevel level;
  };
  // The key gives a font name, which is then loaded from the chosen source, so there are two ways
  // to fail. A name with no font behind it, such as Nowhere, falls back to Wide, with a warning
  // from content and silence from resources. A key with no value is an error and leaves the font
  // unset, even though a default is given.
  const Case cases[] = {
      {"content", ELoadSource::FROM_ADDRESSABLE, "font.body", "Latin", nullptr, LogLevel::Info},
      {"resources", ELoadSource::FROM_RESOURCE, "font.body", "Latin", nullptr, LogLevel::Info},
      {"no such content", ELoadSource::FROM_ADDRESSABLE, "font.missing", "Wide",
       "Cannot load font name Nowhere from addressable bundle", LogLevel::Warning},
      {"no such resource", ELoadSource::FROM_RESOURCE, "font.missing", "Wide", nullptr,
       LogLevel::Info},
      {"no value", ELoadSource::FROM_ADDRESSABLE, "absent.key", "",
       "No localizable value that matches :absent.key in loc_en", LogLevel::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture is shared by the cases, so it is emptied to count only the lines of this one.
    log.Clear();
    GameObject* object = Labelled("x");
    auto* font = object->AddComponent<Loc_Font>();
    font->LocalizeKey = c.key;
    font->Source = c.source;
    font->DefaultValue = fallback.Result();
    Frames(3);
    EXPECT_EQ(FontOf(object), c.font);
    // Completed means that the attempt is over, not that it worked: it holds for the failing cases
    // too.
    EXPECT_TRUE(font->completed());
    if (c.logged) {
      EXPECT_EQ(log.Count(c.logged, &c.level), 1u);
    } else {
      EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
    }
  }
}

TEST_F(LocalizingComponentsTest, AnOlderFontLoadNeverLandsAfterANewerOne) {
  // "Wide" comes from the content system a frame later; "Latin", asked next from the built-in
  // resources, lands at once.
  Localizable::SetLanguage("loc_cn");
  GameObject* object = Labelled("x");
  auto* font = object->AddComponent<Loc_Font>();
  font->LocalizeKey = "font.body";
  font->Source = ELoadSource::FROM_ADDRESSABLE;
  Frames(1);  // asks for Wide
  Localizable::SetLanguage("loc_en");
  font->Source = ELoadSource::FROM_RESOURCE;
  font->Update();  // asks for Latin, which lands at once
  EXPECT_EQ(FontOf(object), "Latin");
  Frames(3);
  EXPECT_EQ(FontOf(object), "Latin") << "the Wide load of the older language was dropped";
}

TEST_F(LocalizingComponentsTest, AFontLoadCompletingAfterItsComponentWentChangesNothing) {
  // The load asked in a component's first frame lands later in that frame: the component, or
  // its whole object, goes in between, in the frame's tasks.
  auto goneBeforeTheLoadLands = [](auto* doomed) {
    return engine::Engine::AddPhaseHook(engine::Phase::Tasks, [target = engine::Ref(doomed)] {
      if (target.IsAlive()) engine::Destroy(target.get());
    });
  };
  GameObject* object = Labelled("x");
  auto* font = object->AddComponent<Loc_Font>();
  font->LocalizeKey = "font.body";
  font->Source = ELoadSource::FROM_ADDRESSABLE;
  uint64_t hook = goneBeforeTheLoadLands(font);
  Frames(1);
  engine::Engine::RemovePhaseHook(hook);
  Frames(3);
  EXPECT_EQ(FontOf(object), "");

  GameObject* gone = Labelled("x");
  auto* orphan = gone->AddComponent<Loc_Font>();
  orphan->LocalizeKey = "font.body";
  orphan->Source = ELoadSource::FROM_ADDRESSABLE;
  hook = goneBeforeTheLoadLands(gone);
  Frames(1);
  engine::Engine::RemovePhaseHook(hook);
  Frames(3);  // no crash, no sanitizer report
}

TEST_F(LocalizingComponentsTest, ARendererFontValueNamesTheFontAssetAndTheMaterial) {
  using Tovrin::Localizables::Loc_TMPFont;
  // Gives the names of the font asset, its shared material and its source font file as three
  // words, with "-" for one that is absent, so that one comparison covers them all.
  auto shown = [](GameObject* object) {
    const auto* label = object->GetComponent<engine::TextLabel>();
    return std::string(label->font() ? label->font()->name() : "-") + " " +
           (label->fontSharedMaterial() ? label->fontSharedMaterial()->name() : "-") + " " +
           (label->font() && label->font()->sourceFontFile()
                ? label->font()->sourceFontFile()->name()
                : "-");
  };
  // The label is added before the font component that works on it. Being non-persistent, the
  // component shows by its presence whether it considers itself done.
  auto make = [] {
    GameObject* object = GameObject::Create("Title", nullptr, engine::TransformKind::Rect);
    object->AddComponent<engine::TextLabel>()->SetText("Title");
    auto* font = object->AddComponent<Loc_TMPFont>();
    font->LocalizeKey = "font.title";
    font->Source = ELoadSource::FROM_ADDRESSABLE;
    font->Persistent = false;
    return object;
  };

  // Undoes the language set in SetUp, so that the first object is made while there is none.
  Localizable::Language.reset();
  GameObject* early = make();
  Frames(3);
  EXPECT_EQ(shown(early), "- - -") << "no language yet: nothing done";
  EXPECT_TRUE(early->GetComponent<Loc_TMPFont>()) << "and, waiting for a key, it stays";

  Localizable::SetLanguage("loc_en");
  GameObject* title = make();
  Frames(4);
  // The asset name is the part of the material name before the underscore, the split that
  // FontAssetName makes. Latin is the font file that the asset was made from.
  EXPECT_EQ(shown(title), "Roboto Roboto_Bold Latin");
  EXPECT_EQ(title->GetComponent<Loc_TMPFont>(), nullptr) << "done, not persistent: it went";
  // Setting a language later does not revive the first object: it neither gets a font nor goes
  // away.
  EXPECT_EQ(shown(early), "- - -") << "waiting is not looking up again";
  EXPECT_TRUE(early->GetComponent<Loc_TMPFont>());
}

// "font.title" is "Roboto_Bold" in loc_en; "font.cjk" is "Noto_Regular" in loc_cn and
// "Roboto_Bold" in loc_en, so the font tells which language it was looked up in.
TEST_F(LocalizingComponentsTest, TheSmartFontWaitsForATextAndPicksTheChineseKeyInChinese) {
  GameObject* object = GameObject::Create("Name", nullptr, engine::TransformKind::Rect);
  auto* label = object->AddComponent<engine::TextLabel>();
  label->SetText("");
  auto* smart = object->AddComponent<Loc_SmartTMPFont>();
  smart->EnglishLocalizeKey = "font.title";
  smart->ChineseLocalizeKey = "font.cjk";
  smart->Source = ELoadSource::FROM_ADDRESSABLE;
  auto shown = [label] {
    return std::string(label->font() ? label->font()->name() : "-") + " " +
           (label->fontSharedMaterial() ? label->fontSharedMaterial()->name() : "-");
  };
  Frames(4);
  EXPECT_EQ(shown(), "- -") << "an empty text: nothing yet";
  EXPECT_FALSE(smart->completed());

  label->SetText("Level 5");
  Frames(4);
  EXPECT_EQ(shown(), "Roboto Roboto_Bold") << "English letters: the English key";
  EXPECT_FALSE(smart->isNonEnglish());

  label->SetText("Hi, there");  // the comma alone makes it Chinese
  Frames(4);
  EXPECT_TRUE(smart->isNonEnglish());
  EXPECT_EQ(shown(), "Noto Noto_Regular") << "the Chinese key, looked up in loc_cn";
  EXPECT_EQ(Localizable::Language, "loc_en") << "the language stays";
  EXPECT_TRUE(smart->completed());
}

// The material is put back every frame, whatever set another meanwhile.
TEST_F(LocalizingComponentsTest, SetTMPMaterialForcesItsMaterialEveryFrame) {
  using Tovrin::Localizables::SetTMPMaterial;
  engine::Material pinned, other;
  GameObject* object = GameObject::Create("Title", nullptr, engine::TransformKind::Rect);
  auto* label = object->AddComponent<engine::TextLabel>();
  auto* pin = object->AddComponent<SetTMPMaterial>();
  Frames(1);
  EXPECT_EQ(label->fontSharedMaterial(), nullptr) << "no material set: nothing forced";
  pin->textMaterial = &pinned;
  Frames(1);
  EXPECT_EQ(label->fontSharedMaterial(), &pinned);
  label->SetFontSharedMaterial(&other);
  Frames(1);
  EXPECT_EQ(label->fontSharedMaterial(), &pinned) << "back the next frame";

  // Without an interface text renderer it changes nothing, and no log line says otherwise.
  GameObject* bare = GameObject::Create("Bare", nullptr, engine::TransformKind::Rect);
  bare->AddComponent<SetTMPMaterial>()->textMaterial = &pinned;
  engine::LogCapture log;
  Frames(2);
  EXPECT_EQ(log.entries().size(), 0u);
}

TEST(FontChoice, TheEnglishSetIsLettersDigitsUnderscoreSpaceFullStopAndHyphen) {
  // One character outside the set is enough: the comma alone makes "Hi, there" non-English. Line
  // breaks and the bytes of multi-byte UTF-8 characters are outside it too. An empty text has no
  // such character, so it counts as English.
  const std::pair<const char*, bool> cases[] = {
      {"Level 5", false},
      {"a-b_c.d", false},
      {"Hi, there", true},
      {"\xC3\xA9", true},
      {"\xE5\x85\xB3\xE5\x8D\xA1", true},
      {"a\nb", true},
      {"Wow!", true},
      {"", false},
  };
  for (auto [text, nonEnglish] : cases)
    EXPECT_EQ(Loc_SmartTMPFont::IsNonEnglish(text), nonEnglish) << text;
}

TEST(FontChoice, AFontValueNamesTheAssetBeforeItsFirstUnderscore) {
  using Tovrin::Localizables::FontAssetName;
  // The cut is at the first underscore, so "A_B_C" gives "A" and not "A_B". Without an underscore
  // the whole value is the name, and a leading one leaves an empty name.
  EXPECT_EQ(FontAssetName("Roboto_Bold"), "Roboto");
  EXPECT_EQ(FontAssetName("A_B_C"), "A");
  EXPECT_EQ(FontAssetName("Plain"), "Plain");
  EXPECT_EQ(FontAssetName("_Bold"), "");
}

}  // namespace
}  // namespace porrel::testing
