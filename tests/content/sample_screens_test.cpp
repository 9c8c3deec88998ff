// The sample screens' templates as a player needs them: each screen's canvas in the order of
// what must show above what, each laid out for any window, each text placed in its rectangle.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/file_io.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kTemplates = SourceDir() / "content/base/templates";

Json Template(const std::string& file) {
  const std::optional<std::string> text = engine::ReadFileBytes(kTemplates / file);
  EXPECT_TRUE(text) << file;
  return text ? Json::parse(*text) : Json::object();
}

// The root's component of that type, or null.
Json Component(const Json& object, const std::string& type) {
  for (const Json& component : object.value("components", Json::array()))
    if (component.value("type", "") == type) return component;
  return nullptr;
}

// The sorting order of the template's root canvas (0 when the canvas does not say).
int SortingOrder(const std::string& file) {
  const Json canvas = Component(Template(file), "engine.Canvas");
  EXPECT_FALSE(canvas.is_null()) << file << " has no canvas";
  return canvas.is_null() ? 0 : canvas.value("fields", Json::object()).value("sortingOrder", 0);
}

// The templates whose root is a canvas of its own: the screens and the game's stage.
const std::map<std::string, std::string> kCanvases = {
    {"Background Screen", "screens/background.template.json"},
    {"Game Screen", "screens/game.template.json"},
    {"Game Stage", "game_stage.template.json"},
    {"Header Menu", "screens/header.template.json"},
    {"Footer Menu", "screens/footer.template.json"},
    {"Home Screen", "screens/home.template.json"},
    {"Goal Screen", "screens/goal.template.json"},
    {"Login Screen", "screens/login.template.json"},
    {"Splash Screen", "screens/splash.template.json"},
    {"Loading Screen", "screens/loading.template.json"},
    {"Confirm Screen", "screens/confirm.template.json"},
};

TEST(SampleScreens, EachScreenIsDrawnAboveWhatItMustCover) {
  struct Case {
    const char *below, *above, *why;
  } cases[] = {
      {"Background Screen", "Game Screen", "the counter stands in the kitchen"},
      {"Game Screen", "Game Stage", "the pans and what is in them lie on the counter"},
      {"Game Stage", "Header Menu", "the header's band is over the kitchen's top"},
      {"Game Stage", "Footer Menu", "the power-ups are over the kitchen's floor"},
      {"Header Menu", "Goal Screen", "the goal screen dims the level behind it"},
      {"Footer Menu", "Goal Screen", "the goal screen dims the level behind it"},
      {"Home Screen", "Login Screen", "the login screen fades out over the home screen"},
      {"Login Screen", "Splash Screen", "the splash screen covers the start"},
      {"Splash Screen", "Loading Screen", "a load is shown over every screen"},
      {"Goal Screen", "Confirm Screen", "a dialog is over every screen"},
      {"Loading Screen", "Confirm Screen", "a dialog is over every screen"},
  };
  for (const Case& c : cases)
    EXPECT_LT(SortingOrder(kCanvases.at(c.below)), SortingOrder(kCanvases.at(c.above)))
        << c.below << " under " << c.above << ": " << c.why;
  // A cooked ingredient flying from the lane to a customer is drawn over the stage's tiles and
  // pans, and under the header.
  const Json cooked = Component(Template("ingredient.template.json"), "engine.Canvas");
  ASSERT_FALSE(cooked.is_null());
  EXPECT_TRUE(cooked["fields"].value("overrideSorting", false));
  const int order = cooked["fields"].value("sortingOrder", 0);
  EXPECT_GT(order, SortingOrder(kCanvases.at("Game Stage")));
  EXPECT_LT(order, SortingOrder(kCanvases.at("Header Menu")));
}

TEST(SampleScreens, EachScreenIsLaidOutForAnyWindow) {
  // Scaled from the design's size so that all of it shows in a window of any shape.
  for (const auto& [name, file] : kCanvases) {
    const Json scaler = Component(Template(file), "engine.CanvasScaler");
    ASSERT_FALSE(scaler.is_null()) << name;
    const Json fields = scaler.value("fields", Json::object());
    EXPECT_EQ(fields.value("uiScaleMode", ""), "ScaleWithScreenSize") << name;
    EXPECT_EQ(fields.value("referenceResolution", Json()), Json::parse("[1080, 1920]")) << name;
    EXPECT_EQ(fields.value("screenMatchMode", ""), "Expand") << name;
  }
}

TEST(SampleScreens, TheScreensOfTheStartShowWithoutTheDownloadedPictures) {
  // The splash, loading and login screens and the dialog show before the start-up downloads the
  // sprites bundle (and when it cannot be reached): every picture they name is in a bundle on
  // the device.
  const std::optional<std::string> text =
      engine::ReadFileBytes(SourceDir() / "content/catalog.json");
  ASSERT_TRUE(text);
  const Json catalog = Json::parse(*text);
  std::map<std::string, std::string> bundleOf;
  for (const Json& asset : catalog["assets"])
    bundleOf[asset.value("address", "")] = asset.value("bundle", "");
  for (const char* screen : {"Splash Screen", "Loading Screen", "Login Screen", "Confirm Screen"}) {
    std::function<void(const Json&)> walk = [&](const Json& value) {
      if (value.is_object() && value.size() == 1 && value.contains("asset")) {
        std::string address = value["asset"].get<std::string>();
        address = address.substr(0, address.find('['));  // an atlas's sprite: the atlas
        EXPECT_NE(bundleOf.count(address), 0u) << screen << " names " << address;
        EXPECT_TRUE(bundleOf[address] == "base" || bundleOf[address] == "fonts")
            << screen << " shows " << address << " from the bundle " << bundleOf[address];
        return;
      }
      if (value.is_structured())
        for (const Json& item : value) walk(item);
    };
    walk(Template(kCanvases.at(screen)));
  }
}

TEST(SampleScreens, EveryTextIsPlacedInItsRectangle) {
  // The engine's default, the top left corner, is no place a player expects a label.
  for (const auto& entry : fs::recursive_directory_iterator(kTemplates)) {
    if (entry.path().extension() != ".json") continue;
    const std::string file = fs::relative(entry.path(), kTemplates).string();
    std::function<void(const Json&, const std::string&)> walk = [&](const Json& object,
                                                                    const std::string& path) {
      const std::string here = path + "/" + object.value("name", "");
      for (const char* type : {"engine.TextLabel", "engine.Text"}) {
        if (const Json text = Component(object, type); !text.is_null()) {
          EXPECT_TRUE(text.value("fields", Json::object()).contains("alignment"))
              << file << ": " << here;
        }
      }
      for (const Json& child : object.value("children", Json::array())) walk(child, here);
    };
    walk(Template(file), "");
  }
}

}  // namespace
}  // namespace porrel::testing
