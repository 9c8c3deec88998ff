/*
 * Checks which link of a text lies under the pointer, how its characters are coloured and what a
 * click opens. Most tests build one text with Make, move the pointer with PointAt, which also runs
 * a frame, and read the vertex colours back as a string with one letter for each character. Click
 * calls the handler directly, while one test sends a tap through the canvas and event system.
 * Positions are counted in characters of the displayed text, so markup does not count but blanks
 * do.
 */
#include "screens/widgets/open_hyperlinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text_renderer.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::Color32;
using engine::GameObject;
using Tovrin::Common::UI::OpenHyperlinks;

constexpr Color32 kWhite{255, 255, 255, 255};
constexpr Color32 kHover{60, 120, 255, 255};
constexpr Color32 kRed{255, 0, 0, 255};

// A 100 by 100 text around the origin; characters are 18 wide from x = -50 on, the first line
// between y = 14 and y = 50.
class OpenHyperlinksTest : public porrel::testing::EngineTest {
 protected:
  void Make(const std::string& text) {
    object_ = GameObject::Create("Links", nullptr, engine::TransformKind::Rect);
    label_ = object_->AddComponent<engine::TextLabel>();
    label_->SetText(text);
    links_ = object_->AddComponent<OpenHyperlinks>();
    Frames(1);  // lays the text out
  }
  void PointAt(float characterX) {
    // Aims at the middle of a character: index 0 gives x = -41 and index 4 gives x = 31, with y =
    // 30 inside the first line.
    engine::Input::SetPointerPosition({-50 + 18 * characterX + 9, 30});
    Frames(1);
  }
  // The colour of each character's first vertex, '-' for invisible ones: 'w' white, 'h' hover.
  std::string Colours() {
    std::string out;
    const engine::TextInfo& info = label_->textInfo();
    for (const auto& c : info.characterInfo) {
      if (!c.isVisible) {
        out += '-';
        continue;
      }
      // The four vertices of a character must share one colour, so reading the first is enough for
      // the letter.
      for (int k = 1; k < 4; ++k)
        EXPECT_EQ(info.meshInfo[0].colors32[c.vertexIndex + k],
                  info.meshInfo[0].colors32[c.vertexIndex]);
      const Color32 colour = info.meshInfo[0].colors32[c.vertexIndex];
      out += colour == kWhite ? 'w' : colour == kHover ? 'h' : colour == kRed ? 'r' : '?';
    }
    return out;
  }
  // Neither moves the pointer nor runs a frame: the handler has to find the link from the event's
  // own position.
  void Click(float characterX) {
    engine::PointerEventData data;
    data.position = {-50 + 18 * characterX + 9, 30};
    links_->OnPointerClick(data);
  }

  GameObject* object_ = nullptr;
  engine::TextLabel* label_ = nullptr;
  OpenHyperlinks* links_ = nullptr;
};

TEST_F(OpenHyperlinksTest, HighlightFollowsThePointer) {
  // Shown as "ab cd": the first link covers characters 0 and 1, the blank is 2, and the second
  // link covers 3 and 4.
  Make("<link=\"https://a.example\">ab</link> <link=mailto:c@example.org>cd</link>");
  EXPECT_EQ(Colours(), "ww-ww");
  PointAt(0);
  EXPECT_TRUE(links_->isLinkHighlighted());
  EXPECT_EQ(Colours(), "hh-ww");
  // With no frame spent off the links, one update has to restore the first link and colour the
  // second.
  PointAt(4);  // straight onto the second link
  EXPECT_EQ(links_->currentLink(), 1);
  EXPECT_EQ(Colours(), "ww-hh");
  PointAt(2);  // the blank between them
  EXPECT_FALSE(links_->isLinkHighlighted());
  EXPECT_EQ(Colours(), "ww-ww");
  // Far outside the text, where no character can be hit.
  engine::Input::SetPointerPosition({500, 500});
  Frames(1);
  EXPECT_FALSE(links_->isLinkHighlighted());
}

TEST_F(OpenHyperlinksTest, ClicksOpenOnlyWebAndMailAddresses) {
  engine::LogCapture log;
  Make(
      "<link=https://a.example>a</link><link=mailto:b@example.org>b</link>"
      "<link=javascript:alert(1)>c</link>d");
  // Turns off the colouring alone; the link under the pointer is still tracked.
  links_->doesColorChangeOnHover = false;
  PointAt(1);
  EXPECT_EQ(links_->currentLink(), 1);
  EXPECT_EQ(Colours(), "wwww");
  // Clicks all four characters: the first two open, the third link is refused with the one logged
  // error, and the plain "d" neither opens nor logs anything.
  for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) Click(x);
  EXPECT_EQ(engine::Application::openedUrls(),
            (std::vector<std::string>{"https://a.example", "mailto:b@example.org"}));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
}

TEST_F(OpenHyperlinksTest, ATapOnALinkOpensIt) {
  engine::Screen::SetResolution(800, 600);
  GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  GameObject* canvas = GameObject::Create("Canvas", nullptr, engine::TransformKind::Rect);
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::GraphicRaycaster>();
  Make("<link=https://a.example>ab</link> cd");
  object_->transform()->SetParent(canvas->transform(), false);
  // Puts the text's origin at (400, 300), so the taps below use the same character offsets shifted
  // by that much: character 0 is at x = 359, y = 330.
  object_->rectTransform()->SetPosition({400, 300, 0});
  // Lets the text take its new place under the canvas before it is tapped.
  Frames(1);
  EXPECT_EQ(engine::Input::Tap({400 - 50 + 9, 330}), object_);
  engine::Input::Tap({400 - 50 + 18 * 3 + 9, 330});  // on "c", no link
  EXPECT_EQ(engine::Application::openedUrls(), (std::vector<std::string>{"https://a.example"}));
}

TEST_F(OpenHyperlinksTest, BlankLinksAreTrackedWithoutColour) {
  Make("a<link=x>  </link>b");
  // The link consists of two blanks, which are invisible and have no colour to change, yet it
  // still counts as highlighted.
  PointAt(1);
  EXPECT_TRUE(links_->isLinkHighlighted());
  EXPECT_EQ(Colours(), "w--w");
  PointAt(3);
  EXPECT_FALSE(links_->isLinkHighlighted());
}

TEST_F(OpenHyperlinksTest, ANewTextDropsTheHighlight) {
  Make("ab <link=https://a.example>cd</link>");
  PointAt(3);
  EXPECT_EQ(Colours(), "ww-hh");
  // The new text has one character, while the colours saved for the highlight belong to characters
  // 3 and 4 of the old one.
  label_->SetText("<link=https://b.example>x</link>");
  // Red tells the new colour from the saved white: had the old colours been put back, the letter
  // would be 'w'.
  label_->SetColor({1, 0, 0, 1});
  Frames(1);
  EXPECT_FALSE(links_->isLinkHighlighted());
  // Character 3 no longer exists, so nothing is highlighted and the text keeps its own red.
  PointAt(3);
  EXPECT_EQ(Colours(), "r") << "the colours saved from the old text are not put back";
  PointAt(0);
  EXPECT_EQ(Colours(), "h");
}

TEST_F(OpenHyperlinksTest, WithoutATextItDoesNothing) {
  GameObject* bare = GameObject::Create("Bare", nullptr, engine::TransformKind::Rect);
  // The object has no text label, so frames, clicks and direct colouring must all pass without
  // effect; SetLinkToColor returns an empty result.
  auto* links = bare->AddComponent<OpenHyperlinks>();
  engine::Input::SetPointerPosition({0, 0});
  Frames(2);
  engine::PointerEventData data;
  links->OnPointerClick(data);
  EXPECT_FALSE(links->isLinkHighlighted());
  EXPECT_TRUE(links->SetLinkToColor(0, {}).empty());
  EXPECT_TRUE(engine::Application::openedUrls().empty());
}

}  // namespace
