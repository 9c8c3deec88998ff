// The readers of outside files on arbitrary bytes; the first byte picks the reader. A reader may
// refuse its input with its own error, never crash, hang or throw anything else.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/content/assets.h"
#include "engine/content/bundle.h"
#include "engine/content/catalog.h"
#include "engine/content/json_reader.h"
#include "game/level/level_design.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string why;
  switch (data[0] % 5) {
    case 0:
      try {
        (void)engine::Catalog::Parse(text, "catalog.json");
      } catch (const engine::ContentError&) {
      }
      break;
    case 1: {
      int width = 0, height = 0;
      (void)engine::ReadPngSize(text, width, height, why);
      break;
    }
    case 2:
      (void)engine::AudioClip::FromWav({data + 1, size - 1}, "clip", &why);
      break;
    case 3:
      if (auto bundle =
              engine::AssetBundle::LoadFromMemory(std::string(text), std::nullopt, "bundle", why)) {
        std::string bytes;
        for (const char* entry : {"a", "a.txt", "templates/pan.template.json"})
          (void)bundle->Read(entry, bytes, why);
      }
      break;
    case 4:
      try {
        (void)Porrel::LevelDesign::FromJson(text);
      } catch (const Porrel::LevelTableError&) {
      }
      break;
  }
  return 0;
}
