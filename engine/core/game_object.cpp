/*
 * Creates, finds, names, tags, activates and copies GameObjects, with names and tags shared
 * through process-wide tables. An object is built detached with its transform first, then attached
 * to a parent or scene through the World, and only then made active. Copying builds the whole tree
 * before it fills in component fields, so that references inside the tree can be mapped to the
 * copies.
 */
#include "engine/core/game_object.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {
namespace {
// The flags are set while the concrete type is still known; they record the type id that
// ComponentCast later uses to tell a RectTransform from a plain Transform.
std::unique_ptr<Transform> MakeTransform(TransformKind kind) {
  if (kind == TransformKind::Rect) {
    auto rect = std::make_unique<RectTransform>();
    InitComponentFlags(*rect);
    return rect;
  }
  auto plain = std::make_unique<Transform>();
  InitComponentFlags(*plain);
  return plain;
}

// Each name once, while objects carry it.
using NameTable = std::unordered_map<std::string, size_t>;
// Objects keep pointers to entries, which works because an unordered_map does not move its
// elements when it grows.
NameTable& Names() {
  static auto* names = new NameTable();
  return *names;
}

NameTable::value_type* AcquireName(std::string name) {
  // A new name starts at 0 and becomes 1 here; a known one just gains a user.
  NameTable::value_type& entry = *Names().try_emplace(std::move(name), 0).first;
  ++entry.second;
  return &entry;
}

void ReleaseName(NameTable::value_type* entry) {
  // Erases by iterator, since the key used for the search lives inside the entry that goes away.
  if (--entry->second == 0) Names().erase(Names().find(entry->first));
}

// Each tag once, for the life of the process, by the index objects keep.
struct TagTable {
  std::unordered_map<std::string, uint16_t> indexOf;
  // Points at the keys of indexOf, which stay put because no tag is ever erased.
  std::vector<const std::string*> byIndex;
};
TagTable& Tags() {
  static TagTable* tags = [] {
    auto* made = new TagTable();
    made->byIndex.push_back(&made->indexOf.try_emplace("Untagged", 0).first->first);
    return made;
  }();
  return *tags;
}

// Depth first, parent before children. An inactive or destroyed object hides its whole subtree
// from the search.
GameObject* FindIn(GameObject* go, std::string_view name) {
  if (!go->activeInHierarchy() || go->IsDestroyed()) return nullptr;
  if (go->name() == name) return go;
  for (size_t i = 0; i < go->childCount(); ++i)
    if (GameObject* hit = FindIn(go->child(i), name)) return hit;
  return nullptr;
}
}  // namespace

GameObject::GameObject(std::string name) : name_(AcquireName(std::move(name))) {}

void GameObject::SetName(std::string name) {
  NameTable::value_type* old = name_;
  // The new name is taken before the old is released, so setting the same name goes from 1 to 2
  // and back to 1 and the entry survives.
  name_ = AcquireName(std::move(name));
  ReleaseName(old);
}

const std::string& GameObject::tag() const { return *Tags().byIndex[tag_]; }

void GameObject::SetTag(std::string tag) {
  TagTable& tags = Tags();
  if (auto known = tags.indexOf.find(tag); known != tags.indexOf.end()) {
    tag_ = known->second;
    return;
  }
  // Indexes 0 to 65535 fit in tag_, so the table is full at 65536 tags. Known tags were handled
  // above and can still be set then.
  if (tags.byIndex.size() > UINT16_MAX) {
    Log::Error("SetTag: no room for a tag beyond the " + std::to_string(tags.byIndex.size()) +
                   " in use; the tag stays " + this->tag(),
               this);
    return;
  }
  const auto index = static_cast<uint16_t>(tags.byIndex.size());
  tags.byIndex.push_back(&tags.indexOf.try_emplace(std::move(tag), index).first->first);
  tag_ = index;
}

GameObject* GameObject::Create(std::string name, GameObject* parent, TransformKind kind) {
  World& w = World::Get();
  std::unique_ptr<GameObject> go = CreateDetached(std::move(name), kind);
  go->detached_ = false;
  GameObject* raw = go.get();
  Scene* scene = parent ? nullptr : w.EnsureActiveScene();
  w.AttachTo(std::move(go), parent, scene);
  // A child made under a parent already due for destruction is marked for it as well, before it
  // could be activated.
  if (parent && parent->destroyRequested_) Destroy(raw);
  const bool active = parent ? parent->activeInHierarchy_ : true;
  w.PropagateActive(raw, active);
  return raw;
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name, TransformKind kind) {
  std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
  go->detached_ = true;
  go->Attach(MakeTransform(kind));
  return go;
}

GameObject* GameObject::Find(std::string_view name) {
  World& w = World::Get();
  // Scenes are searched first, so a persistent object is found only when no scene has an active
  // match.
  for (auto& s : w.scenes)
    for (GameObject* root : s->GetRootGameObjects())
      if (GameObject* hit = FindIn(root, name)) return hit;
  if (w.persistent)
    for (GameObject* root : w.persistent->GetRootGameObjects())
      if (GameObject* hit = FindIn(root, name)) return hit;
  return nullptr;
}

GameObject::~GameObject() {
  // Children first, then components in reverse order, the transform last.
  children_.clear();
  while (!components_.empty()) components_.pop_back();
  // Released last, so components can still read the object's name in their destructors.
  ReleaseName(name_);
}

RectTransform* GameObject::rectTransform() const {
  return ComponentCast<RectTransform>(transform());
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
  World& w = World::Get();
  Component* c = component.get();
  c->gameObject_ = this;
  c->record().attachOrder = w.NextSeq();
  c->destroyRequested_ = destroyRequested_;
  // The component is in the list, with its owner and order set, before it is activated, so code
  // run by the activation can already look it up.
  components_.push_back(std::move(component));
  w.HierarchyChanged();
  if (activeInHierarchy_ && !destroyRequested_) w.ActivateComponent(c);
  return c;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // A detached object only records the flag; it takes effect when the tree is attached and
  // activation is propagated.
  if (detached_) return;
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ != nullptr);
  // An object switched on under an inactive parent has activeSelf_ true but passes false down. A
  // root counts as active only when it has a scene.
  World::Get().PropagateActive(this, active && parentActive);
}

Scene* GameObject::scene() const {
  // Only the root's scene_ is consulted, as children are attached with a null scene.
  const GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

namespace {
struct CloneContext {
  ObjectRemap remap;
  std::vector<std::pair<const Component*, Component*>> pairs;
};

// First pass of a copy: builds objects and components and records each original with its copy.
// Fields wait, since one may refer to an object further on in the tree that has no copy yet.
std::unique_ptr<GameObject> CloneTree(const GameObject& src, CloneContext& ctx) {
  const TransformKind kind = src.rectTransform() ? TransformKind::Rect : TransformKind::Plain;
  std::unique_ptr<GameObject> copy = GameObject::CreateDetached(src.name(), kind);
  copy->SetTag(src.tag());
  copy->SetActive(src.activeSelf());
  copy->transform()->CopyFrom(*src.transform());
  ctx.remap[&src] = copy.get();
  ctx.remap[src.transform()] = copy->transform();
  for (auto& c : src.components()) {
    // CreateDetached already made the transform, and its values were copied above.
    if (c.get() == src.transform()) continue;
    const auto* entry = ComponentRegistry::FindFor(*c);
    if (!entry) {
      const Component& component = *c;
      Log::Error("Instantiate: component type " + std::string(typeid(component).name()) +
                     " is not registered and is left out of the copy",
                 &src);
      continue;
    }
    std::unique_ptr<Component> made = entry->create();
    made->SetEnabled(c->enabled());
    Component* added = copy->AddComponent(std::move(made));
    ctx.remap[c.get()] = added;
    ctx.pairs.emplace_back(c.get(), added);
  }
  for (size_t i = 0; i < src.childCount(); ++i) {
    World::Get().AttachTo(CloneTree(*src.child(i), ctx), copy.get(), nullptr);
  }
  return copy;
}
}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent) {
  World& w = World::Get();
  CloneContext ctx;
  std::unique_ptr<GameObject> copy = CloneTree(original, ctx);
  for (auto& pair : ctx.pairs) {
    const auto* src = pair.first;  // not a structured binding: clang 14 cannot capture those
    auto* dst = pair.second;
    const auto* entry = ComponentRegistry::FindFor(*src);
    // Second pass, with the remap complete. The entry is not null here, because CloneTree pairs
    // only components of registered types.
    CopyFields([&](FieldVisitor& v) { entry->visit(const_cast<Component&>(*src), v); },
               [&](FieldVisitor& v) { entry->visit(*dst, v); }, &ctx.remap);
  }
  GameObject* raw = copy.get();
  std::function<void(GameObject*)> undetach = [&](GameObject* g) {
    g->detached_ = false;
    for (size_t i = 0; i < g->childCount(); ++i) undetach(g->child(i));
  };
  // CreateDetached marked each object of the tree, so each must be cleared; otherwise a later
  // SetActive on a child would change only its own flag.
  undetach(raw);
  GameObject* parentObject = parent ? parent->gameObject() : nullptr;
  w.AttachTo(std::move(copy), parentObject, parentObject ? nullptr : w.EnsureActiveScene());
  // An interface copy keeps its place relative to the anchors in its new parent.
  if (RectTransform* rect = raw->rectTransform(); rect && original.rectTransform())
    rect->SetAnchoredPosition3D(original.rectTransform()->anchoredPosition3D());
  const bool parentActive = parentObject ? parentObject->activeInHierarchy() : true;
  // Activation comes last, so hooks it triggers see copied fields and the final parent.
  if (raw->activeSelf() && parentActive) w.PropagateActive(raw, true);
  return raw;
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // A child's scene is that of its root, so it cannot be moved alone.
  if (object->parent()) {
    Log::Warning("DontDestroyOnLoad only works for root objects", object);
    return;
  }
  SceneManager::MoveGameObjectToScene(object, SceneManager::persistentScene());
}

}  // namespace engine
