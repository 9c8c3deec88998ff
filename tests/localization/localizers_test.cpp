/*
 * Loads localizer assets through the content system and checks that they register themselves on
 * loading, answer by language and key, and leave the registry when released. Content is
 * initialized from the fixture directory before each test. Single assets are loaded by blocking on
 * a handle, which is later released; a label load runs over the following frames and reports
 * through one of two static events. Log captures are opened just before the step under test, so
 * their counts cover that step and what follows it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "localization/json_localizer.h"
#include "localization/localizable.h"
#include "localization/multiline_text_localizer.h"
#include "localization/script_localizer.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {

using engine::AsyncOperationHandle;
using engine::Content;
using engine::LogCapture;
using engine::LogLevel;
using Tovrin::Localizable;
using Tovrin::Localizables::ILocalizer;
using Tovrin::Localizables::JsonLocalizer;
using Tovrin::Localizables::MultilineTextLocalizer;
using Tovrin::Localizables::Parameter;
using Tovrin::Localizables::ScriptLocalizer;
using Dictionary = std::map<std::string, std::string, std::less<>>;

// tests/fixtures/localization: the label "localizers" holds English (loc_en, 10), Chinese
// (loc_cn, 10), Script English (loc_en, 5), Terms (one multiline key, loc_en, 1), Unnamed (a
// file without "_lang") and a text asset; "dangling" holds a localizer whose file is missing.
std::string Dump(const LogCapture& log) {
  // Used as the failure text of the log checks, so that a wrong count shows what was written
  // instead.
  std::string out;
  for (const auto& entry : log.entries()) out += entry.message + "\n";
  return out;
}

class LocalizersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without its
    // content.
    ASSERT_TRUE(Content::Initialize(SourceDir() / "tests/fixtures/localization"));
  }

  template <class T>
  static AsyncOperationHandle<T> Load(const char* address) {
    // The handle is returned rather than the asset because releasing goes through the handle. A
    // failed load is recorded here but does not stop the caller, which has to check the result
    // before using it.
    auto handle = Content::LoadAssetAsync<T>(address);
    handle.WaitForCompletion();
    EXPECT_EQ(handle.Status(), engine::AsyncOperationStatus::Succeeded) << address;
    return handle;
  }
  // Compares addresses and never looks into the object, so it can be asked about a localizer that
  // has already been released.
  static bool Registered(const ILocalizer* localizer) {
    const auto& all = Localizable::localizers();
    return std::find(all.begin(), all.end(), localizer) != all.end();
  }
};

TEST_F(LocalizersTest, JsonFilesBecomeFlatDictionariesOrStayUnregistered) {
  struct Case {
    const char* address;
    bool registered;
    std::optional<std::string> language;
    Dictionary dictionary;
    LogLevel level;
    const char* logged;  // a part of the one line it writes; none: it writes nothing
  };
  // Values shows the conversion to text: 42 becomes "42", true becomes "true", null becomes
  // "null", and an object or a list becomes an empty text. "text" and "Text" stay separate keys. A
  // localizer with no file at all still registers, with a warning and no language, whereas a file
  // that cannot be read or has no "_lang" keeps its localizer out with an error and an empty
  // dictionary.
  const Case cases[] = {
      {"English",
       true,
       "loc_en",
       {{"_lang", "loc_en"},
        {"common.level.label", "Level {num}"},
        {"greeting", "Hello"},
        {"shadowed", ""},
        {"only.en", "English only"}},
       LogLevel::Info,
       "Localizer English (loc_en) registered"},
      {"Values",
       true,
       "loc_en",
       {{"_lang", "loc_en"},
        {"text", "plain"},
        {"Text", "upper"},
        {"int", "42"},
        {"float", "1.5"},
        {"yes", "true"},
        {"no", "false"},
        {"nothing", "null"},
        {"object", ""},
        {"list", ""}},
       LogLevel::Info,
       nullptr},
      {"Fileless",
       true,
       std::nullopt,
       {},
       LogLevel::Warning,
       "JsonLocalizer Fileless has no json file attached"},
      {"Unnamed", false, std::nullopt, {}, LogLevel::Error, "there is no \"_lang\" entry"},
      {"Empty", false, std::nullopt, {}, LogLevel::Error, "there is no \"_lang\" entry"},
      {"Commented", false, std::nullopt, {}, LogLevel::Error, "cannot read commented: At (2,22)"},
      {"List", false, std::nullopt, {}, LogLevel::Error, "the text is not one JSON object"},
      {"Broken", false, std::nullopt, {}, LogLevel::Error, "cannot read broken: At (1, 33)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Opened before the load, because registering or refusing happens, and is logged, while the
    // asset loads.
    LogCapture log;
    auto handle = Load<JsonLocalizer>(c.address);
    JsonLocalizer* localizer = handle.Result();
    ASSERT_NE(localizer, nullptr);
    EXPECT_EQ(Registered(localizer), c.registered);
    EXPECT_EQ(localizer->Language(), c.language);
    EXPECT_EQ(localizer->dictionary, c.dictionary);
    if (c.logged) {
      EXPECT_EQ(log.Count(c.logged, &c.level), 1u) << Dump(log);
      // Counted before the release below, since unregistering can write a line too, as English
      // does.
      EXPECT_EQ(log.entries().size(), 1u) << Dump(log);
    } else {
      EXPECT_TRUE(log.entries().empty()) << Dump(log);
    }
    Content::Release(handle);
    // The pointer serves only as an address here; the asset behind it must not be used after the
    // release.
    EXPECT_FALSE(Registered(localizer));
  }
}

TEST_F(LocalizersTest, LocalizersLeaveTheRegistryEmptyWhenUnloaded) {
  auto english = Load<JsonLocalizer>("English");
  auto script = Load<ScriptLocalizer>("Script English");
  auto terms = Load<MultilineTextLocalizer>("Terms");
  JsonLocalizer* json = english.Result();
  ScriptLocalizer* items = script.Result();
  // The priorities are 10, 5 and 1. The pointers are taken while the handles still hold their
  // assets.
  const std::vector<ILocalizer*> byPriority{json, items, terms.Result()};
  EXPECT_EQ(Localizable::localizers(), byPriority);

  // Opened after the three loads, so their registration lines are not among the two counted below.
  LogCapture log;
  Content::Release(english);
  Content::Release(script);
  Content::Release(terms);
  EXPECT_TRUE(Localizable::localizers().empty());
  EXPECT_EQ(log.Count("Localizer English (loc_en) unregistered"), 1u);
  EXPECT_EQ(log.Count("Localizer Script English (loc_en) unregistered"), 1u);
  EXPECT_EQ(log.entries().size(), 2u) << "Terms is not verbose\n" << Dump(log);
}

TEST_F(LocalizersTest, ScriptItemsAndMultilineTextsServeTheirKeys) {
  auto script = Load<ScriptLocalizer>("Script English");
  auto terms = Load<MultilineTextLocalizer>("Terms");
  // Three entries remain although the script repeats a key, because the dictionary holds one text
  // per key.
  const Dictionary items{
      {"greeting", "Hi"}, {"shadowed", "from the script"}, {"script.only", "second"}};
  EXPECT_EQ(script.Result()->dictionary, items) << "a later item replaces an earlier one";

  const MultilineTextLocalizer& multiline = *terms.Result();
  EXPECT_TRUE(multiline.CanLocalize("terms.body"));
  EXPECT_FALSE(multiline.CanLocalize("terms.Body"));
  EXPECT_FALSE(multiline.CanLocalize(""));
  // Asking for an unknown key directly, without CanLocalize first, gives no text instead of
  // throwing.
  EXPECT_EQ(multiline.Localize("", {}), std::nullopt);
  const std::vector<Parameter> two{{"num", "two"}};
  EXPECT_EQ(Localizable::Localize("loc_en", "terms.body", two, "d"), "Line one\nLine two");
  // Terms serves loc_en alone, so the same key in Chinese falls through to the default.
  EXPECT_EQ(Localizable::Localize("loc_cn", "terms.body", two, "d"), "d");
}

TEST_F(LocalizersTest, ALabelLoadRegistersItsLocalizersAndReportsOnce) {
  int loaded = 0;
  std::vector<std::string> errors;
  Localizable::OnAllLocalizablesLoaded.Add([&] { ++loaded; });
  Localizable::OnLocalizablesError.Add(
      [&](const std::exception& e) { errors.push_back(e.what()); });
  LogCapture log;
  // This only starts the load. The count is still 0 right after the call, so code that needs the
  // texts has to wait for the event and cannot rely on the next statement.
  Localizable::RegisterAllLocalizables("localizers");
  EXPECT_EQ(Localizable::assetLabel(), "localizers");
  EXPECT_EQ(loaded, 0) << "never inside the call";
  Frames(3);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(log.Count("Successfully loaded localizables with localizers"), 1u);
  // A localizer that refuses its own file does not fail the label: the error is logged, yet the
  // loaded event comes and the error event does not.
  EXPECT_EQ(log.Count("there is no \"_lang\" entry", nullptr), 1u) << "Unnamed stays out";
  // English, Chinese, Script English and Terms. Unnamed refused to register and the text asset is
  // no localizer.
  EXPECT_EQ(Localizable::localizers().size(), 4u);

  struct Case {
    const char* language;
    const char* key;
    const char* expected;
  };
  // The rows combine priority and language. "script.only" reaches the script at 5 because English
  // at 10 lacks the key, while "only.cn" in loc_en gives the default, since another language is
  // never a fallback. "_lang" can be looked up like any other key.
  const Case cases[] = {
      {"loc_en", "greeting", "Hello"},    // priority 10 over the script's 5
      {"loc_en", "shadowed", "default"},  // empty at 10; 5 is not asked
      {"loc_en", "script.only", "second"},
      {"loc_en", "common.level.label", "Level 9"},
      {"loc_cn", "common.level.label", "第9关"},
      {"loc_en", "only.cn", "default"},
      {"loc_cn", "only.cn", "中文"},
      {"loc_en", "_lang", "loc_en"},
      {"loc_en", "Greeting", "default"},
  };
  // Fills "Level {num}" to "Level 9"; texts without the placeholder are unaffected.
  const std::vector<Parameter> nine{{"num", "9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.key);
    ASSERT_TRUE(Localizable::SetLanguage(c.language));
    EXPECT_EQ(Localizable::Localize(c.key, nine, "default"), c.expected);
  }
  Frames(3);
  EXPECT_EQ(loaded, 1) << "raised once";
}

TEST_F(LocalizersTest, AFailedLabelLoadReportsTheContentSystemsMessageOnce) {
  struct Case {
    const char* label;
    const char* message;  // a part of the error's text
  };
  // The first label matches nothing at all; the second finds a localizer but cannot load the file
  // it depends on. Both must end the same way, with one error and no loaded event.
  const Case cases[] = {
      {"nothing", "invalid key 'nothing'"},
      {"dangling", "Missing Texts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int loaded = 0;
    std::vector<std::string> errors;
    auto onLoaded = Localizable::OnAllLocalizablesLoaded.Add([&] { ++loaded; });
    auto onError = Localizable::OnLocalizablesError.Add(
        [&](const std::exception& e) { errors.push_back(e.what()); });
    LogCapture log;
    Localizable::RegisterAllLocalizables(c.label);
    Frames(3);
    // Fatal on purpose, because the lines below read errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    const LogLevel warning = LogLevel::Warning;
    EXPECT_EQ(log.Count("Failed due to: " + errors[0], &warning), 1u) << Dump(log);
    EXPECT_EQ(loaded, 0);
    // A failed label leaves nothing behind, not even a part of its localizers.
    EXPECT_TRUE(Localizable::localizers().empty());
    // Both handlers refer to variables of this pass of the loop. Left in place, they would be
    // called in the next pass with references to variables that no longer exist.
    Localizable::OnAllLocalizablesLoaded.Remove(onLoaded);
    Localizable::OnLocalizablesError.Remove(onError);
  }
}

}  // namespace
}  // namespace porrel::testing
