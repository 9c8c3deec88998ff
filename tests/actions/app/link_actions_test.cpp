/*
 * Runs the graph actions that open links and compares the addresses handed to the application with
 * the exact ones expected. Run wraps an action type and its fields in JSON and starts a graph with
 * it. Application::openedUrls collects addresses over a whole test, so later checks look at
 * positions after the earlier entries.
 */
#include "actions/app/link_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "tests/actions/action_graph.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
using engine::Application;
using Urls = std::vector<std::string>;

class LinkActionsTest : public EngineTest {
 protected:
  // The fields are pasted in as raw JSON, so the caller supplies quotes and commas.
  static RunningGraph Run(const std::string& type, const std::string& fields) {
    return StartGraph(R"({"type": ")" + type + R"(", "fields": {)" + fields + "}}");
  }
};

TEST_F(LinkActionsTest, AnAddressFromTheGraphOpensOnlyWithHttpHttpsOrMailto) {
  engine::LogCapture log;
  for (const char* url : {"https://porrel.example/help", "mailto:chef@porrel.example",
                          "javascript:alert(1)", "file:///etc/passwd", ""}) {
    RunningGraph g = Run("ApplicationOpenURL", std::string(R"("url": ")") + url + R"(")");
    // A refused address still finishes the action, so the graph is not held up by it.
    EXPECT_TRUE(g.action<engine::FsmStateAction>().Finished());
  }
  EXPECT_EQ(Application::openedUrls(),
            (Urls{"https://porrel.example/help", "mailto:chef@porrel.example"}));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 3u) << "one line per refused address";
}

TEST_F(LinkActionsTest, TheStoreOpensBothLinksWithTheEscapedIdDefaultingToTheApplications) {
  RunningGraph own = Run("OpenAppStore", "");
  EXPECT_EQ(Application::openedUrls(),
            (Urls{"market://details?id=com.tvk.porrel",
                  "https://play.google.com/store/apps/details?id=com.tvk.porrel"}));
  EXPECT_TRUE(own.action<engine::FsmStateAction>().Finished());

  engine::Settings::SetString(OpenAppStore::kWebStoreHostKey, "store.example");
  Run("OpenAppStore", R"("androidAppId": "com.x&y=1#z")");
  // The two links of the first run take positions 0 and 1. Escaping &, = and # as %26, %3D and %23
  // keeps the whole id inside one query value.
  EXPECT_EQ(Application::openedUrls().at(2), "market://details?id=com.x%26y%3D1%23z");
  EXPECT_EQ(Application::openedUrls().at(3),
            "https://store.example/store/apps/details?id=com.x%26y%3D1%23z");

  engine::LogCapture log;
  engine::Settings::SetString(OpenAppStore::kWebStoreHostKey, "evil.example/x?");
  Run("OpenAppStore", "");
  // Only the web link is withheld; the market link does not use the host and still opens, making 4
  // + 1 = 5.
  EXPECT_EQ(Application::openedUrls().size(), 5u) << "a host setting that is no host name";
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
}

TEST_F(LinkActionsTest, AFacebookPageOpensWithItsFallbackWhenOneIsSet) {
  // The slashes become %2F, so the id stays a single path segment, and an empty fallback opens
  // nothing more.
  Run("OpenFacebookApp", R"("facebookId": "1234/../x", "fallbackLink": "")");
  Run("OpenFacebookApp",
      R"("facebookId": "porrel", "fallbackLink": "https://facebook.example/porrel")");
  engine::LogCapture log;
  // The page link opens even though its fallback is refused with an error.
  Run("OpenFacebookApp", R"("facebookId": "p", "fallbackLink": "intent://evil")");
  EXPECT_EQ(Application::openedUrls(), (Urls{"fb://page/1234%2F..%2Fx", "fb://page/porrel",
                                             "https://facebook.example/porrel", "fb://page/p"}));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u) << "the fallback comes from the graph";
}

}  // namespace
}  // namespace porrel::testing
