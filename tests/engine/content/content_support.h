/*
 * Declares the data asset, the component and the fixture shared by the content tests. The two
 * engine types hand their members by name to a visitor in VisitFields, and those names are the
 * field keys in the JSON files. Counter leaves its notes in one static list, which the fixture
 * clears whenever it starts the content system.
 */
#pragma once

// The content fixture tree and the types it names.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/content/asset_reference.h"
#include "engine/content/data_asset.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
enum class Mode { Off, On };
}  // namespace porrel::testing

// Stands outside porrel::testing because a template is specialised in a namespace enclosing its
// own, and ahead of Counter, whose VisitFields passes a Mode on.
template <>
struct engine::EnumNames<porrel::testing::Mode> {
  static std::span<const engine::EnumEntry> Get() {
    // The numbers must equal the enumerators' values, Off 0 and On 1 by their order in Mode.
    static const engine::EnumEntry names[] = {{0, "Off"}, {1, "On"}};
    return names;
  }
};

namespace porrel::testing {

// Notes "enable <name>" and "disable <name>".
class Counter : public engine::ScriptableObject {
 public:
  int32_t value = 0;
  std::string label;
  Mode mode = Mode::Off;
  engine::Ref<engine::Sprite> icon;
  engine::AssetReference other;
  std::vector<int32_t> numbers;
  // Lets one Counter name another, or itself, which the tests of circular references need.
  engine::Ref<Counter> next;

  template <class V>
  void VisitFields(V& v) {
    v("value", value);
    v("label", label);
    v("mode", mode);
    v("icon", icon);
    v("other", other);
    v("numbers", numbers);
    v("next", next);
  }
  void OnEnable() override { Notes().push_back("enable " + name()); }
  void OnDisable() override { Notes().push_back("disable " + name()); }
  static std::vector<std::string>& Notes();
};

class Holder : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  engine::Ref<Holder> peer;
  engine::Ref<engine::Transform> child;
  engine::Ref<engine::Sprite> icon;
  engine::Ref<Counter> data;
  std::vector<engine::Ref<engine::GameObject>> list;
  float speed = 0;
  engine::AssetReference clip;

  template <class V>
  void VisitFields(V& v) {
    v("target", target);
    v("peer", peer);
    v("child", child);
    v("icon", icon);
    v("data", data);
    v("list", list);
    v("speed", speed);
    v("clip", clip);
  }
  void Awake() override { awake = true; }
  // Set by Awake alone, so it tells a live copy from its template.
  bool awake = false;
};

// A copy of tests/fixtures/content (with its "ui" bundle zipped) as the content root.
class ContentTest : public EngineTest {
 protected:
  void SetUp() override;
  const std::filesystem::path& root() const { return root_; }
  void Write(const std::string& relative, const std::string& text) const;
  // Starts the content system again, reading the catalog anew.
  void Reinitialize() const;

 private:
  std::filesystem::path root_;
};

}  // namespace porrel::testing
