// The program as it ships, headless, as its own process, with its local peers: the game server,
// the bundle server that serves the sprites' bundle of the built catalog, and the cloud log
// service to which the session's log lines go.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/url.h"
#include "engine/core/file_io.h"
#include "tests/app/player.h"
#include "tests/app/porrel_process.h"
#include "tests/support/game_server.h"

namespace {
namespace fs = std::filesystem;
using porrel::testing::Controlled;
using porrel::testing::ExchangeJson;
using porrel::testing::Player;
using porrel::testing::ScriptServer;
using porrel::testing::ServerScript;
using Json = Controlled::Json;

// Throwaway credentials that the test gives the log service and the program.
const char kAccessKeyId[] = "AKIAPORRELTESTKEY001";
const char kSecretKey[] = "pOpFqN/nUuK+FjGaWf6639081374trwfncdjhrTA";
const char kLogGroup[] = "porrel-sessions";
// Names under localhost mean the local machine, so both hosts lead to the one bundle server, and a
// fault or a recorded hit is told apart by host name alone. SetUp passes the program only the
// port, not these names.
const char kPrimary[] = "bundles.localhost";
const char kBackup[] = "bundles-bck.localhost";

// Each test gets its own servers, and the program learns their addresses from the settings file
// and its command line. As it runs in another process, the tests judge it from outside: by the
// servers' records, its log and the files in its data directory.
class ShippedGameTest : public porrel::testing::PorrelTest {
 protected:
  void SetUp() override {
    PorrelTest::SetUp();
    const fs::path built = PORREL_BUILT_CONTENT;
    bundles_ = std::make_unique<ScriptServer>(
        ServerScript("bundle_server.py").string(),
        std::vector<std::string>{"--root", (built / "remote").string()});
    logs_ = std::make_unique<ScriptServer>(ServerScript("log_service.py").string(),
                                           std::vector<std::string>{"--group", kLogGroup});
    // The service must hold the same pair that the settings file below gives the program.
    Post(*logs_, "/_control",
         {{"credentials",
           {{"accessKeyId", kAccessKeyId},
            {"secretAccessKey", kSecretKey},
            {"region", "ap-southeast-1"}}}});
    // Written last, because the ports are known only once the servers exist. The temporary stream
    // closes at the end of this statement, so the file is complete before a test starts the
    // program.
    std::ofstream(settings()) << Json{
        {"porrel.bundles.port", bundles_->port()},
        {"porrel.cloudlog.endpoint", logs_->baseUrl() + "/"},
        {"porrel.cloudlog.accessKeyId", kAccessKeyId},
        {"porrel.cloudlog.secretAccessKey",
         kSecretKey}}.dump();
  }
  void TearDown() override {
    // Resetting here ends both servers before the base class's TearDown; left to the destructor
    // they would outlive it.
    logs_.reset();
    bundles_.reset();
    PorrelTest::TearDown();
  }

  static Json Post(const ScriptServer& server, const std::string& path, const Json& body) {
    return ExchangeJson(
        engine::WebRequest::Post(server.baseUrl() + path, body.dump(), "application/json"));
  }
  void Faults(const Json& faults) const { Post(*bundles_, "/_faults", faults); }
  // The hosts of the sprites' bundle requests so far, in order.
  std::vector<std::string> BundleHosts() const {
    // Each attempt counts, even one that the server dropped, so retries appear as repeated hosts.
    // The list covers the whole test, not just the latest start.
    std::vector<std::string> hosts;
    for (const Json& hit : ExchangeJson(engine::WebRequest::Get(bundles_->baseUrl() + "/_hits")))
      if (hit["path"] == "/sprites.zip") hosts.push_back(hit["host"]);
    return hosts;
  }
  // The log lines the service holds, stream by stream.
  std::vector<std::vector<std::string>> Shipped() const {
    std::vector<std::vector<std::string>> streams;
    // Group and stream names go into a query string, so both are escaped.
    const std::string group = engine::EscapeUrlComponent(kLogGroup);
    for (const Json& stream :
         ExchangeJson(engine::WebRequest::Get(logs_->baseUrl() + "/_streams?group=" + group)))
      streams.push_back(ExchangeJson(engine::WebRequest::Get(
                                         logs_->baseUrl() + "/_events?group=" + group + "&stream=" +
                                         engine::EscapeUrlComponent(stream.get<std::string>())))
                            .get<std::vector<std::string>>());
    return streams;
  }
  fs::path CachedBundle() const {
    // With the error code, a data directory that does not exist gives an empty range instead of an
    // exception, and the caller gets an empty path.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dataDir() / "data", ec))
      if (entry.path().parent_path().filename() == "bundles" && entry.path().extension() == ".zip")
        return entry.path();
    return {};
  }

  // One start to the home screen through a guest login, and its end; the lines of its log.
  std::vector<std::string> PlayToHome(const std::function<void(Player&)>& meanwhile = {}) {
    // Settings and data directory stay the same between calls in one test, which is how a second
    // start finds what the first one cached.
    Controlled program =
        StartControlled({"--headless", "--verbose", "--frames", "7200", "--catalog",
                         fs::path(PORREL_BUILT_CONTENT) / "catalog.json", "--server",
                         server_.baseUrl(), "--settings", settings()});
    Player player(program);
    // Runs before the login, while the splash screen can still be watched.
    if (meanwhile) meanwhile(player);
    EXPECT_TRUE(player.LogInAsGuest()) << engine::ReadFileBytes(err()).value_or("");
    Quit(program);
    std::vector<std::string> lines;
    // Read after Quit, so that the closing lines are included. An unreadable log gives an empty
    // list, and lines that do not begin with a bracket are left out.
    std::istringstream in(engine::ReadFileBytes(err()).value_or(""));
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("[")) lines.push_back(line);
    return lines;
  }

  static size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(part) != line.npos; });
  }

  porrel::testing::FakeGameServer server_;
  std::unique_ptr<ScriptServer> bundles_, logs_;
};

TEST_F(ShippedGameTest, TheFirstStartDownloadsTheSpritesAndTheSecondReadsThemFromTheCache) {
  // Slow enough that the splash screen's slider shows the download on its way, and quick
  // enough that the sample's pictures (some 300 KB) come well within a request's 30 s.
  Faults({{kPrimary, {{"mode", "slow"}, {"bytesPerSecond", 32768}}}});
  // At 32768 bytes a second, 300 KB take a little over nine seconds.
  const std::vector<std::string> first = PlayToHome([](Player& player) {
    // The name check picks the slider itself from among the objects under its path. Both bounds
    // are strict, so an empty or a full bar does not count; with a slider 400 wide, a fill of 100
    // does. A missing width reads as 0 and cannot match.
    const auto partly = player.WaitFor([](const Json& objects) {
      for (const Json& fill : Player::Under(objects, "Splash Screen/[Slider]/Fill"))
        for (const Json& slider : Player::Under(objects, "Splash Screen/[Slider]"))
          if (slider.value("name", "") == "[Slider]" && fill.value("width", 0.0) > 0 &&
              fill.value("width", 0.0) < slider.value("width", 0.0))
            return true;
      return false;
    });
    EXPECT_TRUE(partly) << "the slider's fill stood between empty and full";
  });
  EXPECT_EQ(BundleHosts(), std::vector<std::string>{kPrimary});
  const fs::path cached = CachedBundle();
  ASSERT_FALSE(cached.empty()) << "the bundle is kept in the cache";
  EXPECT_EQ(engine::ReadFileBytes(cached),
            engine::ReadFileBytes(fs::path(PORREL_BUILT_CONTENT) / "remote/sprites.zip"));
  EXPECT_EQ(Count(first, "nothing to download"), 0u);

  const std::vector<std::string> second = PlayToHome();
  // The hits still include the first start's request, so a size of one means that the second added
  // none.
  EXPECT_EQ(BundleHosts().size(), 1u) << "the second start made no request";
  EXPECT_EQ(Count(second,
                  "bundle 'sprites' (http://bundles.localhost:" + std::to_string(bundles_->port()) +
                      "/sprites.zip) is read from the cache: nothing to download"),
            1u);

  // Each start shipped its lines up to the shipment, in order and whole, into the player's
  // stream: the first start's lines, then the second's. The lines the shipment itself logs
  // wait for the next one.
  const auto streams = Shipped();
  ASSERT_EQ(streams.size(), 1u);
  const std::vector<std::string>& shipped = streams[0];
  size_t firstShipped = 0;
  while (firstShipped < first.size() &&
         first[firstShipped].find("Log Stream for user has been created") == std::string::npos)
    ++firstShipped;
  ASSERT_LT(firstShipped, first.size()) << "the first shipment made the player's stream";
  ASSERT_GT(firstShipped, 5u);
  // Keeps the iterator ranges below valid and leaves at least one line for the second start.
  ASSERT_GT(shipped.size(), firstShipped);
  EXPECT_EQ(std::vector<std::string>(shipped.begin(), shipped.begin() + firstShipped),
            std::vector<std::string>(first.begin(), first.begin() + firstShipped));
  const std::vector<std::string> rest(shipped.begin() + firstShipped, shipped.end());
  // The second log may be longer, since it goes on after its shipment, but a longer rest would
  // take the range below past its end.
  ASSERT_LE(rest.size(), second.size());
  EXPECT_EQ(rest, std::vector<std::string>(second.begin(), second.begin() + rest.size()))
      << "the second start's lines follow";
  // The comparison above would also pass for a very short rest; this line proves that the shipment
  // reached at least this far.
  EXPECT_EQ(Count(rest, "Successfully loaded localizables"), 1u) << "up to its login";

  for (const auto* lines : {&first, &second, &shipped})
    for (const char* secret : {kAccessKeyId, kSecretKey})
      EXPECT_EQ(Count(*lines, secret), 0u) << "a credential in a log line";
}

TEST_F(ShippedGameTest, APrimaryHostThatIsDownLeavesTheSpritesToTheBackup) {
  Faults({{kPrimary, {{"mode", "drop"}}}});
  const std::vector<std::string> lines = PlayToHome();
  // The first request fails and logs 1/3, the second fails on the same host and logs 2/3, and the
  // third goes to the backup and succeeds.
  EXPECT_EQ(BundleHosts(), (std::vector<std::string>{kPrimary, kPrimary, kBackup}));
  EXPECT_EQ(Count(lines, "retrying (1/3)"), 1u);
  EXPECT_EQ(Count(lines, "retrying (2/3)"), 1u);
  EXPECT_FALSE(CachedBundle().empty());
}

TEST_F(ShippedGameTest, ADamagedCachedBundleIsDownloadedAgain) {
  PlayToHome();
  const fs::path cached = CachedBundle();
  ASSERT_FALSE(cached.empty());
  std::string bytes = engine::ReadFileBytes(cached).value();
  // Flipping bits in one middle byte leaves the size unchanged, so the damage shows only in the
  // content.
  bytes[bytes.size() / 2] ^= 0x5A;
  ASSERT_TRUE(engine::WriteFileAtomically(cached, bytes));

  const std::vector<std::string> lines = PlayToHome();
  // One request from each start: the damaged copy causes a new download from the primary host,
  // with no turn to the backup.
  EXPECT_EQ(BundleHosts(), (std::vector<std::string>{kPrimary, kPrimary}));
  EXPECT_EQ(Count(lines, "The cached copy of bundle 'sprites'"), 1u);
  EXPECT_EQ(engine::ReadFileBytes(CachedBundle()),
            engine::ReadFileBytes(fs::path(PORREL_BUILT_CONTENT) / "remote/sprites.zip"))
      << "the cache holds the whole bundle again";
}

}  // namespace
