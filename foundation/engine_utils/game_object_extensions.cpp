/*
 * Applies small changes to whichever suitable component an engine object carries, usually logging
 * a line when it has none. Most setters go through Put, which hands a lambda to TryFirst; that
 * probes the component kinds in template order and runs the lambda on the first hit, and Put
 * returns the object for chaining. Click handlers go through ButtonOrLog instead. Child searches
 * are recursive, pointer handlers live as shared entries on an EventTrigger, and the only state
 * kept here is the maker function that ScaleFitToParent calls.
 */
#include "foundation/engine_utils/game_object_extensions.h"

#include <algorithm>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/text_renderer.h"

namespace Tovrin::GameObjectExtensions {

using engine::Color;
using engine::LogLevel;

namespace {
// "{0}" in the text is the object's name; the object is the line's context.
void LogMissing(GameObject* gameObject, std::string_view text, LogLevel level = LogLevel::Info) {
  std::string line(text);
  // Only the first "{0}" is replaced, 3 being its length; a text without one is logged unchanged.
  if (const size_t at = line.find("{0}"); at != std::string::npos)
    line.replace(at, 3, gameObject->name());
  engine::Log::Write(level, line, gameObject);
}

// Hands the first component found, of the kinds in the order given, to f.
template <class T, class... Rest, class F>
bool TryFirst(GameObject* gameObject, F&& f) {
  // The order of the template arguments is the priority. Since c has a different type for each
  // kind, f must accept them all, hence the auto* lambdas below.
  if (T* c = gameObject->GetComponent<T>()) {
    f(c);
    return true;
  }
  // Ends the recursion at compile time: with no kinds left, TryFirst<Rest...> would have no T to
  // look for and would not compile.
  if constexpr (sizeof...(Rest) > 0)
    return TryFirst<Rest...>(gameObject, std::forward<F>(f));
  else
    return false;
}

// TryFirst, with the line for a missing component (none when it is empty).
template <class... Kinds, class F>
GameObject* Put(GameObject* gameObject, std::string_view missing, F&& f,
                LogLevel level = LogLevel::Info) {
  if (!TryFirst<Kinds...>(gameObject, std::forward<F>(f)) && !missing.empty())
    LogMissing(gameObject, missing, level);
  return gameObject;
}

// Shared by SetText and both SetFont overloads, so their lines for a missing component read the
// same.
constexpr std::string_view kNoText = "SetText: cannot find the Text component for {0} ";

void SetAlphaOf(engine::CanvasGroup* group, float alpha) { group->SetAlpha(alpha); }
void SetAlphaOf(engine::Graphic* graphic, float alpha) {
  // The colour is read, changed and written back whole so that red, green and blue survive.
  Color c = graphic->color();
  c.a = alpha;
  graphic->SetColor(c);
}
}  // namespace

namespace detail {
engine::Button* ButtonOrLog(GameObject* gameObject, std::string_view message) {
  auto* button = gameObject->GetComponent<engine::Button>();
  // The placeholder is appended here, so callers pass a message ending in a space and without
  // "{0}".
  if (!button) LogMissing(gameObject, std::string(message) + "{0}");
  return button;
}
}  // namespace detail

GameObject* SetText(GameObject* gameObject, std::string text) {
  // Moving the text inside the lambda is sound because TryFirst calls it at most once, for the
  // first kind found.
  return Put<engine::Text, engine::TextLabel, engine::WorldText>(
      gameObject, kNoText, [&](auto* c) { c->SetText(std::move(text)); });
}

GameObject* SetFont(GameObject* gameObject, engine::Font* font) {
  return Put<engine::Text>(gameObject, kNoText, [&](auto* c) { c->SetFont(font); });
}

GameObject* SetFont(GameObject* gameObject, engine::FontAsset* font) {
  return Put<engine::TextLabel>(gameObject, kNoText, [&](auto* c) { c->SetFont(font); });
}

GameObject* SetSprite(GameObject* gameObject, engine::Sprite* sprite) {
  return Put<engine::SpriteRenderer>(
      gameObject, "SetSprite: cannot find the SpriteRenderer component for {0} ",
      [&](auto* c) { c->SetSprite(sprite); }, LogLevel::Warning);
}

GameObject* SetImage(GameObject* gameObject, engine::Sprite* sprite) {
  return Put<engine::Image>(gameObject, "SetImage: cannot find the Graphic component for {0}",
                            [&](auto* c) { c->SetSprite(sprite); });
}

GameObject* SetSpriteRendeOrImage(GameObject* gameObject, engine::Sprite* sprite) {
  return Put<engine::Image, engine::SpriteRenderer>(
      gameObject, "SetImage: cannot find both Image or Sprite Renderer component for {0}",
      [&](auto* c) { c->SetSprite(sprite); });
}

GameObject* SetSpriteColor(GameObject* gameObject, Color color) {
  return Put<engine::Image, engine::SpriteRenderer>(gameObject, "",
                                                    [&](auto* c) { c->SetColor(color); });
}

Color GetColor(GameObject* gameObject) {
  // This start value is also the answer when no graphic is found, since the lambda then never
  // runs.
  Color color{0, 0, 0, 0};
  Put<engine::Graphic>(gameObject, "GetColor: cannot find the Graphic component for {0}",
                       [&](auto* c) { color = c->color(); });
  return color;
}

GameObject* SetColor(GameObject* gameObject, Color color) {
  return Put<engine::Graphic>(gameObject, "SetColor: cannot find the Graphic component for {0}",
                              [&](auto* c) { c->SetColor(color); });
}

GameObject* SetAlpha(GameObject* gameObject, float alpha) {
  // With both components present only the group changes; the graphic's own colour keeps its alpha.
  return Put<engine::CanvasGroup, engine::Graphic>(
      gameObject, "SetAlpha: cannot find the CanvasGroup or Graphic component for {0}",
      [&](auto* c) { SetAlphaOf(c, alpha); });
}

GameObject* SetGraphicAlpha(GameObject* gameObject, float alpha) {
  return Put<engine::Graphic>(gameObject,
                              "SetGraphicAlpha: cannot find the Graphic component for {0}",
                              [&](auto* c) { SetAlphaOf(c, alpha); });
}

GameObject* SetCanvasAlpha(GameObject* gameObject, float alpha) {
  return Put<engine::CanvasGroup>(gameObject,
                                  "SetAlpha: cannot find the CanvasGroup component for {0}",
                                  [&](auto* c) { SetAlphaOf(c, alpha); });
}

GameObject* OnClick(GameObject* gameObject, std::function<void()> handler) {
  if (!handler) return gameObject;
  if (engine::Button* button = detail::ButtonOrLog(
          gameObject, "OnClick: cannot find the Button or Button component for "))
    button->onClick().AddListener(std::move(handler));
  return gameObject;
}

GameObject* ClearOnClick(GameObject* gameObject) {
  if (engine::Button* button =
          detail::ButtonOrLog(gameObject, "ClearOnClick: cannot find the Button component for "))
    button->onClick().RemoveAllListeners();
  return gameObject;
}

GameObject* OnToggle(GameObject* gameObject, std::function<void(bool)> handler) {
  if (!handler) return gameObject;
  return Put<engine::Toggle>(gameObject,
                             "OnToggle: cannot find the Toggle or Toggle component for {0}",
                             [&](auto* c) { c->onValueChanged().AddListener(std::move(handler)); });
}

engine::Transform* FindChild(engine::Transform* transform, std::string_view childName) {
  // The search is depth first below the direct children, so an earlier branch wins over a
  // shallower match in a later one: with A/C/X and B/X under the root, looking for X returns the
  // one under A/C.
  if (engine::Transform* direct = transform->Find(childName)) return direct;
  for (int i = 0; i < transform->childCount(); ++i)
    if (engine::Transform* found = FindChild(transform->GetChild(i), childName)) return found;
  return nullptr;
}

GameObject* FindChild(GameObject* gameObject, std::string_view childName) {
  engine::Transform* found = FindChild(gameObject->transform(), childName);
  return found ? found->gameObject() : nullptr;
}

engine::Button* GetButton(GameObject* gameObject, std::string_view buttonName) {
  GameObject* child = FindChild(gameObject, buttonName);
  // Only the first child of that name is examined; if it has no button, the search does not go on
  // to another of the same name.
  return child ? child->GetComponent<engine::Button>() : nullptr;
}

engine::RectTransform* rectTransform(GameObject* gameObject) { return gameObject->rectTransform(); }

GameObject* Clear(GameObject* gameObject, bool detachChildren) {
  // The children are listed before anything is changed, because detaching one shortens the child
  // list and would shift the indexes of a direct loop.
  std::vector<GameObject*> children;
  for (size_t i = 0; i < gameObject->childCount(); ++i) children.push_back(gameObject->child(i));
  for (GameObject* child : children) engine::Destroy(child);
  if (detachChildren)
    for (GameObject* child : children) child->transform()->SetParent(nullptr);
  return gameObject;
}

TriggerEntry AddEventTrigger(GameObject* gameObject, engine::EventTriggerType eventID,
                             std::function<void()> handler) {
  auto* trigger = gameObject->GetOrAddComponent<engine::EventTrigger>();
  auto entry = std::make_shared<engine::EventTrigger::Entry>();
  entry->eventID = eventID;
  // The closure owns the handler for as long as the entry lives. An empty handler still gets an
  // entry, whose call does nothing.
  entry->callback.AddListener([handler = std::move(handler)](engine::PointerEventData&) {
    if (handler) handler();
  });
  trigger->triggers().push_back(entry);
  // The caller's pointer and the trigger's list share this entry; keep it to hand to
  // RemoveEventTrigger.
  return entry;
}

void RemoveEventTrigger(GameObject* gameObject, const TriggerEntry& entry) {
  // Entries are matched by pointer identity, so another entry with the same eventID stays.
  if (auto* trigger = gameObject->GetComponent<engine::EventTrigger>())
    std::erase(trigger->triggers(), entry);
}

void ClearEventTrigger(GameObject* gameObject, engine::EventTriggerType eventID) {
  if (auto* trigger = gameObject->GetComponent<engine::EventTrigger>())
    std::erase_if(trigger->triggers(),
                  [eventID](const TriggerEntry& e) { return e && e->eventID == eventID; });
}

void GetColumnAndRow(GameObject* gameObject, int& column, int& row) {
  // Both results are set before the checks, so an object without a grid or without children yields
  // 0 and 0.
  column = row = 0;
  auto* grid = gameObject->GetComponent<engine::GridLayoutGroup>();
  if (!grid || gameObject->childCount() == 0) return;
  auto anchoredX = [](GameObject* child) {
    engine::RectTransform* rect = child->rectTransform();
    return rect ? rect->anchoredPosition().x : child->transform()->localPosition().x;
  };
  column = row = 1;
  const float reference = anchoredX(gameObject->child(0));
  bool sameColumnSeen = false;
  for (size_t i = 1; i < gameObject->childCount(); ++i) {
    // The comparison is exact, so even a tiny difference in x counts as another position. For x
    // values 0, 100, 200, 0, 100, 200 the second and third children raise row to 3, the fourth
    // raises column to 2 and stops row from growing, and the last two change nothing: column 2,
    // row 3.
    if (anchoredX(gameObject->child(i)) == reference) {
      ++column;
      sameColumnSeen = true;
    } else if (!sameColumnSeen) {
      ++row;
    }
  }
}

namespace {
// Returns a reference, so the setter and ScaleFitToParent work on the same pointer, which is null
// until a maker is installed.
ScaleFitMaker& scaleFitMaker() {
  static ScaleFitMaker maker = nullptr;
  return maker;
}
}  // namespace

// A later call replaces the earlier maker, and null uninstalls it.
void SetScaleFitToParentMaker(ScaleFitMaker maker) { scaleFitMaker() = maker; }

void ScaleFitToParent(GameObject* gameObject, bool maintainAspectRatio) {
  if (ScaleFitMaker maker = scaleFitMaker())
    maker(gameObject, maintainAspectRatio);
  else
    engine::Log::Error("ScaleFitToParent: the screens' widgets are not loaded", gameObject);
}

}  // namespace Tovrin::GameObjectExtensions
