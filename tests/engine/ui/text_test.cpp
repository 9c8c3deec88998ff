/*
 * Runs TextLabel through whole strings and checks the characters, links, lines and vertices it
 * reports. Most tests set text and properties, call ForceMeshUpdate, then read textInfo; the last
 * two also let frames run and listen to textChanged, to see when the layout phase does the same
 * work by itself. Expected coordinates are the label's own, with the origin in the middle of its
 * 200 by 100 rectangle and y pointing up. At font size 20 a line is 20 high, so the first one runs
 * from y 50 down to 30.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/text_renderer.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;

class TextTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject* go = GameObject::Create("label", nullptr, TransformKind::Rect);
    go->rectTransform()->SetSizeDelta({200, 100});  // from (-100, -50) to (100, 50)
    label = go->AddComponent<TextLabel>();
    label->SetFontSize(20);  // characters 10 wide, the first baseline at 34
  }
  TextLabel* label = nullptr;
};

TEST_F(TextTest, LinksAreTakenOutOfTheShownText) {
  label->SetText("Read <link=\"https://a\">terms</link> and <link=b>x y</link>");
  label->ForceMeshUpdate();
  const TextInfo& info = label->textInfo();
  EXPECT_EQ(info.characterCount, 18);  // "Read terms and x y"
  ASSERT_EQ(info.linkInfo.size(), 2u);
  EXPECT_EQ(info.linkInfo[0].linkId, "https://a");
  // Link positions count shown characters, not places in the source string: "Read " takes 0 to 4,
  // so "terms" begins at 5, and " and " takes 10 to 14, so "x y" begins at 15.
  EXPECT_EQ(info.linkInfo[0].linkTextfirstCharacterIndex, 5);
  EXPECT_EQ(info.linkInfo[0].linkTextLength, 5);
  EXPECT_EQ(info.linkInfo[1].linkId, "b");
  EXPECT_EQ(info.linkInfo[1].linkTextfirstCharacterIndex, 15);
  EXPECT_EQ(info.linkInfo[1].linkTextLength, 3);

  // With characters 10 wide from x -100, a point falls on character (x + 100) / 10: -45 gives 5,
  // the t; 65 gives 16, the blank; -95 gives 0. The height 40 lies within the first line's 30 to
  // 50, while 0 does not.
  EXPECT_EQ(label->FindIntersectingLink({-45, 40, 0}), 0) << "on the t of terms";
  EXPECT_EQ(label->FindIntersectingLink({65, 40, 0}), 1) << "on the blank inside the link";
  EXPECT_EQ(label->FindIntersectingLink({-95, 40, 0}), -1) << "on the R of Read";
  EXPECT_EQ(label->FindIntersectingLink({-45, 0, 0}), -1) << "below the line";
}

TEST_F(TextTest, CharactersGetBoxesAndVisibleOnesFourVertices) {
  label->SetColor({1, 0, 0, 1});
  // The literal is split because a hex escape takes in all hex digits after it: without the break,
  // the d would become part of \xAD.
  label->SetText(
      "Ab c\n\xE4\xB8\xAD"
      "d\xFF");
  label->ForceMeshUpdate();
  const TextInfo& info = label->textInfo();
  // The line break counts as a character too, at index 4, so the wide character has index 5 and
  // the broken byte index 7.
  ASSERT_EQ(info.characterCount, 8);
  const TextCharacterInfo& a = info.characterInfo[0];
  EXPECT_EQ(a.character, U'A');
  EXPECT_EQ(a.bottomLeft, (Vector3{-100, 30, 0}));
  EXPECT_EQ(a.topRight, (Vector3{-90, 50, 0}));
  EXPECT_EQ(a.baseLine, 34);
  EXPECT_FALSE(info.characterInfo[2].isVisible);
  // A and b take four vertices each, 0 to 7, and the blank takes none, so c starts at 8.
  EXPECT_EQ(info.characterInfo[3].vertexIndex, 8) << "blanks have no vertices";
  const TextCharacterInfo& wide = info.characterInfo[5];
  EXPECT_EQ(wide.character, U'\u4E2D');
  EXPECT_EQ(wide.baseLine, 14) << "the second line";
  EXPECT_EQ(info.characterInfo[6].bottomLeft.x, -80) << "a wide character is fontSize wide";
  EXPECT_EQ(info.characterInfo[7].character, U'\uFFFD') << "a broken byte";
  const TextMeshInfo& mesh = info.meshInfo.at(0);
  // Of the eight characters, the blank and the line break have no vertices, which leaves six with
  // four each.
  EXPECT_EQ(mesh.vertices.size(), 6u * 4);
  // Corner order within a character: vertex 2 is the top right, and the alignment test relies on
  // vertex 0 being the bottom left.
  EXPECT_EQ(mesh.vertices[2], a.topRight);
  EXPECT_EQ(mesh.colors32[0], (Color32{255, 0, 0, 255}));
  // Both lines are 40 wide, four narrow characters above and 20 + 10 + 10 below, and two lines of
  // 20 reach from y 50 down to 10.
  EXPECT_EQ(label->textBounds(), (Rect{-100, 10, 40, 40}));
}

TEST_F(TextTest, AlignmentPlacesEachLineInTheRectangle) {
  // Two lines: "ab" 20 wide and "c" 10 wide, 40 high together, in a 200 by 100 rectangle.
  struct Case {
    TextAnchor alignment;
    // Worked for LowerRight: the right edge is at 100, so the lines start at 100 - 20 = 80 and 100
    // - 10 = 90, and the 40 high block on the bottom edge at -50 has its top at -10.
    float firstX, secondX, top;
  } cases[] = {
      {TextAnchor::UpperLeft, -100, -100, 50},
      {TextAnchor::MiddleCenter, -10, -5, 20},
      {TextAnchor::LowerRight, 80, 90, -10},
  };
  label->SetText("ab\nc");
  for (const Case& c : cases) {
    label->SetAlignment(c.alignment);
    label->ForceMeshUpdate();
    const TextInfo& info = label->textInfo();
    EXPECT_EQ(info.characterInfo[0].bottomLeft.x, c.firstX);
    // Index 3 is the c, since the line break holds index 2.
    EXPECT_EQ(info.characterInfo[3].bottomLeft.x, c.secondX);
    EXPECT_EQ(info.characterInfo[0].topRight.y, c.top);
    EXPECT_EQ(label->textBounds().yMax(), c.top);
    EXPECT_EQ(info.meshInfo[0].vertices[0], info.characterInfo[0].bottomLeft)
        << "vertices move too";
  }
}

TEST_F(TextTest, WordWrappingBreaksLinesAtBlanksAndBesideWideCharacters) {
  // Twenty narrow characters fit in a line of the 200 wide rectangle, ten wide ones.
  const std::string wide = "\xE4\xB8\xAD";
  std::string twelveWide;
  for (int k = 0; k < 12; ++k) twelveWide += wide;
  struct Case {
    std::string text;
    bool wrap;
    TextAnchor alignment;
    // Indices count the characters of the whole text, with blanks and line breaks included. In the
    // last case "ab" and its break take 0 to 2, so "warm" starts at 3 + 19 = 22, on the third
    // line, whose baseline is 34 - 2 * 20 = -6.
    int index;  // of a character whose place is checked
    float x, baseLine;
  } cases[] = {
      // "the cat sat on the " fills the first line; "warm mat" goes on in the second.
      {"the cat sat on the warm mat", true, TextAnchor::UpperLeft, 19, -100, 14},
      {"the cat sat on the warm mat", true, TextAnchor::UpperLeft, 17, 70, 34},
      // Each line is centred by its own width, the blank at the break left out.
      {"the cat sat on the warm mat", true, TextAnchor::UpperCenter, 0, -90, 34},
      {"the cat sat on the warm mat", true, TextAnchor::UpperCenter, 19, -40, 14},
      {"the cat sat on the warm mat", false, TextAnchor::UpperLeft, 19, 90, 34},
      {twelveWide, true, TextAnchor::UpperLeft, 10, -100, 14},
      {twelveWide, true, TextAnchor::UpperLeft, 9, 80, 34},
      // A word longer than the line stays whole; a line break starts the count again.
      {"abcdefghijklmnopqrstuvwxyz", true, TextAnchor::UpperLeft, 25, 150, 34},
      {"ab\nthe cat sat on the warm", true, TextAnchor::UpperLeft, 22, -100, -6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.wrap ? ", wrapped" : ""));
    label->SetText(c.text);
    label->SetEnableWordWrapping(c.wrap);
    label->SetAlignment(c.alignment);
    label->ForceMeshUpdate();
    const TextInfo& info = label->textInfo();
    // A fatal check, since the next line indexes the vector with it.
    ASSERT_GT(info.characterInfo.size(), static_cast<size_t>(c.index));
    const TextCharacterInfo& ch = info.characterInfo[static_cast<size_t>(c.index)];
    EXPECT_EQ(ch.bottomLeft.x, c.x);
    EXPECT_EQ(ch.baseLine, c.baseLine);
    // A blank has no vertices, so its vertexIndex must not be used to look one up.
    if (ch.isVisible) {
      EXPECT_EQ(info.meshInfo[0].vertices[static_cast<size_t>(ch.vertexIndex)], ch.bottomLeft)
          << "vertices move too";
    }
  }
}

TEST_F(TextTest, GeometryIsMadeInTheLayoutPhaseAfterAChange) {
  std::vector<Object*> changed;
  const Subscription s = TextRenderer::textChanged().Add([&](Object* o) { changed.push_back(o); });
  label->SetText("hi");
  Frames(1);
  // A second frame with no change in between, which must not raise textChanged again.
  Frames(1);
  EXPECT_EQ(changed, (std::vector<Object*>{label})) << "once for one change";
  EXPECT_EQ(label->textInfo().characterCount, 2);
  // ForceMeshUpdate raises textChanged at once, without a frame and although nothing changed since
  // the last one.
  label->ForceMeshUpdate();
  EXPECT_EQ(changed.size(), 2u);
  label->SetText("<link=unclosed");
  label->ForceMeshUpdate();
  EXPECT_EQ(label->textInfo().characterCount, 14) << "a broken tag is shown as it is";
  EXPECT_TRUE(label->textInfo().linkInfo.empty());
  // The handler holds a reference to the local vector, while textChanged belongs to the class and
  // not to a label, so the handler has to go before the vector does.
  TextRenderer::textChanged().Remove(s);
}
// Which texts the layout phase makes again: only changed ones, each once, and a disabled one
// when it is enabled again.
TEST_F(TextTest, TheLayoutPhaseMakesOnlyChangedEnabledTexts) {
  GameObject* other = GameObject::Create("other", nullptr, TransformKind::Rect);
  auto* second = other->AddComponent<TextLabel>();
  std::vector<Object*> changed;
  const Subscription s = TextRenderer::textChanged().Add([&](Object* o) { changed.push_back(o); });
  Frames(1);
  // The order is checked as well: label, made in SetUp, comes before second.
  EXPECT_EQ(changed, (std::vector<Object*>{label, second})) << "new texts are made once";
  changed.clear();
  Frames(3);
  EXPECT_TRUE(changed.empty()) << "nothing changed";
  second->SetText("a");
  second->SetFontSize(30);
  Frames(1);
  EXPECT_EQ(changed, (std::vector<Object*>{second})) << "two changes, one making";
  changed.clear();
  label->SetEnabled(false);
  // A change made while disabled is kept and not lost: it raises nothing now, and the nine
  // characters of "while off" appear once the label is enabled.
  label->SetText("while off");
  Frames(2);
  EXPECT_TRUE(changed.empty());
  label->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(changed, (std::vector<Object*>{label}));
  EXPECT_EQ(label->textInfo().characterCount, 9);
  changed.clear();
  // No property changes here; the mark alone causes one making, and the second of the two frames
  // adds none.
  second->SetHavePropertiesChanged(true);
  Frames(2);
  EXPECT_EQ(changed, (std::vector<Object*>{second})) << "marked by hand";
  TextRenderer::textChanged().Remove(s);
}
}  // namespace
