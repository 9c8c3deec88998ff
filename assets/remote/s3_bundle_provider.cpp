/*
 * Provides asset bundles from the content folder, the cache or the network, in that order. The
 * provider keeps each resource in its pending list while it works; the resource checks the disk,
 * downloads if it must, and reads the bundle on a worker thread. Results return to the main thread
 * through a shared list of loads, drained in the dispatch phase or by an explicit wait. A download
 * enters the cache only after it has loaded, and failed attempts are repeated up to the bundle's
 * retry count. Completion moves the resource out of the pending list and may destroy it, so
 * nothing touches it afterwards.
 */
#include "assets/remote/s3_bundle_provider.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/base/url.h"
#include "engine/content/content.h"
#include "engine/content/safe_path.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/net/curl_library.h"

namespace Tovrin {
namespace {

using engine::AssetBundle;
using engine::Log;
using engine::WebRequest;

using engine::CurlUrlPart;

// A URL with a scheme and a host, or none (with the reason in why).
engine::CurlUrl ParseUrl(std::string_view text, std::string* why = nullptr) {
  std::string error;
  engine::CurlUrl url = engine::ParseCurlUrl(std::string(text), 0, error);
  if (!url && why) *why = error;
  return url;
}

// A hash that may name a file: 32 hexadecimal digits, lower-cased.
std::optional<std::string> CacheKey(const std::string& hash) {
  // The hash becomes part of a file name, so anything but hexadecimal digits, such as a slash or a
  // dot, is refused. Lower case makes both spellings of a hash share one cached file.
  if (hash.size() != 32) return std::nullopt;
  std::string key;
  for (unsigned char c : hash) {
    if (!std::isxdigit(c)) return std::nullopt;
    key += static_cast<char>(std::tolower(c));
  }
  return key;
}

}  // namespace

// One bundle file being read by a worker. The worker writes bundle and why, then sets done with
// release order; the main thread reads them only after seeing done with acquire order or after
// joining the worker.
struct BundleFileLoad {
  std::atomic<bool> done{false};
  std::unique_ptr<AssetBundle> bundle;  // written by the worker until done
  std::string why;
  std::function<void(std::unique_ptr<AssetBundle>, std::string)> then;  // main thread only
  std::jthread worker;  // last: joined before the rest goes
};

namespace {

// The loads whose `then` is due once they are done, run by the dispatch phase.
std::vector<std::shared_ptr<BundleFileLoad>>& PendingLoads() {
  // Allocated once and never freed, so the list is still valid while other static objects are
  // being destroyed.
  static auto* pending = new std::vector<std::shared_ptr<BundleFileLoad>>();
  return *pending;
}

void Deliver(const std::shared_ptr<BundleFileLoad>& load) {
  // The callback is moved to a local because it may cancel this load or begin another. Were it
  // left in the load, clearing it there would destroy the captures of the function still running.
  auto then = std::move(load->then);
  // A moved-from std::function has no specified content; null makes a second delivery do nothing.
  load->then = nullptr;
  if (then) then(std::move(load->bundle), std::move(load->why));
}

void DeliverFinishedLoads() {
  std::vector<std::shared_ptr<BundleFileLoad>> due;
  // Finished loads are taken out before any callback runs, since a callback can add to or erase
  // from the pending list. A load cancelled by an earlier callback of the same round stays alive
  // in due, but has no callback left.
  std::erase_if(PendingLoads(), [&](const std::shared_ptr<BundleFileLoad>& load) {
    if (!load->done.load(std::memory_order_acquire)) return false;
    due.push_back(load);
    return true;
  });
  for (const auto& load : due) Deliver(load);
}

// In the dispatch phase, after the network's own completions, so that a download checked in a
// frame completes its load in that frame.
[[maybe_unused]] const bool fileLoadsDelivered =
    (engine::Engine::AddPhaseHook(engine::Phase::Dispatch, &DeliverFinishedLoads), true);
ENGINE_STATIC_RESET([] { PendingLoads().clear(); });

// A file of its own for each download, so that two downloads, or two programs, never write
// the same one.
std::filesystem::path DownloadFile() {
  // The process id separates programs and the counter separates downloads within one, giving names
  // such as "1234-1.part".
  static std::atomic<uint64_t> next{0};
  std::filesystem::path root = engine::Content::cacheRoot();
  if (root.empty()) root = std::filesystem::temp_directory_path();
  return root / "downloads" / (std::to_string(::getpid()) + "-" + std::to_string(++next) + ".part");
}

}  // namespace

// Builds the text for log lines from scheme, host, port and path. User name, password and fragment
// are left out, and a query is shown only as "?...".
std::string UrlForLog(std::string_view url) {
  engine::CurlUrl parsed = ParseUrl(url);
  if (!parsed) {
    // Text that does not parse is cut at the first '?' or '#'. Without either, end is npos and
    // substr keeps it whole.
    const size_t end = url.find_first_of("?#");
    std::string shown(url.substr(0, end));
    if (end != std::string_view::npos && url[end] == '?') shown += "?...";
    return shown;
  }
  std::string shown = CurlUrlPart(parsed.get(), CURLUPART_SCHEME) + "://" +
                      CurlUrlPart(parsed.get(), CURLUPART_HOST);
  if (std::string port = CurlUrlPart(parsed.get(), CURLUPART_PORT); !port.empty())
    shown += ":" + port;
  shown += CurlUrlPart(parsed.get(), CURLUPART_PATH);
  if (!CurlUrlPart(parsed.get(), CURLUPART_QUERY).empty()) shown += "?...";
  return shown;
}

// ---- S3AssetBundleResource ----

S3AssetBundleResource::~S3AssetBundleResource() {
  // The load goes first: its callback captures this, and its worker may still be reading the part
  // file that is unlinked last.
  CancelFileLoad();
  asyncOperation_.reset();
  if (!partFile_.empty()) ::unlink(partFile_.c_str());
}

// Puts the resource back to its initial state and begins the first attempt. BeginOperation has to
// stay last, because it can complete at once, for instance on an empty path, and the resource may
// then be gone.
void S3AssetBundleResource::Start(engine::ProvideHandle provideHandle,
                                  TakeOwnership takeOwnership) {
  retries_ = 0;
  assetBundle_.reset();
  downloadHandler_.reset();
  provideHandle_ = std::move(provideHandle);
  takeOwnership_ = std::move(takeOwnership);
  options_ = provideHandle_->location().options;
  asyncOperation_.reset();
  provideHandle_->SetProgressCallback([this] { return PercentComplete(); });
  BeginOperation();
}

// Runs for the first attempt and again for each retry, so a retry also looks on the disk before it
// downloads.
void S3AssetBundleResource::BeginOperation() {
  const engine::CatalogBundle& location = provideHandle_->location();
  if (location.path.empty()) {
    asyncOperation_.reset();
    Complete(false, false, "path to AssetbundleProvider is either null or empty");
    return;
  }
  if (auto file = S3BundleProvider::LocalFile(location)) {
    LoadFile(*file, [this](std::unique_ptr<AssetBundle> bundle, const std::string& why) {
      if (!bundle) Log::Warning(why);
      LocalRequestOperationCompleted(std::move(bundle));
    });
    return;
  }
  if (auto cached = S3BundleProvider::CacheFile(location)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(*cached, ec)) {
      // The path is copied into the callback, since cached no longer exists when the worker's
      // result arrives.
      LoadFile(*cached,
               [this, file = *cached](std::unique_ptr<AssetBundle> bundle, const std::string& why) {
                 CacheLoaded(file, std::move(bundle), why);
               });
      return;
    }
  }
  StartDownload();
}

void S3AssetBundleResource::CacheLoaded(const std::filesystem::path& file,
                                        std::unique_ptr<AssetBundle> bundle,
                                        const std::string& why) {
  if (!bundle) {
    std::error_code ec;
    // With the damaged file gone, the next lookup cannot find it again. This detour does not count
    // as a retry.
    std::filesystem::remove(file, ec);
    Log::Warning("The cached copy of " + Label() + " is damaged and is downloaded again: " + why);
    StartDownload();
    return;
  }
  Log::Info(Label() + " is read from the cache: nothing to download");
  downloadHandler_ = std::make_unique<BundleDownloadHandler>();
  downloadHandler_->bundle = std::move(bundle);
  Complete(true, true, std::nullopt);
}

void S3AssetBundleResource::StartDownload() {
  const engine::CatalogBundle& location = provideHandle_->location();
  std::string why;
  std::optional<WebRequest> request = CreateWebRequest(&why);
  // A URL that cannot be used ends the operation here, without going through the retries.
  if (!request) {
    Complete(false, false,
             "RemoteAssetBundleProvider unable to load from url " + UrlForLog(location.path) +
                 ", result='" + why + "'.");
    return;
  }
  partFile_ = DownloadFile();
  std::error_code ec;
  std::filesystem::create_directories(partFile_.parent_path(), ec);
  request->SetDownloadFile(partFile_, kMaxDownloadBytes);
  // The request must live in the member before it is sent, as it has to outlast this function. On
  // a retry the assignment replaces the previous request.
  asyncOperation_ = std::move(*request);
  // The request goes with this resource, and its callback with it.
  asyncOperation_->Send([this](WebRequest& done) { WebRequestOperationCompleted(done); });
}

std::optional<WebRequest> S3AssetBundleResource::CreateWebRequest(std::string* why) const {
  std::string url = provideHandle_->location().path;
  if (!ParseUrl(url, why)) return std::nullopt;
  if (!options_) return WebRequest::Get(url);
  const float retryCount = static_cast<float>(std::max(options_->retryCount, 0));
  // The first half of the attempts uses the catalog's host and the rest the backup. With 3 retries
  // the limit is 1.5, so attempts 0 and 1 use the first host and 2 and 3 the backup; with no
  // retries the backup is not used.
  if (retryCount * 0.5f < static_cast<float>(retries_)) {
    auto backup = ComputeSecondaryLocation(url);
    if (!backup) {
      *why = "no backup host can be made from the URL";
      return std::nullopt;
    }
    url = std::move(*backup);
  }
  WebRequest request = WebRequest::Get(url);
  // Zero or less leaves the request's own default in place, here and for the redirects.
  if (options_->timeout > 0) request.SetTimeout(options_->timeout);
  if (options_->redirectLimit > 0) request.SetRedirectLimit(options_->redirectLimit);
  return request;
}

// Reads a bundle file on a worker thread and calls then on the main thread. A resource has one
// load at a time, so an earlier one is cancelled first.
void S3AssetBundleResource::LoadFile(std::filesystem::path file, FileLoaded then) {
  CancelFileLoad();
  auto load = std::make_shared<BundleFileLoad>();
  load->then = std::move(then);
  // The worker reaches the load through a plain pointer: the load outlives it, since its last
  // owner joins it.
  BundleFileLoad* worked = load.get();
  // The checksum and label are worked out here on the main thread, so the worker never touches the
  // resource.
  load->worker = std::jthread([worked, file = std::move(file), crc = Crc(), label = Label()] {
    worked->bundle = AssetBundle::LoadFromFile(file, crc, label, worked->why);
    worked->done.store(true, std::memory_order_release);
  });
  fileLoad_ = load;
  PendingLoads().push_back(std::move(load));
}

void S3AssetBundleResource::CancelFileLoad() {
  if (!fileLoad_) return;
  // Clearing the callback matters even though the load leaves the list: DeliverFinishedLoads may
  // already hold it in its own round and would otherwise call into this resource.
  fileLoad_->then = nullptr;
  std::erase(PendingLoads(), fileLoad_);
  fileLoad_.reset();  // joins the worker: a file read, bounded by the file's size
}

// Blocks until the current file load ends and delivers it without waiting for the dispatch phase.
// A running download is not waited for.
void S3AssetBundleResource::WaitForFile() {
  if (!fileLoad_) return;
  // The callback may reset fileLoad_ or destroy this resource, so a copy keeps the load alive
  // through the delivery.
  const std::shared_ptr<BundleFileLoad> load = fileLoad_;
  if (load->worker.joinable()) load->worker.join();
  std::erase(PendingLoads(), load);
  Deliver(load);
}

bool S3AssetBundleResource::Serves(const engine::ProvideHandle& handle) const {
  // Compares addresses, not contents: the handle must refer to the very same catalog entry.
  return provideHandle_ && &provideHandle_->location() == &handle.location();
}

void S3AssetBundleResource::LocalRequestOperationCompleted(std::unique_ptr<AssetBundle> bundle) {
  fileLoad_.reset();
  assetBundle_ = std::move(bundle);
  const bool loaded = assetBundle_ != nullptr;
  // The resource is handed over even when the load failed; its GetAssetBundle then returns null.
  Complete(true, loaded, std::nullopt);
}

void S3AssetBundleResource::WebRequestOperationCompleted(WebRequest& request) {
  // Read from the request first: a retry replaces it.
  const std::string url = request.url();
  const std::string error = request.error();
  if (!error.empty()) {
    partFile_.clear();  // the request removed what it wrote
    AttemptFailed(url, error);
    return;
  }
  // The file is opened and checked before it gets a cache name, so a broken download counts as a
  // failed attempt and never enters the cache.
  LoadFile(partFile_, [this, url](std::unique_ptr<AssetBundle> bundle, const std::string& why) {
    DownloadChecked(url, std::move(bundle), why);
  });
}

void S3AssetBundleResource::DownloadChecked(const std::string& url,
                                            std::unique_ptr<AssetBundle> bundle,
                                            const std::string& why) {
  fileLoad_.reset();
  // Emptying the member keeps the destructor from unlinking this path and frees it for the next
  // attempt.
  const std::filesystem::path part = std::exchange(partFile_, {});
  std::error_code ec;
  if (!bundle) {
    std::filesystem::remove(part, ec);
    AttemptFailed(url, why);
    return;
  }
  // The archive is read from the open file from here on, whatever name it has.
  bool kept = false;
  if (auto file = S3BundleProvider::CacheFile(provideHandle_->location())) {
    std::filesystem::create_directories(file->parent_path(), ec);
    // Part file and cache lie under the same root, so the rename normally stays on one file
    // system, where it replaces an older file in a single step. If it fails, the bundle is still
    // delivered, only not kept.
    kept = ::rename(part.c_str(), file->c_str()) == 0;
    if (!kept)
      Log::Warning("The download of " + Label() + " could not be kept in the cache (" +
                   file->string() + ")");
  }
  if (!kept) std::filesystem::remove(part, ec);
  downloadHandler_ = std::make_unique<BundleDownloadHandler>();
  downloadHandler_->bundle = std::move(bundle);
  Complete(true, true, std::nullopt);
}

void S3AssetBundleResource::AttemptFailed(const std::string& url, const std::string& error) {
  downloadHandler_.reset();
  // retries_ goes up on every failure, while the test uses the value before it. With a retry count
  // of 2, failures 0 and 1 start again and failure 2 gives up, so there are three attempts.
  const int32_t previous = retries_++;
  const int32_t retryCount = options_ ? std::max(options_->retryCount, 0) : 0;
  if (previous < retryCount) {
    Log::Info("Web request " + UrlForLog(url) + " failed with error '" + error + "', retrying (" +
              std::to_string(retries_) + "/" + std::to_string(retryCount) + ")...");
    BeginOperation();
    return;
  }
  Complete(false, false,
           "RemoteAssetBundleProvider unable to load from url " + UrlForLog(url) + ", result='" +
               error + "'.");
}

// Every path ends here. A resource that is not handed over is destroyed when this function
// returns, so callers must not use any member after the call.
void S3AssetBundleResource::Complete(bool giveResource, bool success,
                                     std::optional<std::string> error) {
  // The handle is copied because completing it can destroy the resource that holds the member.
  const engine::ProvideHandle handle = *provideHandle_;
  std::unique_ptr<S3AssetBundleResource> self = takeOwnership_ ? takeOwnership_() : nullptr;
  handle.Complete(giveResource ? std::move(self) : nullptr, success, std::move(error));
}

// A downloaded or cached bundle waits in downloadHandler_ until the first call moves it to
// assetBundle_; later calls return the same pointer.
engine::AssetBundle* S3AssetBundleResource::GetAssetBundle() {
  if (assetBundle_) return assetBundle_.get();
  if (downloadHandler_) {
    assetBundle_ = std::move(downloadHandler_->bundle);
    downloadHandler_.reset();
  }
  return assetBundle_.get();
}

float S3AssetBundleResource::PercentComplete() const {
  // Bundles read from the disk have no request, so they report 0 until they complete.
  return asyncOperation_ ? asyncOperation_->downloadProgress() : 0.0f;
}

void S3AssetBundleResource::Unload() {
  CancelFileLoad();
  assetBundle_.reset();
  downloadHandler_.reset();
  asyncOperation_.reset();
}

// Puts "-bck" at the end of the host's first label: "files.example" becomes "files-bck.example",
// and a host without a dot gets it at its end. Port, path and query stay as they are.
std::optional<std::string> S3AssetBundleResource::ComputeSecondaryLocation(std::string_view path) {
  engine::CurlUrl url = ParseUrl(path);
  if (!url) return std::nullopt;
  std::string host = CurlUrlPart(url.get(), CURLUPART_HOST);
  if (host.empty()) return std::nullopt;
  host.insert(std::min(host.find('.'), host.size()), "-bck");
  if (engine::Curl()->url_set(url.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  return CurlUrlPart(url.get(), CURLUPART_URL);
}

std::optional<uint32_t> S3AssetBundleResource::Crc() const {
  return options_ ? options_->crc : std::nullopt;
}

std::string S3AssetBundleResource::Label() const {
  const engine::CatalogBundle& location = provideHandle_->location();
  return "bundle '" + location.name + "' (" + UrlForLog(location.path) + ")";
}

// ---- S3BundleProvider ----

void S3BundleProvider::Provide(engine::ProvideHandle handle) {
  auto resource = std::make_unique<S3AssetBundleResource>();
  S3AssetBundleResource* started = resource.get();
  // The resource must be in the list before Start, which may complete immediately and ask for it
  // through the callback below.
  pending_.push_back(std::move(resource));
  started->Start(std::move(handle), [this, started] {
    // Found by address, since positions shift as other resources finish. Once taken, a further
    // call gives null.
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [started](const auto& p) { return p.get() == started; });
    if (it == pending_.end()) return std::unique_ptr<S3AssetBundleResource>();
    std::unique_ptr<S3AssetBundleResource> taken = std::move(*it);
    pending_.erase(it);
    return taken;
  });
}

std::type_index S3BundleProvider::GetDefaultType(const engine::CatalogBundle&) const {
  return typeid(engine::IAssetBundleResource);
}

void S3BundleProvider::WaitForCompletion(const engine::ProvideHandle& handle) {
  for (const auto& resource : pending_)
    if (resource->Serves(handle)) {
      // The delivery can erase entries from pending_ and invalidate this loop, so the function has
      // to return right after it.
      resource->WaitForFile();
      return;
    }
}

// Counts 0 for a bundle already on the disk, going by the file's presence and not its contents;
// otherwise the catalog's size is given.
int64_t S3BundleProvider::GetDownloadSize(const engine::CatalogBundle& location) const {
  std::error_code ec;
  if (LocalFile(location)) return 0;
  if (auto cached = CacheFile(location); cached && std::filesystem::is_regular_file(*cached, ec))
    return 0;
  return location.size;
}

void S3BundleProvider::Release(const engine::CatalogBundle* location,
                               engine::IAssetBundleResource* asset) {
  if (!location) throw std::invalid_argument("Value cannot be null. (Parameter 'location')");
  if (!asset) {
    Log::Warning("Releasing null asset bundle from location " + UrlForLog(location->path) +
                 ".  This is an indication that the bundle failed to load.");
    return;
  }
  // Frees the bundle and cancels running work but does not delete the resource object; a resource
  // of another type is left alone.
  if (auto* resource = dynamic_cast<S3AssetBundleResource*>(asset)) resource->Unload();
}

// The name joins hash and checksum, so a bundle whose checksum changes gets another file. A
// checksum of 0x1a2b gives "-00001a2b.zip", and none gives zeros. Without options, a cache root or
// a well-formed hash there is no cache file.
std::optional<std::filesystem::path> S3BundleProvider::CacheFile(
    const engine::CatalogBundle& location) {
  if (!location.options || engine::Content::cacheRoot().empty()) return std::nullopt;
  auto key = CacheKey(location.options->hash);
  if (!key) return std::nullopt;
  // Eight digits and the terminating zero.
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", location.options->crc.value_or(0));
  return engine::ResolveUnder(engine::Content::cacheRoot(), "bundles/" + *key + "-" + crc + ".zip",
                              nullptr);
}

std::optional<std::filesystem::path> S3BundleProvider::LocalFile(
    const engine::CatalogBundle& location) {
  // A URL never names a file; any other path is a name under the content root.
  if (!engine::UrlScheme(location.path).empty() || engine::Content::contentRoot().empty())
    return std::nullopt;
  auto file = engine::ResolveUnder(engine::Content::contentRoot(), location.path, nullptr);
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link in the content folder is not taken
  // for a local bundle.
  if (!file || !std::filesystem::is_regular_file(std::filesystem::symlink_status(*file, ec)))
    return std::nullopt;
  return file;
}

// ---- AddS3BundleProvider ----

ENGINE_REGISTER_COMPONENT(AddS3BundleProvider, "Tovrin.AddS3BundleProvider");

// The log line is written on every wake, but the provider is added only if none with its id is
// registered.
void AddS3BundleProvider::Awake() {
  Component::Awake();
  Log::Info("Add S3BundleProvider");
  // A scene loaded again wakes another copy; the provider is made once.
  for (engine::ResourceProvider* provider : engine::Content::ResourceProviders())
    if (provider->ProviderId() == S3BundleProvider::kId) return;
  engine::Content::AddResourceProvider(std::make_unique<S3BundleProvider>());
}

}  // namespace Tovrin
