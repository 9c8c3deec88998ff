/*
 * Checks how links into the program are split and delivered, and how a chooser intent wraps
 * another. Parsing keeps the address and the raw query as they came and adds the decoded pairs
 * next to them. Delivery passes the parsed link to the subscribed handlers, and an engine reset
 * drops those.
 */
#include "engine/device/deep_links.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/device/intent.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
using engine::device::DeepLink;
using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(DeepLinkParse, TheQueryIsSplitIntoDecodedPairsInItsOrder) {
  struct Case {
    std::string uri, raw;
    Pairs query;
  };
  // Pairs are split before they are decoded, at the first equals sign: k=a=b keeps "a=b" as its
  // value, and an encoded %3D can be a name. A plus becomes a space and %41 becomes A, while an
  // incomplete or invalid escape such as %4 or %zz stays as written. The fragment after # is not
  // part of the query, and nothing between two ampersands gives no pair.
  const Case cases[] = {
      {"porrel://open", "", {}},
      {"porrel://open?a=1&b=2", "a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"porrel://open?b=2&a=1#top", "b=2&a=1", {{"b", "2"}, {"a", "1"}}},
      {"porrel://o?name=Chef+Pan&x=%41%zz&&flag",
       "name=Chef+Pan&x=%41%zz&&flag",
       {{"name", "Chef Pan"}, {"x", "A%zz"}, {"flag", ""}}},
      {"porrel://o?k=a=b&%3D=%26", "k=a=b&%3D=%26", {{"k", "a=b"}, {"=", "&"}}},
      {"porrel://o?", "", {}},
      {"porrel://o?x=%4", "x=%4", {{"x", "%4"}}},
  };
  for (const Case& c : cases) {
    const DeepLink link = DeepLink::Parse(c.uri);
    EXPECT_EQ(link.uri, c.uri);
    EXPECT_EQ(link.rawQuery, c.raw) << c.uri;
    EXPECT_EQ(link.query, c.query) << c.uri;
  }
}

class DeepLinkDelivery : public EngineTest {};

TEST_F(DeepLinkDelivery, ALinkReachesEveryHandlerUntilTheEngineResets) {
  std::vector<std::string> seen;
  engine::device::DeepLinks::linkActivated().Add(
      [&](const DeepLink& link) { seen.push_back(link.rawQuery); });
  engine::device::DeepLinks::Deliver("porrel://open?level=3");
  EXPECT_EQ(seen, std::vector<std::string>{"level=3"});
  engine::Engine::Reset();
  engine::device::DeepLinks::Deliver("porrel://open?level=4");
  EXPECT_EQ(seen.size(), 1u);
}

TEST(IntentChooser, AChooserCarriesItsTargetAndTitle) {
  engine::device::Intent send;
  send.SetAction(engine::device::Intent::ACTION_SEND);
  send.PutExtra(engine::device::Intent::EXTRA_TEXT, "hi");
  const auto chooser = engine::device::Intent::CreateChooser(send, "Pick");
  EXPECT_EQ(chooser.GetStringExtra(engine::device::Intent::EXTRA_TITLE), "Pick");
  ASSERT_NE(chooser.target(), nullptr);
  EXPECT_EQ(chooser.target()->GetStringExtra(engine::device::Intent::EXTRA_TEXT), "hi");
  // The wrapping is one level deep: the chooser holds the intent as its target, with its extras,
  // and that intent has no target of its own.
  EXPECT_EQ(chooser.target()->target(), nullptr);
  EXPECT_EQ(send.GetStringExtra("missing"), "");
}

}  // namespace
}  // namespace porrel::testing
