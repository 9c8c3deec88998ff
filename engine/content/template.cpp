/*
 * Builds object trees from JSON and registers templates and scenes as asset kinds. TreeReader
 * creates the objects from the root down and queues references by path, which it resolves once the
 * whole tree stands. SceneAsset::Read keeps each scene root either as such a tree or as a template
 * with overrides that were tried on a throwaway object. SceneAsset::Build then makes copies from
 * these, so the asset itself stays unchanged and can be built again.
 */
#include "engine/content/template.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

// Leaves out untouched and returns false when the key is absent, so callers set just what the
// description gives.
template <class T>
bool ReadMember(JsonReader& r, const Json& object, std::string_view key, T& out) {
  const Json* value = r.Find(object, key);
  if (!value) return false;
  JsonReader::Step step(r, key);
  r.ReadValue(*value, MakeFieldRef(out));
  return true;
}

// Members that are absent keep the object's present value. This matters for template copies in a
// scene: an override with a position alone keeps the template's rotation and scale.
void ReadPlacement(JsonReader& r, const Json& object, GameObject* go) {
  const Json* plain = r.Find(object, "transform");
  const Json* rect = r.Find(object, "rect");
  if (plain && rect) r.Fail("an object has a 'transform' or a 'rect', not both");
  Transform* t = go->transform();
  Vector3 v3;
  if (plain) {
    JsonReader::Step step(r, "transform");
    r.CheckKeys(*plain, {"position", "rotation", "scale"});
    if (ReadMember(r, *plain, "position", v3)) t->SetLocalPosition(v3);
    if (ReadMember(r, *plain, "rotation", v3)) t->SetLocalEulerAngles(v3);
    if (ReadMember(r, *plain, "scale", v3)) t->SetLocalScale(v3);
  }
  if (rect) {
    JsonReader::Step step(r, "rect");
    RectTransform* rt = go->rectTransform();
    if (!rt) r.Fail("'rect' needs an object that has a rect transform");
    r.CheckKeys(*rect, {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta",
                        "rotation", "scale"});
    Vector2 v2;
    if (ReadMember(r, *rect, "anchorMin", v2)) rt->SetAnchorMin(v2);
    if (ReadMember(r, *rect, "anchorMax", v2)) rt->SetAnchorMax(v2);
    if (ReadMember(r, *rect, "pivot", v2)) rt->SetPivot(v2);
    if (ReadMember(r, *rect, "anchoredPosition", v2)) rt->SetAnchoredPosition(v2);
    if (ReadMember(r, *rect, "sizeDelta", v2)) rt->SetSizeDelta(v2);
    if (ReadMember(r, *rect, "rotation", v3)) rt->SetLocalEulerAngles(v3);
    if (ReadMember(r, *rect, "scale", v3)) rt->SetLocalScale(v3);
  }
}

// Name, tag, active flag and placement: what a description sets on an object besides its
// components and children.
void ReadHeader(JsonReader& r, const Json& object, GameObject* go) {
  if (const Json* name = r.Find(object, "name")) {
    JsonReader::Step step(r, "name");
    go->SetName(r.String(*name));
  }
  if (const Json* tag = r.Find(object, "tag")) {
    JsonReader::Step step(r, "tag");
    go->SetTag(r.String(*tag));
  }
  // Unlike name and tag, the active flag is set even when its key is absent: the object then
  // becomes active, also when it is a copy of an inactive template.
  go->SetActive(r.Bool(object, "active", true));
  ReadPlacement(r, object, go);
}

// Walks a path from an object, or from the root when it starts with '/'. "/Body/../Head" goes to
// the root, down to Body, back up and down to Head; "/" alone is the root. A trailing slash is
// accepted, but "Body//Head" fails on its empty part. Among siblings of the same name the first
// one is taken. On failure the result is null and why is set.
GameObject* Follow(GameObject* from, GameObject* root, std::string_view path, std::string& why) {
  if (path.empty()) {
    why = "the object path is empty";
    return nullptr;
  }
  GameObject* at = from;
  if (path.front() == '/') {
    at = root;
    path.remove_prefix(1);
  }
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) {
      why = "the object path has an empty part";
      return nullptr;
    }
    if (part == ".") continue;
    if (part == "..") {
      // Tested before parent() is taken, so a path cannot climb out of the tree: from a direct
      // child of the root ".." works and "../.." fails.
      if (at == root) {
        why = "the object path leaves the template";
        return nullptr;
      }
      at = at->parent();
      continue;
    }
    GameObject* next = nullptr;
    for (size_t i = 0; i < at->childCount() && !next; ++i)
      if (at->child(i)->name() == part) next = at->child(i);
    if (!next) {
      why = "'" + at->name() + "' has no child '" + std::string(part) + "'";
      return nullptr;
    }
    at = next;
  }
  return at;
}

// Reads one tree in two passes, because a reference may name an object that comes later in the
// description. Make a new reader for each tree, since pending_ is not emptied after Read.
class TreeReader : public AssetSource::Reader {
 public:
  explicit TreeReader(const AssetSource& source) : Reader(source) {}

  // The root is owned here from the moment it is created, so a ContentError from any depth, or
  // from resolving, discards the unfinished tree.
  std::unique_ptr<GameObject> Read(const Json& description, std::string defaultName) {
    std::unique_ptr<GameObject> root;
    ReadObject(description, nullptr, std::move(defaultName), &root);
    for (auto& p : pending_) Resolve(p, root.get());
    return root;
  }

 protected:
  // Both the object and the place are noted now: by the time of Resolve the reader has moved on,
  // and an error must still name the field it came from.
  void ReadPathRef(std::string_view path, FieldRef field) override {
    pending_.push_back({current_, std::string(path), field, place()});
  }

 private:
  // The field points into a component on the heap. It stays valid when ownership of that component
  // moves to its object.
  struct Pending {
    GameObject* from;
    std::string path;
    FieldRef field;
    std::string place;
  };

  // With a parent the new object is attached to it and rootOut is not used; without one, rootOut
  // receives the object and must not be null.
  void ReadObject(const Json& v, GameObject* parent, std::string defaultName,
                  std::unique_ptr<GameObject>* rootOut) {
    CheckKeys(v, {"name", "tag", "active", "transform", "rect", "components", "children"});
    std::string name;
    if (const Json* given = Find(v, "name")) {
      Step step(*this, "name");
      name = String(*given);
    } else if (!defaultName.empty()) {
      name = defaultName;
    } else {
      // Find has just shown that the key is missing, so this call serves to raise the reader's own
      // error. It concerns children and the in-place roots of scenes, which are read with an empty
      // default name.
      Member(v, "name");
    }
    // The transform kind is chosen at creation, because ReadHeader needs a rect transform to be
    // there when it applies "rect".
    const TransformKind kind = Find(v, "rect") ? TransformKind::Rect : TransformKind::Plain;
    GameObject* go;
    if (parent) {
      go = GameObject::Create(name, parent, kind);
    } else {
      *rootOut = GameObject::CreateDetached(name, kind);
      go = rootOut->get();
    }
    ReadHeader(*this, v, go);
    ForEach(v, "components", false, [&](const Json& c, size_t) { ReadComponent(c, go); });
    ForEach(v, "children", false,
            [&](const Json& child, size_t) { ReadObject(child, go, {}, nullptr); });
  }

  // The enabled flag and the fields are set before the component joins its object; references by
  // path are still unset then and follow in Resolve.
  void ReadComponent(const Json& c, GameObject* go) {
    CheckKeys(c, {"type", "enabled", "fields"});
    const auto& entry = RegisteredType<ComponentRegistry>(c, "component");
    std::unique_ptr<Component> component = entry.create();
    component->SetEnabled(Bool(c, "enabled", true));
    // Relative paths in the fields start at this object. It is set for each component, so reading
    // children cannot leave a wrong one behind.
    current_ = go;
    ReadFieldsMember(c, entry, *component);
    go->AddComponent(std::move(component));
  }

  // Offers the target object to the field first and then its components in order; the first that
  // setObject accepts wins. So one path form serves fields that hold an object and fields that
  // hold a component.
  void Resolve(const Pending& p, GameObject* root) {
    std::string why;
    GameObject* target = Follow(p.from, root, p.path, why);
    if (!target) throw ContentError(file(), p.place, why);
    if (p.field.ops->setObject(p.field.ptr, target)) return;
    for (auto& c : target->components())
      if (p.field.ops->setObject(p.field.ptr, c.get())) return;
    throw ContentError(file(), p.place,
                       "object '" + p.path + "' has no " + TypeName(p.field.ops->targetType));
  }

  GameObject* current_ = nullptr;
  std::vector<Pending> pending_;
};

std::unique_ptr<Object> LoadTemplate(AssetSource& source) {
  return ReadObjectTree(source.json, source);
}

std::unique_ptr<Object> LoadScene(AssetSource& source) { return SceneAsset::Read(source); }

// Runs during static initialization for its effect alone. The last argument of each call is the
// prototype on which type tests judge the kind.
[[maybe_unused]] const bool registered =
    AssetKinds::Register("GameObject", {".template.json"}, true, LoadTemplate,
                         GameObject::CreateDetached("GameObject")) &&
    AssetKinds::Register("Scene", {".scene.json"}, true, LoadScene, std::make_unique<SceneAsset>());
}  // namespace

std::unique_ptr<GameObject> ReadObjectTree(const Json& description, const AssetSource& source) {
  TreeReader reader(source);
  return reader.Read(description, source.DefaultName());
}

std::unique_ptr<SceneAsset> SceneAsset::Read(const AssetSource& source) {
  auto scene = std::make_unique<SceneAsset>();
  scene->file_ = source.file;
  scene->SetName(source.DefaultName());
  AssetSource::Reader r(source);
  const Json& doc = source.json;
  r.CheckKeys(doc, {"objects"});
  r.ForEach(doc, "objects", true, [&](const Json& v, size_t i) {
    r.ExpectObject(v);
    if (!v.contains("instance")) {
      TreeReader tree(source);
      // The tree reader keeps its own place, so the list name and index are entered on it too;
      // otherwise an error would not tell which root it is in.
      JsonReader::Step a(tree, "objects"), b(tree, i);
      scene->roots_.push_back({tree.Read(v, {}), nullptr, Json()});
      return;
    }
    r.CheckKeys(v, {"instance", "name", "tag", "active", "transform", "rect"});
    GameObject* made = nullptr;
    {
      JsonReader::Step at(r, "instance");
      const Json& instance = v["instance"];
      if (!instance.is_object() || instance.size() != 1 || !instance.contains("asset") ||
          !instance["asset"].is_string())
        r.Fail("expected {\"asset\": address} naming a template");
      const std::string address = instance["asset"].get<std::string>();
      // A source without findAsset, an unknown address and an asset of another type all give null
      // here and share one error.
      made = dynamic_cast<GameObject*>(source.findAsset ? source.findAsset(address) : nullptr);
      if (!made) r.Fail("'" + address + "' is not a template");
    }
    // The overrides are checked now, on a stand-in, so that building the scene cannot fail.
    auto standIn = GameObject::CreateDetached(
        "check", made->rectTransform() ? TransformKind::Rect : TransformKind::Plain);
    ReadHeader(r, v, standIn.get());
    scene->roots_.push_back({nullptr, made, v});
  });
  return scene;
}

// Copies follow file order, but a root whose template is gone is skipped, so the result can be
// shorter than rootCount().
std::vector<GameObject*> SceneAsset::Build() const {
  std::vector<GameObject*> out;
  for (auto& root : roots_) {
    if (root.tree) {
      out.push_back(Instantiate(*root.tree));
      continue;
    }
    const GameObject* source = root.instanceOf.get();
    if (!source) continue;
    // The copy gets its overrides while it is still asleep, under a detached stand-in parent.
    auto staging = GameObject::CreateDetached("staging");
    GameObject* copy = Instantiate(*source, staging->transform());
    JsonReader reader(file_);
    try {
      // An error here is logged and the copy stays in the scene with the overrides applied up to
      // that point.
      ReadHeader(reader, root.overrides, copy);
    } catch (const ContentError& e) {
      Log::Error(e.what(), copy);
    }
    // The copy must leave staging before this pass ends, because staging is destroyed there.
    copy->transform()->SetParent(nullptr, false);
    out.push_back(copy);
  }
  return out;
}

}  // namespace engine
