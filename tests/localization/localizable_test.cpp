/*
 * Checks the static Localizable registry: which registered localizer decides a lookup, how the
 * list is ordered, how placeholders are filled and how the current language is kept. A lookup
 * narrows by language and key, walks the matches from the highest priority down, and ends either
 * in one localizer's text or in the caller's default. Fakes with fixed texts are registered by raw
 * pointer, so they have to be taken out of the registry before they are destroyed. The registry
 * and the current language are static, which means they outlive a single case.
 */
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "localization/localizable.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {

using Tovrin::Localizable;
using Tovrin::Localizables::ILocalizer;
using Tovrin::Localizables::Parameter;
using Text = std::optional<std::string>;

// A localizer with fixed texts that counts how often it is asked for one.
class FakeLocalizer : public ILocalizer {
 public:
  FakeLocalizer(Text language, int32_t priority, std::map<std::string, std::string> texts)
      : language_(std::move(language)), priority_(priority), texts_(std::move(texts)) {}
  // The view points into language_, so it is valid only as long as this fake lives.
  std::optional<std::string_view> Language() const override { return language_; }
  // A key whose text is empty still counts as known. That is how an empty text can decide a lookup
  // instead of passing it on.
  bool CanLocalize(std::string_view key) const override {
    return texts_.count(std::string(key)) > 0;
  }
  Text Localize(std::string_view key, const std::vector<Parameter>& parameters) const override {
    ++asked;
    // at() throws for an unknown key, so the caller has to ask CanLocalize first.
    return Localizable::ReplaceParameters(texts_.at(std::string(key)), parameters);
  }
  int32_t Priority() const override { return priority_; }

  // Mutable because Localize is const and still has to count its calls.
  mutable int asked = 0;

 private:
  Text language_;
  int32_t priority_;
  std::map<std::string, std::string> texts_;
};

class LocalizableTest : public EngineTest {
 protected:
  // Registered in the order given; they leave the registry with the test.
  FakeLocalizer& Add(Text language, int32_t priority, std::map<std::string, std::string> texts) {
    // A deque leaves existing elements in place when it grows at the end. The registered pointers
    // and the references handed to the tests would dangle if a vector moved them.
    FakeLocalizer& made = fakes_.emplace_back(std::move(language), priority, std::move(texts));
    EXPECT_TRUE(Localizable::AddLocalizer(&made));
    return made;
  }
  void TearDown() override {
    // Runs while fakes_ still exists, so the registry is not left with pointers to destroyed
    // fakes. The result is ignored because a test may have removed a fake itself.
    for (FakeLocalizer& fake : fakes_) Localizable::RemoveLocalizer(&fake);
    EngineTest::TearDown();
  }

 private:
  std::deque<FakeLocalizer> fakes_;
};

// Each case is looked up twice, once with the language passed in and once through the current
// language, and both must give the same answer. With "" at priority 10 and "five" at 5 the result
// is the default "d": the search ends at the first localizer that knows the key, even if its text
// is empty.
TEST_F(LocalizableTest, TheFirstLocalizerByPriorityThatServesTheLanguageAndKeyDecides) {
  struct Spec {
    Text language;
    int32_t priority;
    Text text;  // of the key "k"; none: the localizer does not know it
  };
  struct Case {
    const char* name;
    std::vector<Spec> localizers;  // registered in this order
    Text language;
    Text defaultValue;
    Text expected;
  };
  const Text en = "loc_en", cn = "loc_cn";
  const Case cases[] = {
      {"higher priority wins", {{en, 5, "five"}, {en, 10, "ten"}}, en, "d", "ten"},
      {"an empty text gives the default", {{en, 10, ""}, {en, 5, "five"}}, en, "d", "d"},
      {"an empty text with no default", {{en, 10, ""}, {en, 5, "five"}}, en, {}, {}},
      {"one that lacks the key is passed", {{en, 10, {}}, {en, 5, "five"}}, en, "d", "five"},
      {"other languages are passed", {{cn, 10, "cn"}, {en, 5, "en"}}, en, "d", "en"},
      {"no fallback to another language", {{cn, 10, "cn"}}, en, "d", "d"},
      {"language codes compare exactly", {{"LOC_EN", 10, "upper"}}, en, "d", "d"},
      {"an absent language meets only absent", {{en, 10, "en"}}, {}, "d", "d"},
      {"absent meets absent", {{{}, 10, "none"}}, {}, "d", "none"},
      {"an empty language is a language", {{"", 10, "empty"}}, "", "d", "empty"},
      {"extremes of priority", {{en, INT_MIN, "min"}, {en, INT_MAX, "max"}}, en, "d", "max"},
      {"extremes the other way", {{en, INT_MAX, "max"}, {en, INT_MIN, "min"}}, en, "d", "max"},
      {"negative below zero", {{en, -1, "minus"}, {en, 0, "zero"}}, en, "d", "zero"},
      {"equal priority: the first registered",
       {{en, 7, "first"}, {en, 7, "second"}, {en, 7, "third"}},
       en,
       "d",
       "first"},
      {"nobody registered", {}, en, "d", "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::deque<FakeLocalizer> made;
    for (const Spec& s : c.localizers) {
      std::map<std::string, std::string> texts;
      // A spec without text leaves the map empty, so the fake does not know "k"; a spec with ""
      // does enter the key.
      if (s.text) texts["k"] = *s.text;
      made.emplace_back(s.language, s.priority, texts);
      ASSERT_TRUE(Localizable::AddLocalizer(&made.back()));
    }
    EXPECT_EQ(Localizable::Localize(c.language, "k", {}, c.defaultValue), c.expected);
    // Assigned directly, since SetLanguage would refuse the absent and empty languages that some
    // cases need.
    Localizable::Language = c.language;
    EXPECT_EQ(Localizable::Localize("k", {}, c.defaultValue), c.expected) << "current language";
    // Has to happen before made goes out of scope, or the next case would search through dangling
    // pointers.
    for (FakeLocalizer& fake : made) EXPECT_TRUE(Localizable::RemoveLocalizer(&fake));
  }
  EXPECT_TRUE(Localizable::localizers().empty());
}

TEST_F(LocalizableTest, TheDecidingLocalizerIsTheOnlyOneAsked) {
  FakeLocalizer& low = Add("loc_en", 5, {{"k", "five"}});
  // Registered second, so it is priority and not registration order that puts it in front.
  FakeLocalizer& high = Add("loc_en", 10, {{"k", ""}});
  EXPECT_EQ(Localizable::Localize("loc_en", "k", {}, "d"), "d");
  EXPECT_EQ(high.asked, 1);
  EXPECT_EQ(low.asked, 0);
}

TEST_F(LocalizableTest, TheListStaysSortedHighestFirstAndStableAmongEquals) {
  FakeLocalizer& a5 = Add("loc_en", 5, {});
  FakeLocalizer& min = Add("loc_en", INT_MIN, {});
  FakeLocalizer& ten = Add("loc_en", 10, {});
  FakeLocalizer& max = Add("loc_en", INT_MAX, {});
  FakeLocalizer& b5 = Add("loc_cn", 5, {});
  FakeLocalizer& zero = Add("loc_en", 0, {});
  // Both fives keep their order of registration, a5 before b5, and their different languages play
  // no part. INT_MIN and INT_MAX are there because comparing priorities by subtraction would
  // overflow on them.
  const std::vector<ILocalizer*> expected{&max, &ten, &a5, &b5, &zero, &min};
  EXPECT_EQ(Localizable::localizers(), expected);

  EXPECT_FALSE(Localizable::AddLocalizer(&ten)) << "registered already";
  EXPECT_FALSE(Localizable::AddLocalizer(nullptr));
  EXPECT_EQ(Localizable::localizers(), expected);

  EXPECT_TRUE(Localizable::RemoveLocalizer(&a5));
  EXPECT_FALSE(Localizable::RemoveLocalizer(&a5));
  EXPECT_FALSE(Localizable::RemoveLocalizer(nullptr));
  // Once removed, a5 counts as new, so the pair a5, b5 turns into b5, a5.
  EXPECT_TRUE(Localizable::AddLocalizer(&a5));
  const std::vector<ILocalizer*> readded{&max, &ten, &b5, &a5, &zero, &min};
  EXPECT_EQ(Localizable::localizers(), readded) << "a returning localizer goes after its equals";
}

TEST_F(LocalizableTest, PlaceholdersFillInParameterOrder) {
  struct Case {
    const char* value;
    std::vector<Parameter> parameters;
    const char* expected;
  };
  // The parameters are applied one after another, each over the text the previous one left. With a
  // = "{b}" and then b = "x", "{a}" becomes "{b}" and then "x"; in the reverse order b finds
  // nothing and "{b}" remains. A parameter without a value removes its placeholder, while a
  // placeholder without a parameter stays as written.
  const Case cases[] = {
      {"Level {num}", {{"num", "3"}}, "Level 3"},
      {"{n} + {n} = {sum}", {{"n", "2"}, {"sum", "4"}}, "2 + 2 = 4"},
      {"{a}", {{"a", "{b}"}, {"b", "x"}}, "x"},
      {"{a}", {{"b", "x"}, {"a", "{b}"}}, "{b}"},  // an earlier parameter never sees later text
      {"{a}", {{"a", "{a}{a}"}}, "{a}{a}"},        // what goes in is not searched again
      {"a{gone}b", {{"gone", std::nullopt}}, "ab"},
      {"{NUM} {num", {{"num", "3"}}, "{NUM} {num"},  // case counts, braces must close
      {"{}", {{"", "empty key"}}, "empty key"},
      {"{{num}}", {{"num", "3"}}, "{3}"},
      {"第{num}关", {{"num", "七"}}, "第七关"},
      {"no placeholders", {{"num", "3"}}, "no placeholders"},
      {"{num}", {}, "{num}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Localizable::ReplaceParameters(c.value, c.parameters), c.expected);
  }
}

TEST_F(LocalizableTest, TheLocalizerTextIsFilledAndTheDefaultIsNot) {
  Add("loc_en", 1, {{"level", "Level {num}"}});
  Localizable::Language = "loc_en";
  const std::vector<Parameter> three{{"num", "3"}};
  EXPECT_EQ(Localizable::Localize("level", three, "L{num}"), "Level 3");
  // The default comes back verbatim, so a caller that wants its placeholders filled has to do that
  // itself.
  EXPECT_EQ(Localizable::Localize("missing", three, "L{num}"), "L{num}");
  EXPECT_EQ(Localizable::Localize("", three, "L{num}"), "L{num}");
}

// A refused call returns false and leaves the previous code in place, which is why "loc_cn"
// survives both refusals. Only the direct assignment can bring back the empty or the absent state.
TEST_F(LocalizableTest, SetLanguageRefusesEmptyCodesWhileAssignmentStoresAnything) {
  EXPECT_EQ(Localizable::Language, std::nullopt) << "absent until first set";
  EXPECT_TRUE(Localizable::SetLanguage("loc_cn"));
  EXPECT_FALSE(Localizable::SetLanguage(""));
  EXPECT_FALSE(Localizable::SetLanguage(std::nullopt));
  EXPECT_EQ(Localizable::Language, "loc_cn");
  Localizable::Language = "";
  EXPECT_EQ(Localizable::Language, "");
  Localizable::Language.reset();
  EXPECT_EQ(Localizable::Language, std::nullopt);
}

}  // namespace
}  // namespace porrel::testing
