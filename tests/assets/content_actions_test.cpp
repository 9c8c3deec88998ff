/*
 * Tests the flow-graph actions and scene components that instantiate content or download its
 * bundles, plus the download speed text and meter. The fixture writes small asset files,
 * StartContent lists them with optional remote bundles in a catalog, and RunAction or RunGraph
 * starts a state machine on it. Settle then runs frames and updates the machines until the watched
 * one leaves a state. Results are read from the active state, the graph variables, the captured
 * log, the notes of the probe assets and the requests for the bundles. Content has to be started
 * before a graph that loads from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assets/actions/content_actions.h"
#include "assets/actions/content_components.h"
#include "assets/actions/load_progress.h"
#include "assets/object_async_op_releaser.h"
#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"
#include "tests/assets/remote_content.h"

namespace {
using engine::Content;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using nlohmann::json;
using porrel::testing::RemoteProbe;

// A component whose template names a data asset, so the template's load shows in the notes.
class ProbeHolder : public engine::Component {
 public:
  engine::Ref<RemoteProbe> probe;
  template <class V>
  void VisitFields(V& v) {
    // The key has to equal the field name "probe" in the box.template.json that SetUp writes.
    v("probe", probe);
  }
};
ENGINE_REGISTER_COMPONENT(ProbeHolder, "Tests.ProbeHolder");

// Returns a copy, so clearing its result would change nothing; tests that need an empty list clear
// RemoteProbe::Notes() itself.
std::vector<std::string> Notes() { return RemoteProbe::Notes(); }
using Lines = std::vector<std::string>;

// Local content: the template "Box" (which holds the probe "Boxed"), the probes "First",
// "Second" and "Third" under the label "probes"; remote bundles are added per test.
class ContentActionsTest : public porrel::testing::RemoteContentTest {
 protected:
  // Writes files only. The catalog differs from test to test, so a test that loads something calls
  // StartContent itself.
  void SetUp() override {
    RemoteContentTest::SetUp();
    // The template refers to its probe by address, so "Boxed" also needs the catalog entry that
    // StartContent gives it.
    WriteBase("box.template.json", R"({"name": "Box", "components": [
      {"type": "Tests.ProbeHolder", "fields": {"probe": {"asset": "Boxed"}}}]})");
    for (const char* name : {"Boxed", "First", "Second", "Third"})
      WriteBase(std::string(name) + ".asset.json",
                R"({"type": "Tests.RemoteProbe", "name": ")" + std::string(name) + R"("})");
  }
  // std::ofstream creates the file but no folder, so "base" has to exist under contentRoot()
  // before the first call.
  void WriteBase(const std::string& name, const std::string& text) const {
    std::ofstream(contentRoot() / "base" / name) << text;
  }
  static json LocalAsset(const std::string& address, const std::string& type,
                         const std::string& path, json labels = json::array()) {
    return {{"address", address},
            {"type", type},
            {"bundle", "base"},
            {"path", path},
            {"labels", labels}};
  }
  // The local bundle and its assets, plus the remote bundles and assets given.
  void StartContent(json remoteBundles = json::array(), json remoteAssets = json::array()) {
    // The outer braces make an array and the inner ones its single object, so the remote bundles
    // can be appended to it below.
    json bundles = {{{"name", "base"}, {"provider", "local"}, {"path", "base"}}};
    json assets = {LocalAsset("Box", "GameObject", "box.template.json"),
                   LocalAsset("Boxed", "Tests.RemoteProbe", "Boxed.asset.json")};
    // The label test expects its notes in this same order: First, Second, Third.
    for (const char* name : {"First", "Second", "Third"})
      assets.push_back(
          LocalAsset(name, "Tests.RemoteProbe", std::string(name) + ".asset.json", {"probes"}));
    for (auto& b : remoteBundles) bundles.push_back(b);
    for (auto& a : remoteAssets) assets.push_back(a);
    Start(bundles, assets);
  }
  // A remote bundle named `name` at cdn.localhost/<name>.zip with the given entries.
  json RemoteBundle(const std::string& name, const std::vector<porrel::testing::ZipEntry>& entries,
                    int64_t size = -1) {
    const auto made = MakeBundle(name + ".zip", entries);
    // A negative size means the size MakeBundle reported. Another value is only announced in the
    // catalog, so a test can expect 2.5 megabytes from a zip of a few bytes; the crc is that of
    // the real zip in both cases.
    return {{"name", name},
            {"provider", "S3BundleProvider"},
            {"path", Url("cdn.localhost", name + ".zip")},
            {"size", size < 0 ? made.size : size},
            {"options", {{"crc", made.crc}, {"retryCount", 1}}}};
  }

  // The probe "<label> probe" of the remote bundle <label>, under the label <label>.
  static json RemoteProbeAsset(const std::string& label) {
    // The path is the same for each label, so a bundle used with this asset must hold an entry
    // "probe.asset.json".
    return {{"address", label + " probe"},
            {"type", "Tests.RemoteProbe"},
            {"bundle", label},
            {"path", "probe.asset.json"},
            {"labels", {label}}};
  }
  void StartWithRemoteLabel(const std::string& label, int64_t size = -1) {
    // The label doubles as the bundle name: "levels" gives levels.zip, holding one asset with the
    // address "levels probe".
    StartContent(
        json::array({RemoteBundle(label, {Probe("probe.asset.json", label + " probe")}, size)}),
        json::array({RemoteProbeAsset(label)}));
  }

  // Runs a graph of one state "Work" with the action; its events lead to states of the same
  // name, "FINISHED" to "Finished". Variables: err, label, percentage, size, speed, speedText.
  engine::Fsm* RunAction(const std::string& type, json fields) {
    // The state reached tells how the action ended: DONE or FAILED if it sent that event, Finished
    // if it ended without either. Fields that name an event must therefore use "DONE" and
    // "FAILED".
    json states = json::array();
    states.push_back({{"name", "Work"},
                      {"actions", {{{"type", type}, {"fields", fields}}}},
                      {"transitions",
                       {{{"event", "DONE"}, {"to", "DONE"}},
                        {{"event", "FAILED"}, {"to", "FAILED"}},
                        {{"event", "FINISHED"}, {"to", "Finished"}}}}});
    // The target states have no actions and no transitions, so the graph rests there and the
    // outcome stays readable.
    for (const char* name : {"DONE", "FAILED", "Finished"}) states.push_back({{"name", name}});
    return RunGraph({{"start", "Work"}, {"events", {"DONE", "FAILED"}}, {"states", states}});
  }
  engine::Fsm* RunGraph(json graph) {
    // Replaces the variables of the graph passed in. The values -1 and "untouched" are results no
    // test expects from a write, so finding them later proves that the action left the variable
    // alone. The labels are copied here, so labels_ must be set before the graph is started.
    graph["variables"] = {
        {{"name", "err"}, {"type", "String"}, {"value", "untouched"}},
        {{"name", "percentage"}, {"type", "Float"}, {"value", -1}},
        {{"name", "size"}, {"type", "Float"}, {"value", -1}},
        {{"name", "speed"}, {"type", "Float"}, {"value", -1}},
        {{"name", "speedText"}, {"type", "String"}},
        {{"name", "total"}, {"type", "Float"}, {"value", -1}},
        {{"name", "labels"}, {"type", "Array"}, {"elementType", "String"}, {"value", labels_}}};
    // The machine is created from a reference to the asset, so both are kept until TearDown.
    // Growing the vectors moves only the unique_ptrs, which keeps the returned pointer valid.
    graphs_.push_back(engine::FlowGraphAsset::FromText(graph.dump(), "test.graph.json"));
    fsms_.push_back(engine::Fsm::Create(*graphs_.back(), nullptr));
    // Start already runs the first state, so an action that does not wait has left "Work" before
    // this method returns.
    fsms_.back()->Start();
    return fsms_.back().get();
  }
  // Frames with the graphs' update passes, until the graph leaves "Work".
  bool Settle(engine::Fsm* fsm, const std::string& from = "Work") {
    // Updates each machine started so far, not just the one watched, so two loads begun together
    // advance together. An update comes before each check of the state.
    return RunUntil([&] {
      for (auto& f : fsms_) f->Update();
      return fsm->ActiveStateName() != from;
    });
  }
  static std::string Text(engine::Fsm* fsm, const char* name) {
    // The variable is used without a null check, so the name must be one of the String variables
    // that RunGraph defines.
    return fsm->Variables().GetFsmString(name)->Value();
  }
  static float Number(engine::Fsm* fsm, const char* name) {
    return fsm->Variables().GetFsmFloat(name)->Value();
  }
  static size_t Count(const std::string& name) {
    // Looks at root objects only. The comparison yields a bool, so each match adds 1, and an
    // object that is destroyed but still listed adds 0.
    size_t n = 0;
    for (GameObject* root : engine::SceneManager::GetActiveScene()->GetRootGameObjects())
      n += root->name() == name && !root->IsDestroyed();
    return n;
  }

  // Start value of the "labels" variable; a change affects only graphs started afterwards.
  std::vector<std::string> labels_;

  // The machines go before the graphs they were created from, and both before the base class tears
  // down. Left to the destructor, they would outlive RemoteContentTest::TearDown().
  void TearDown() override {
    fsms_.clear();
    graphs_.clear();
    RemoteContentTest::TearDown();
  }

 private:
  // Declared before fsms_, so that destruction in reverse order also drops the machines first.
  std::vector<std::unique_ptr<engine::FlowGraphAsset>> graphs_;
  std::vector<std::unique_ptr<engine::Fsm>> fsms_;
};

// Event fields of the instantiating actions, with errorCode bound to the variable "err". The
// download action calls its success field "onComplete", so its tests spell their fields out.
const json kEvents = {
    {"onCompleted", "DONE"}, {"onError", "FAILED"}, {"errorCode", {{"var", "err"}}}};

// Works on a copy, so kEvents stays as it is. Where both have a key, the value from `more` wins.
json With(json fields, const json& more) {
  fields.update(more);
  return fields;
}

TEST(DownloadSpeedText, SpeedsBelowOneMegabyteASecondAreShownInKilobytes) {
  struct Case {
    float speed;
    float rounded;
    std::string text;
  };
  // The text comes from the unrounded speed: 0.125 gives 125.00KB/s, not 120.00. Both 0.125 and
  // 0.375 are exact in binary and lie halfway between two hundredths, and the expected 0.12 and
  // 0.38 are the neighbours with an even last digit. Negative speeds are below one megabyte too,
  // so they are shown in kilobytes with their sign.
  const std::vector<Case> cases = {
      {1.0f, 1.0f, "1.00MB/s"},
      {0.125f, 0.12f, "125.00KB/s"},
      {1234.5f, 1234.5f, "1,234.50MB/s"},
      {0.375f, 0.38f, "375.00KB/s"},
      {-0.5f, -0.5f, "-500.00KB/s"},
      {0.0f, 0.0f, "0.00KB/s"},
      {2.005f, 2.01f, "2.01MB/s"},  // the float lies just above 2.005
      {1234567.0f, 1234567.0f, "1,234,567.00MB/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tovrin::FormatDownloadSpeed(c.speed), c.text) << c.speed;
    EXPECT_FLOAT_EQ(Tovrin::RoundDownloadSpeed(c.speed), c.rounded) << c.speed;
  }
}

TEST(DownloadSpeedMeter, SamplesOnlyAfterMoreThanThreeTenthsOfASecond) {
  Tovrin::DownloadSpeedMeter meter;
  EXPECT_EQ(meter.Step(0.25f, 0.3f, 4.0f), std::nullopt) << "exactly 0.3 s is no sample yet";
  // The time adds up over the calls, 0.3 + 0.2 = 0.5 s, which is over the limit.
  auto speed = meter.Step(0.5f, 0.2f, 4.0f);
  ASSERT_TRUE(speed);
  // The progress counts from 0, because the first call gave no sample and stored no percentage:
  // 0.5 of 4 megabytes in 0.5 s is 4 MB/s. Had it stored 0.25, the result would be 2.
  EXPECT_FLOAT_EQ(*speed, (1.0f / 0.5f) * (0.5f * 4.0f));
  EXPECT_EQ(meter.lastPercentage, 0.5f);
  EXPECT_EQ(meter.timeSinceLastSpeedUpdate, 0.0f);
  // The last sample set the time back to 0, so this one covers 0.5 s: (0.25 - 0.5) * 4 / 0.5 = -2
  // MB/s.
  auto backwards = meter.Step(0.25f, 0.5f, 4.0f);
  ASSERT_TRUE(backwards);
  EXPECT_LT(*backwards, 0) << "a progress that goes back gives a negative speed";
  EXPECT_EQ(Tovrin::FormatDownloadSpeed(*backwards), "-2,000.00KB/s");
}

TEST_F(ContentActionsTest, AWaitingInstantiationCopiesTheTemplateWhichGoesWithItsLastCopy) {
  StartContent();
  LogCapture log;
  engine::Fsm* first = RunAction(
      "Tovrin.InstantiateGameObject",
      With(kEvents, {{"address", "Box"}, {"waitForInstantiated", true}, {"verbose", true}}));
  // Started before a frame has run, so both actions ask for the same template while it is still
  // loading.
  engine::Fsm* second =
      RunAction("Tovrin.InstantiateGameObject",
                With(kEvents, {{"address", "Box"}, {"waitForInstantiated", true}}));
  EXPECT_EQ(first->ActiveStateName(), "Work") << "waits for the load";
  ASSERT_TRUE(Settle(first));
  ASSERT_TRUE(Settle(second));
  EXPECT_EQ(first->ActiveStateName(), "DONE");
  EXPECT_EQ(second->ActiveStateName(), "DONE");
  EXPECT_EQ(Text(first, "err"), "untouched");
  EXPECT_EQ(Count("Box"), 2u);
  EXPECT_EQ(log.Count("GameObject Box instantiated"), 1u) << "only the verbose one logs";
  // Two loads of one template enable its probe once, so the copies share the loaded asset.
  EXPECT_EQ(Notes(), Lines{"enable Boxed"});

  GameObject* copy = GameObject::Find("Box");
  // The releaser on each copy ties the template's lifetime to the copies. Find may return either
  // one, as the test treats them alike.
  ASSERT_NE(copy->GetComponent<Tovrin::ObjectAsyncOpReleaser>(), nullptr);
  engine::Destroy(copy);
  Frames(2);
  EXPECT_EQ(Notes(), Lines{"enable Boxed"}) << "the other copy still holds the template";
  engine::Destroy(GameObject::Find("Box"));
  Frames(2);
  EXPECT_EQ(Notes(), (Lines{"enable Boxed", "disable Boxed"}));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "each handle released once";
}

TEST_F(ContentActionsTest, WithoutWaitingTheActionFinishesAtOnceAndTheCopyComesLater) {
  StartContent();
  engine::Fsm* fsm = RunAction("Tovrin.InstantiateGameObject",
                               With(kEvents, {{"address", "Box"}, {"waitForInstantiated", false}}));
  // Checked without Settle: the action has to finish inside Start.
  EXPECT_EQ(fsm->ActiveStateName(), "Finished");
  EXPECT_EQ(Count("Box"), 0u);
  // Nothing updates the machine here, so the copy must arrive without further help from the
  // action.
  ASSERT_TRUE(RunUntil([] { return Count("Box") == 1; }));
  EXPECT_EQ(fsm->ActiveStateName(), "Finished") << "no event";
}

TEST_F(ContentActionsTest, AFailedLoadSetsErrorCodeAndSendsOnErrorLoggingOnlyWhenVerbose) {
  StartContent();
  struct Case {
    std::string type;
    json fields;
    std::string error, line;
  };
  const std::string noAsset = "no asset has the address 'Nope'";
  // `error` is compared as a whole, while `line` may be just the beginning of the log message, as
  // in the last two cases. "Box" exists but has the wrong type, so a failure is more than a
  // missing address.
  const std::vector<Case> cases = {
      {"Tovrin.InstantiateGameObject",
       {{"address", "Nope"}},
       noAsset,
       "Failed to instantiate GameObject Nope due to " + noAsset},
      {"Tovrin.InstantiateScriptableObject",
       {{"address", "Nope"}},
       noAsset,
       "Failed to instantiate Scriptable Object Nope due to " + noAsset},
      {"Tovrin.InstantiateScriptableObject",
       {{"address", "Box"}},
       "asset 'Box' is of type GameObject, not engine::ScriptableObject",
       "Failed to instantiate Scriptable Object Box due to "},
      {"Tovrin.InstantiateAllScriptableObjects",
       {{"label", "nothing"}},
       "invalid key 'nothing': no engine::ScriptableObject carries this label",
       "Failed to instantiate all Scriptable Objects with label nothing due to invalid key"},
  };
  for (const auto& c : cases) {
    for (bool verbose : {false, true}) {
      // A new capture for each run, so the counts do not carry over from the previous case.
      LogCapture log;
      engine::Fsm* fsm = RunAction(
          c.type,
          With(With(kEvents, c.fields), {{"waitForInstantiated", true}, {"verbose", verbose}}));
      ASSERT_TRUE(Settle(fsm)) << c.type;
      EXPECT_EQ(fsm->ActiveStateName(), "FAILED") << c.type;
      EXPECT_EQ(Text(fsm, "err"), c.error) << c.type;
      // A quiet failure must leave the log completely empty, messages of the content system
      // included. The entries()[0] in the failure text is evaluated only if the expectation fails,
      // and then there is an entry to show.
      if (verbose)
        EXPECT_EQ(log.Count(c.line), 1u) << c.type << ": " << c.line;
      else
        EXPECT_TRUE(log.entries().empty()) << c.type << ": " << log.entries()[0].message;
    }
  }
}

TEST_F(ContentActionsTest, ADataAssetIsClonedAndGivenBackOrKeptAsLoaded) {
  StartContent();
  LogCapture log;
  // cloneAfterInstantiate is left out, so this run also checks that cloning is the default.
  engine::Fsm* cloned = RunAction(
      "Tovrin.InstantiateScriptableObject",
      With(kEvents, {{"address", "First"}, {"waitForInstantiated", true}, {"verbose", true}}));
  ASSERT_TRUE(Settle(cloned));
  EXPECT_EQ(cloned->ActiveStateName(), "DONE");
  EXPECT_EQ(log.Count("ScriptableObject First instantiated and cloned"), 1u);
  Frames(2);
  // The loaded asset and its copy have the same name, so only the order tells them apart: load,
  // copy, then release of the loaded one.
  EXPECT_EQ(Notes(), (Lines{"enable First", "enable First", "disable First"}))
      << "the copy is enabled, the loaded one given back";

  // "Second" has not been loaded yet, so the one note expected below must come from this load.
  RemoteProbe::Notes().clear();
  engine::Fsm* kept = RunAction("Tovrin.InstantiateScriptableObject",
                                With(kEvents, {{"address", "Second"},
                                               {"waitForInstantiated", true},
                                               {"cloneAfterInstantiate", false},
                                               {"verbose", true}}));
  ASSERT_TRUE(Settle(kept));
  Frames(2);
  EXPECT_EQ(log.Count("ScriptableObject Second instantiated"), 1u);
  EXPECT_EQ(Notes(), Lines{"enable Second"}) << "held for the process";
}

TEST_F(ContentActionsTest, AllDataAssetsOfALabelAreClonedInOrder) {
  StartContent();
  LogCapture log;
  engine::Fsm* fsm = RunAction("Tovrin.InstantiateAllScriptableObjects",
                               With(kEvents, {{"label", "probes"},
                                              {"waitForInstantiated", true},
                                              {"verbose", true},
                                              {"downloadSize", {{"var", "size"}}},
                                              {"percentage", {{"var", "percentage"}}}}));
  ASSERT_TRUE(Settle(fsm));
  EXPECT_EQ(fsm->ActiveStateName(), "DONE");
  // The variable began at -1, so 0 shows that the size was written even though there was nothing
  // to download.
  EXPECT_EQ(Number(fsm, "size"), 0.0f) << "local bundles need no download";
  EXPECT_EQ(
      log.Count("ScriptableObjects with label probes instantiated and cloned. Total 3 objects"),
      1u);
  Frames(2);
  // All three assets are loaded before the first is cloned, and the loaded ones are given back
  // only after the last clone, each group in label order.
  EXPECT_EQ(Notes(),
            (Lines{"enable First", "enable Second", "enable Third", "enable First", "enable Second",
                   "enable Third", "disable First", "disable Second", "disable Third"}));

  RemoteProbe::Notes().clear();
  engine::Fsm* kept = RunAction("Tovrin.InstantiateAllScriptableObjects",
                                With(kEvents, {{"label", "probes"},
                                               {"waitForInstantiated", true},
                                               {"cloneAfterInstantiate", false},
                                               {"verbose", true}}));
  ASSERT_TRUE(Settle(kept));
  EXPECT_EQ(log.Count("ScriptableObjects with label probes instantiated. Total 3 objects"), 1u);
  // The first run gave its loaded assets back, so they are loaded and enabled anew; without clones
  // each name appears once.
  EXPECT_EQ(Notes(), (Lines{"enable First", "enable Second", "enable Third"}));
}

TEST_F(ContentActionsTest, DownloadDependenciesReportsItsSizeAndEndsOnceTheBundlesAreHeld) {
  // The size is announced in the catalog, not that of the real zip: 2500000 bytes are reported as
  // 2.5 megabytes.
  StartWithRemoteLabel("levels", 2500000);
  LogCapture log;
  engine::Fsm* fsm =
      RunAction("Tovrin.DownloadDependencies", {{"labelName", "levels"},
                                                {"waitUntilLoaded", true},
                                                {"verbose", true},
                                                {"onComplete", "DONE"},
                                                {"onError", "FAILED"},
                                                {"errorCode", {{"var", "err"}}},
                                                {"downloadSize", {{"var", "size"}}},
                                                {"percentage", {{"var", "percentage"}}}});
  ASSERT_TRUE(Settle(fsm));
  EXPECT_EQ(fsm->ActiveStateName(), "DONE") << Text(fsm, "err");
  EXPECT_FLOAT_EQ(Number(fsm, "size"), 2.5f);
  EXPECT_EQ(log.Count("Attempt to load dependencies for for levels. Total downloading size 2.5Mb."),
            1u);
  EXPECT_EQ(log.Count("All dependencies for levels loaded. Total downloadable size 2.5Mb."), 1u);
  // The number of progress lines depends on how many updates the download takes, so only a minimum
  // is checked.
  EXPECT_GE(log.Count("Loading dependencies for levels. Total downloadable size 2.5Mb. Progress: "),
            1u);
  EXPECT_GE(Number(fsm, "percentage"), 0.0f);
  EXPECT_EQ(HitHosts("levels.zip").size(), 1u);

  // The size query of an unknown label fails: no download is started.
  engine::Fsm* unknown =
      RunAction("Tovrin.DownloadDependencies", {{"labelName", "nothing"},
                                                {"waitUntilLoaded", true},
                                                {"onError", "FAILED"},
                                                {"errorCode", {{"var", "err"}}}});
  ASSERT_TRUE(Settle(unknown));
  EXPECT_EQ(unknown->ActiveStateName(), "FAILED");
  EXPECT_EQ(Text(unknown, "err"), "invalid key 'nothing': no asset has this address or label");
}

TEST_F(ContentActionsTest, DownloadDependenciesWithoutWaitingFinishesAtOnceAndWritesNothing) {
  StartWithRemoteLabel("levels");
  // waitUntilLoaded is left out, so its default must be not to wait.
  engine::Fsm* fsm =
      RunAction("Tovrin.DownloadDependencies", {{"labelName", "levels"},
                                                {"onComplete", "DONE"},
                                                {"downloadSize", {{"var", "size"}}},
                                                {"percentage", {{"var", "percentage"}}}});
  EXPECT_EQ(fsm->ActiveStateName(), "Finished");
  // The request shows that the download goes on after the action has finished. The extra frames
  // give a late write or event the chance to show up.
  ASSERT_TRUE(RunUntil([&] { return !HitHosts("levels.zip").empty(); }));
  Frames(3);
  EXPECT_EQ(Number(fsm, "size"), -1.0f);
  EXPECT_EQ(Number(fsm, "percentage"), -1.0f);
  EXPECT_EQ(fsm->ActiveStateName(), "Finished");
}

TEST_F(ContentActionsTest, TheDownloadableSizeIsTheSumOfTheQueriesThatSucceeded) {
  json bundles = json::array(), assets = json::array();
  const std::vector<std::pair<std::string, int64_t>> sizes = {
      {"a", 1000000}, {"b", 2500000}, {"c", 500000}};
  // Each label has a bundle of its own, so the total for several labels is the plain sum of their
  // announced sizes.
  for (const auto& [name, size] : sizes) {
    bundles.push_back(RemoteBundle(name, {Probe("probe.asset.json", name + " probe")}, size));
    assets.push_back(RemoteProbeAsset(name));
  }
  StartContent(bundles, assets);
  struct Case {
    std::vector<std::string> labels;
    float total;
    size_t warnings;
  };
  // A failed query adds 0 to the total and one warning to the log, and the action still finishes.
  // With "missing", "b" and "c" that is 0 + 2.5 + 0.5 = 3 and one warning.
  const std::vector<Case> cases = {
      {{"a", "b", "c"}, 4.0f, 0},
      {{"missing", "b", "c"}, 3.0f, 1},
      {{"a", "missing", "nothing"}, 1.0f, 2},
      {{"missing"}, 0.0f, 1},
  };
  for (const auto& c : cases) {
    // Has to come before RunAction, since RunGraph copies the labels into the graph's variable.
    labels_ = c.labels;
    LogCapture log;
    engine::Fsm* fsm =
        RunAction("Tovrin.GetDownloadableSize",
                  {{"labels", {{"var", "labels"}}}, {"bundleSize", {{"var", "total"}}}});
    EXPECT_EQ(fsm->ActiveStateName(), "Work") << "the queries answer in a later frame";
    ASSERT_TRUE(Settle(fsm));
    EXPECT_EQ(fsm->ActiveStateName(), "Finished");
    EXPECT_FLOAT_EQ(Number(fsm, "total"), c.total) << c.labels[0];
    EXPECT_EQ(log.Count("ERROR!!!"), c.warnings);
    // The same number as the line above, so the failed queries cause the only warnings.
    EXPECT_EQ(log.Count(LogLevel::Warning), c.warnings);
  }
  labels_.clear();
  engine::Fsm* empty =
      RunAction("Tovrin.GetDownloadableSize",
                {{"labels", {{"var", "labels"}}}, {"bundleSize", {{"var", "total"}}}});
  EXPECT_EQ(empty->ActiveStateName(), "Finished") << "no labels: 0 at once";
  // The variable began at -1, so an empty list still writes its total.
  EXPECT_EQ(Number(empty, "total"), 0.0f);
  EXPECT_TRUE(Hits().empty()) << "measuring downloads nothing";
}

TEST_F(ContentActionsTest, TheEditorHidesTheSettingsAndEventsOfAnActionThatDoesNotWait) {
  Tovrin::InstantiateGameObject action;
  action.Reset();
  action.onCompleted = engine::FsmEvent::GetFsmEvent("DONE");
  action.onError = engine::FsmEvent::GetFsmEvent("FAILED");
  action.waitForInstantiated = true;
  // While the action waits, neither of the two calls may drop the completion event.
  EXPECT_FALSE(action.HideExtraSettings());
  EXPECT_EQ(action.ErrorCheck(), "");
  EXPECT_NE(action.onCompleted, nullptr);
  // Once waiting is off, the same two calls must leave both events null, so no event stays set
  // that the editor no longer shows.
  action.waitForInstantiated = false;
  EXPECT_TRUE(action.HideExtraSettings());
  EXPECT_EQ(action.ErrorCheck(), "");
  EXPECT_EQ(action.onCompleted, nullptr);
  EXPECT_EQ(action.onError, nullptr);
}

TEST_F(ContentActionsTest, TheComponentsInstantiateAndDownloadBeforeTheirFirstFrame) {
  StartWithRemoteLabel("levels");
  LogCapture log;
  GameObject* holder = GameObject::Create("Holder");
  auto* box = holder->AddComponent<Tovrin::InstantiateGameObjectComponent>();
  // The address is set after AddComponent, so the component must not read it during that call.
  box->address = engine::AssetReference("Box");
  box->verbose = true;
  auto* missing = holder->AddComponent<Tovrin::InstantiateGameObjectComponent>();
  missing->address = engine::AssetReference("Nope");
  missing->verbose = true;
  holder->AddComponent<Tovrin::InstantiateGameObjectComponent>();  // no address: nothing
  holder->AddComponent<Tovrin::DownloadDependenciesComponent>()->labelName = "levels";
  ASSERT_TRUE(RunUntil([] { return Count("Box") == 1; }));
  ASSERT_TRUE(RunUntil([&] { return !HitHosts("levels.zip").empty(); }));
  EXPECT_EQ(log.Count("GameObject Box instantiated"), 1u);
  // A copy of the entries, so that begin and end belong to one container and the iterator found
  // stays valid.
  const auto entries = log.entries();
  const auto failed = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
    return e.message ==
           "Failed to instantiate GameObject Nope due to no asset has the address 'Nope'";
  });
  ASSERT_NE(failed, entries.end());
  // The error names the object that holds the component, so it can be traced back to the scene.
  EXPECT_EQ(failed->contextId, holder->GetInstanceID());

  // Setting an address later instantiates again. The first copy stays, hence the count of 2.
  box->SetPrefabAddress(engine::AssetReference("Box"), false);
  ASSERT_TRUE(RunUntil([] { return Count("Box") == 2; }));
}

// What a start-up graph does: measure a remote label, download it with progress, then
// instantiate a template out of it.
TEST_F(ContentActionsTest, AGraphMeasuresDownloadsAndInstantiatesARemoteLabel) {
  // Kept in a variable because its announced size is compared with the measured values at the end.
  const json bundle =
      RemoteBundle("screens", {{"screen.template.json", R"({"name": "Remote Screen"})"}});
  StartContent({bundle}, {{{"address", "Remote Screen"},
                           {"type", "GameObject"},
                           {"bundle", "screens"},
                           {"path", "screen.template.json"},
                           {"labels", {"screens"}}}});
  labels_ = {"screens"};
  auto state = [](const std::string& name, json action, json transitions) {
    return json{{"name", name}, {"actions", {action}}, {"transitions", transitions}};
  };
  // The path is Measure, Download, Show, Done. DONE leads to a different state from Download than
  // from Show, as transitions belong to their state. Measure needs no failure path, because its
  // action finishes even if a query fails.
  engine::Fsm* fsm = RunGraph(
      {{"start", "Measure"},
       {"events", {"DONE", "FAILED"}},
       {"states",
        {state("Measure",
               {{"type", "Tovrin.GetDownloadableSize"},
                {"fields", {{"labels", {{"var", "labels"}}}, {"bundleSize", {{"var", "total"}}}}}},
               {{{"event", "FINISHED"}, {"to", "Download"}}}),
         state("Download",
               {{"type", "Tovrin.DownloadDependencies"},
                {"fields",
                 {{"labelName", "screens"},
                  {"waitUntilLoaded", true},
                  {"onComplete", "DONE"},
                  {"onError", "FAILED"},
                  {"errorCode", {{"var", "err"}}},
                  {"percentage", {{"var", "percentage"}}},
                  {"downloadSize", {{"var", "size"}}},
                  {"downloadSpeed", {{"var", "speed"}}},
                  {"downloadSpeedFormatted", {{"var", "speedText"}}}}}},
               {{{"event", "DONE"}, {"to", "Show"}}, {{"event", "FAILED"}, {"to", "Failed"}}}),
         state("Show",
               {{"type", "Tovrin.InstantiateGameObject"},
                {"fields",
                 {{"address", "Remote Screen"},
                  {"waitForInstantiated", true},
                  {"onCompleted", "DONE"},
                  {"onError", "FAILED"},
                  {"errorCode", {{"var", "err"}}}}}},
               {{{"event", "DONE"}, {"to", "Done"}}, {{"event", "FAILED"}, {"to", "Failed"}}}),
         {{"name", "Done"}},
         {{"name", "Failed"}}}}});
  // Settle would stop at the first change of state, so this loop waits for one of the two end
  // states instead.
  ASSERT_TRUE(RunUntil([&] {
    fsm->Update();
    return fsm->ActiveStateName() == "Done" || fsm->ActiveStateName() == "Failed";
  }));
  ASSERT_EQ(fsm->ActiveStateName(), "Done") << Text(fsm, "err");
  const float megabytes = Tovrin::ToMegabytes(bundle["size"].get<int64_t>());
  // "total" was written by Measure and "size" by Download, so both actions must agree on the same
  // bundle.
  EXPECT_FLOAT_EQ(Number(fsm, "total"), megabytes);
  EXPECT_FLOAT_EQ(Number(fsm, "size"), megabytes);
  EXPECT_GE(Number(fsm, "percentage"), 0.0f) << "written while the download ran";
  EXPECT_LE(Number(fsm, "percentage"), 1.0f);
  EXPECT_EQ(Count("Remote Screen"), 1u);
  // A single request for the whole run: measuring sends none, and instantiating uses the bundle
  // already downloaded.
  EXPECT_EQ(HitHosts("screens.zip"), (std::vector<std::string>{"cdn.localhost"}));
}

}  // namespace
