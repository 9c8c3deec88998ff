/*
 * Creates, finds, loads and walks scenes; World holds their list, the active scene and the
 * persistent one. LoadScene retires the current scenes, makes a new one, has a registered builder
 * or the scene source fill it, and then raises sceneLoaded. Builders and the source are kept in a
 * static outside World. An object changes scene by passing its unique_ptr from the old owner to
 * the new one.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {
namespace {
struct SceneSources {
  std::map<std::string, SceneManager::Builder, std::less<>> builders;
  SceneManager::Source source;
};
SceneSources& Sources() {
  static SceneSources s;
  return s;
}
}  // namespace

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (auto& r : roots_) out.push_back(r.get());
  return out;
}

Scene* SceneManager::CreateScene(std::string name) {
  World& w = World::Get();
  auto scene = std::make_unique<Scene>();
  scene->name_ = std::move(name);
  Scene* raw = scene.get();
  w.scenes.push_back(std::move(scene));
  w.HierarchyChanged();
  // The first scene becomes active by itself; LoadScene clears active beforehand to get the same
  // for its new scene.
  if (!w.active) w.active = raw;
  return raw;
}

Scene* SceneManager::GetActiveScene() { return World::Get().EnsureActiveScene(); }

void SceneManager::SetActiveScene(Scene* scene) {
  if (scene && scene->loaded_ && scene != persistentScene()) World::Get().active = scene;
}

void SceneManager::MoveGameObjectToScene(GameObject* object, Scene* scene) {
  if (!object || !scene || object->scene() == scene) return;
  if (object->parent()) {
    Log::Warning("MoveGameObjectToScene only works for root objects", object);
    return;
  }
  // A scene that LoadScene has retired takes no new objects.
  if (!scene->loaded_ && scene != persistentScene()) return;
  World& w = World::Get();
  std::unique_ptr<GameObject> owned = w.DetachFromOwner(object);
  if (owned) w.AttachTo(std::move(owned), nullptr, scene);
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
  for (auto& s : World::Get().scenes)
    if (s->name_ == name) return s.get();
  return nullptr;
}

std::vector<Scene*> SceneManager::loadedScenes() {
  std::vector<Scene*> out;
  for (auto& s : World::Get().scenes) out.push_back(s.get());
  return out;
}

// Made on first use and not added here to World's scenes list, the one that LoadScene unloads and
// GetSceneByName searches.
Scene* SceneManager::persistentScene() {
  World& w = World::Get();
  if (!w.persistent) {
    w.persistent = std::make_unique<Scene>();
    w.persistent->name_ = "DontDestroyOnLoad";
  }
  return w.persistent.get();
}

void SceneManager::RegisterScene(std::string name, Builder builder) {
  Sources().builders[std::move(name)] = std::move(builder);
}

void SceneManager::SetSceneSource(Source source) { Sources().source = std::move(source); }

bool SceneManager::LoadScene(std::string_view name) {
  auto& src = Sources();
  auto it = src.builders.find(name);
  // Checked before anything is unloaded, so an unknown name with no source leaves the current
  // scenes as they are. A source is asked only after they are gone.
  if (it == src.builders.end() && !src.source) {
    Log::Error("LoadScene: no scene named '" + std::string(name) + "'");
    return false;
  }
  World& w = World::Get();
  for (auto& s : w.scenes) {
    s->loaded_ = false;
    for (auto& root : s->roots_) Destroy(root.get());
    w.unloading.push_back(std::move(s));
  }
  w.scenes.clear();
  w.HierarchyChanged();
  w.active = nullptr;
  Scene* scene = CreateScene(std::string(name));
  // Before the build, so that timeSinceLevelLoad() is already 0 for code the builder runs.
  Time::MarkLevelLoad();
  bool built = true;
  if (it != src.builders.end())
    it->second(*scene);
  else
    built = src.source(name, *scene);
  if (!built) {
    Log::Error("LoadScene: no scene named '" + std::string(name) + "'");
    return false;
  }
  w.sceneLoaded.Raise(scene);
  return true;
}

Event<Scene*>& SceneManager::sceneLoaded() { return World::Get().sceneLoaded; }

void SceneManager::VisitHierarchy(const std::function<bool(GameObject*)>& visit) {
  // childCount() is read again at each step, while the roots come from a copied list.
  auto walk = [&](auto& self, GameObject* o) -> void {
    if (!visit(o)) return;
    for (size_t i = 0; i < o->childCount(); ++i) self(self, o->child(i));
  };
  std::vector<Scene*> scenes = loadedScenes();
  // The search keeps the persistent scene from being walked twice if the list already holds it.
  if (Scene* persistent = persistentScene();
      std::find(scenes.begin(), scenes.end(), persistent) == scenes.end())
    scenes.push_back(persistent);
  for (Scene* scene : scenes)
    if (scene)
      for (GameObject* root : scene->GetRootGameObjects()) walk(walk, root);
}

}  // namespace engine
