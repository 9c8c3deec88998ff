#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The files of one content bundle: a ZIP archive or a plain folder. Entry names are
// '/'-separated paths relative to the bundle's root.
class AssetBundle {
 public:
  virtual ~AssetBundle() = default;

  // How messages name the bundle, e.g. "bundle 'ui' (bundles/ui.zip)".
  const std::string& label() const { return label_; }

  virtual bool Contains(std::string_view path) const = 0;
  // Reads one entry; false, with the reason in why, when it cannot.
  virtual bool Read(std::string_view path, std::string& out, std::string& why) const = 0;

  // Opens an archive held in memory. When crc is given, the CRC-32 of the archive's bytes must
  // match it. Every entry is checked before anything is read: an entry whose name would reach
  // outside the bundle (a ".." part, an absolute path) or that is a symbolic link refuses the
  // whole archive.
  static std::unique_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::optional<uint32_t> crc,
                                                     std::string label, std::string& why);
  // The same for an archive file.
  static std::unique_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& file,
                                                   std::optional<uint32_t> crc, std::string label,
                                                   std::string& why);
  // A folder whose files are the entries; symbolic links inside it are never followed.
  static std::unique_ptr<AssetBundle> OpenFolder(const std::filesystem::path& folder,
                                                 std::string label, std::string& why);

  // The largest entry a bundle gives out; a bigger one is refused as damaged.
  static constexpr uint64_t kMaxEntrySize = 256ull << 20;

 protected:
  explicit AssetBundle(std::string label) : label_(std::move(label)) {}

 private:
  std::string label_;
};

// Reads a whole file; false, with the reason in why, when it cannot.
bool ReadWholeFile(const std::filesystem::path& file, std::string& out, std::string& why);

}  // namespace engine
