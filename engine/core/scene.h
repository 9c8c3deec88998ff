#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine {

class GameObject;

class Scene {
 public:
  const std::string& name() const { return name_; }
  bool isLoaded() const { return loaded_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  size_t rootCount() const { return roots_.size(); }

 private:
  friend class World;
  friend class SceneManager;
  friend class Transform;
  std::string name_;
  bool loaded_ = true;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;
  // Fills a scene by name; returns false when it does not know the name. Content joins here.
  using Source = std::function<bool(std::string_view name, Scene& scene)>;

  static Scene* CreateScene(std::string name);
  static Scene* GetActiveScene();
  static void SetActiveScene(Scene* scene);
  // Moves a root object with everything under it into a loaded scene (or the persistent one);
  // a child object stays where it is, with a warning.
  static void MoveGameObjectToScene(GameObject* object, Scene* scene);
  static Scene* GetSceneByName(std::string_view name);
  static std::vector<Scene*> loadedScenes();
  // The scene of the objects that survive scene loads.
  static Scene* persistentScene();

  // Scenes made in code; kept across Engine::Reset.
  static void RegisterScene(std::string name, Builder builder);
  static void SetSceneSource(Source source);
  // Single mode: every loaded scene but the persistent one is unloaded (its objects destroyed
  // in this frame's destroy phase) and the named scene becomes the active one. False and a log
  // line when no builder or source knows the name.
  static bool LoadScene(std::string_view name);

  static Event<Scene*>& sceneLoaded();

  // Every object of every loaded scene in hierarchy order (parents before children, loaded
  // scenes in load order, the persistent one last), inactive ones included. `visit` returning
  // false skips that object's children.
  static void VisitHierarchy(const std::function<bool(GameObject*)>& visit);
};

}  // namespace engine
