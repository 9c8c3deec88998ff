/*
 * Checks that questions about installed packages are answered from a semicolon-separated setting,
 * and that each question is recorded in order until the engine resets.
 */
#include "engine/device/installed_applications.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/settings.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::InstalledApplications;
using InstalledApplicationsTest = porrel::testing::EngineTest;

TEST_F(InstalledApplicationsTest, AnswersFromTheSettingAndRecordsEachQuestion) {
  EXPECT_FALSE(InstalledApplications::IsInstalled("com.example.a")) << "nothing installed";
  engine::Settings::SetString(InstalledApplications::kSettingKey, "com.example.a;com.example.bc");
  struct Case {
    const char* package;
    bool installed;
  };
  // Whole entries must match, so neither a prefix of an entry, such as com.example.b, nor the
  // complete list counts as installed.
  for (const Case& c :
       {Case{"com.example.a", true}, Case{"com.example.bc", true}, Case{"com.example.b", false},
        Case{"com.example", false}, Case{"", false}, Case{"com.example.a;com.example.bc", false}})
    EXPECT_EQ(InstalledApplications::IsInstalled(c.package), c.installed) << c.package;
  // One question came before the setting was written and six in the loop, which makes seven. Index
  // 3 is therefore the loop's third row.
  EXPECT_EQ(InstalledApplications::queries().size(), 7u);
  EXPECT_EQ(InstalledApplications::queries()[3], "com.example.b");
  engine::Engine::Reset();
  EXPECT_TRUE(InstalledApplications::queries().empty());
}

}  // namespace
