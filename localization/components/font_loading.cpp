/*
 * Resolves font and material names to loaded assets for the font components. The public loaders
 * differ only in asset type and warning text and share one template that picks the source. A
 * built-in resource reaches done before the loader returns, a content asset through the handle's
 * completion callback, so callers must cope with both orders.
 */
#include "localization/components/font_loading.h"

#include <vector>

#include "engine/content/content.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

std::span<const engine::EnumEntry> engine::EnumNames<Tovrin::Localizables::ELoadSource>::Get() {
  static const EnumEntry entries[] = {{0, "FROM_RESOURCE"}, {1, "FROM_ADDRESSABLE"}};
  return entries;
}

namespace Tovrin::Localizables {

std::string FontAssetName(std::string_view fontValue) {
  // Without "_" find gives npos and substr takes the whole text; "Title_Bold" gives "Title", and
  // "_Bold" an empty name.
  return std::string(fontValue.substr(0, fontValue.find('_')));
}

namespace {

// Fonts and materials stay loaded for the life of the process: their handles are kept here.
std::vector<engine::AsyncOperationHandle<>>& KeptLoads() {
  static std::vector<engine::AsyncOperationHandle<>> loads;
  return loads;
}
ENGINE_STATIC_RESET([] { KeptLoads().clear(); });

template <class T>
void Load(ELoadSource source, const std::string& name, const char* failure,
          std::function<void(T*)> done) {
  switch (source) {
    case ELoadSource::FROM_RESOURCE:
      done(engine::Resources::Load<T>(name));
      return;
    case ELoadSource::FROM_ADDRESSABLE: {
      auto handle = engine::Content::LoadAssetAsync<T>(name);
      // Each call adds a handle, even for a name that was loaded before.
      KeptLoads().push_back(handle);
      handle.Completed([name, failure, done = std::move(done)](engine::AsyncOperationHandle<T> h) {
        // A load that succeeds without an asset is treated as a failure too.
        if (h.Status() == engine::AsyncOperationStatus::Succeeded && h.Result()) {
          done(h.Result());
          return;
        }
        std::string line = failure;
        // Each failure text must contain {0}: without it find gives npos and replace throws.
        line.replace(line.find("{0}"), 3, name);
        engine::Log::Warning(line);
        done(nullptr);
      });
      return;
    }
  }
  // Reached only when source holds a value outside the enum, so that done is still called.
  done(nullptr);
}

}  // namespace

void LoadFont(ELoadSource source, const std::string& name,
              std::function<void(engine::Font*)> done) {
  Load<engine::Font>(source, name, "Cannot load font name {0} from addressable bundle",
                     std::move(done));
}

void LoadFont(ELoadSource source, const std::string& name,
              std::function<void(engine::FontAsset*)> done) {
  Load<engine::FontAsset>(source, name, "Cannot load font name {0} from addressable bundle",
                          std::move(done));
}

void LoadFontMaterial(ELoadSource source, const std::string& name,
                      std::function<void(engine::Material*)> done) {
  Load<engine::Material>(source, name, "Cannot load material name {0} from addressable bundle",
                         std::move(done));
}

}  // namespace Tovrin::Localizables
