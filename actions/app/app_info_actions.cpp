/*
 * Reports build and version facts to the flow graph and runs small comparisons and calculations on
 * graph variables. Most of these actions do their work in OnEnter and call Finish there, whichever
 * way the comparison or lookup went, so the state is not held up by unreadable input. ComputeSha1
 * and FloatLerp put theirs in Work instead and carry an everyFrame switch that Reset turns off.
 * The version comparison runs both texts through ParseVersion and then chooses one of three
 * events.
 */
#include "actions/app/app_info_actions.h"

#include <algorithm>
#include <array>

#include "engine/base/number_text.h"
#include "engine/core/application.h"
#include "foundation/codec/codec_util.h"
#include "game/controller/game_controller.h"
#include "online/client/game_client.h"

using engine::FsmString;

ENGINE_REGISTER_ACTION(ApplicationVersion, "ApplicationVersion");
ENGINE_REGISTER_ACTION(ApplicationVersionCompare, "ApplicationVersionCompare");
ENGINE_REGISTER_ACTION(StringToLongCompare, "StringToLongCompare");
ENGINE_REGISTER_ACTION(ComputeSha1, "ComputeSha1");
ENGINE_REGISTER_ACTION(FloatLerp, "FloatLerp");
ENGINE_REGISTER_ACTION(ApplicationCheckIfDebugBuild, "ApplicationCheckIfDebugBuild");
ENGINE_REGISTER_ACTION(RequestClientAnalytic, "RequestClientAnalytic");

void ApplicationVersion::Reset() {
  version = FsmString::None();
  engineVersion = FsmString::None();
}

void ApplicationVersion::OnEnter() {
  version.SetValue(engine::Application::version());
  engineVersion.SetValue(engine::Application::engineVersion());
  Finish();
}

ApplicationVersionCompare::Parsed ApplicationVersionCompare::ParseVersion(std::string_view text) {
  Parsed parsed;
  if (text.empty()) return parsed;
  std::array<std::string_view, 3> pieces;
  size_t count = 0;
  for (size_t start = 0;;) {
    const size_t dot = text.find('.', start);
    // Tested before the store below, so a fourth piece returns instead of writing past the end of
    // the array.
    if (count == pieces.size()) return parsed;  // more than three pieces
    // The last piece has no dot after it; npos as the length then takes the rest of the text.
    pieces[count++] = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count != pieces.size()) return parsed;
  int32_t* numbers[] = {&parsed.major, &parsed.minor, &parsed.revision};
  for (size_t i = 0; i < pieces.size(); ++i)
    if (!engine::TryParseInt32(pieces[i], *numbers[i])) {
      *numbers[i] = 0;
      return parsed;
    }
  parsed.ok = true;
  return parsed;
}

void ApplicationVersionCompare::Reset() {
  version1 = FsmString::None();
  version2 = FsmString::None();
  older = equal = newer = nullptr;
}

void ApplicationVersionCompare::OnEnter() {
  const Parsed a = ParseVersion(version1.Value());
  const Parsed b = ParseVersion(version2.Value());
  // When both texts fail, the numbers they kept still decide: "1.2.x" against "1.1.x" sends newer,
  // and two empty texts send equal.
  if (a.ok != b.ok) {
    SendEvent(a.ok ? newer : older);
  } else {
    // Arrays compare element by element from the front, so a later number counts only when the
    // earlier ones are equal. The comparison is numeric: 1.10.0 is newer than 1.9.9 because 10 is
    // greater than 9, which a text comparison would turn round.
    const std::array<int32_t, 3> x{a.major, a.minor, a.revision};
    const std::array<int32_t, 3> y{b.major, b.minor, b.revision};
    SendEvent(x == y ? equal : x > y ? newer : older);
  }
  Finish();
}

void StringToLongCompare::OnEnter() {
  int64_t a, b;
  // Both numbers start without a value, so they are compared only after both parses have
  // succeeded.
  if (engine::TryParseInt64(string1.Value(), a) && engine::TryParseInt64(string2.Value(), b))
    SendEvent(a == b ? equal : a < b ? lessThan : greaterThan);
  Finish();
}

void ComputeSha1::Reset() {
  text = FsmString::None();
  sha1 = FsmString::None();
  everyFrame = false;
}

void ComputeSha1::Work() { sha1.SetValue(Tovrin::CodecUtil::Sha1(text.Value())); }

void FloatLerp::Reset() {
  fromFloat = engine::FsmFloat::None();
  toFloat = engine::FsmFloat::None();
  lerpValue = engine::FsmFloat::None();
  storeResult = engine::FsmFloat::None();
  everyFrame = false;
}

void FloatLerp::Work() {
  const float from = fromFloat.Value();
  // The clamp keeps the result between the two ends. From 10 to 20, a lerp value of 0.25 gives
  // 12.5 and one of 1.5 counts as 1 and gives 20.
  const float t = std::clamp(lerpValue.Value(), 0.0f, 1.0f);
  storeResult.SetValue(from + (toFloat.Value() - from) * t);
}

void ApplicationCheckIfDebugBuild::OnEnter() {
  Finish();
  const bool debug = engine::Application::isDebugBuild();
  SendEvent(debug ? isDebugBuildEvent : isProdBuildEvent);
  storeResult.SetValue(debug);
}

void RequestClientAnalytic::OnEnter() {
  auto* client = Tovrin::Common::GameClient::Current.get();
  auto* game = Porrel::GameController::Current.get();
  if (client && game) client->DoSendAnalytic(eventType.Value(), game->GetCurrentLevelString());
  Finish();
}
