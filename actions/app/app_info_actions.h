#pragma once

// Small flow-graph actions around the online road: the application's version and the
// comparison of two versions, numbers given as text, a SHA-1 of a text, a float
// interpolation, the build kind and an analytics event for the current level.

#include <cstdint>
#include <string_view>

#include "actions/every_frame_action.h"
#include "engine/flow/action.h"
#include "engine/flow/variables.h"

class ApplicationVersion : public engine::FsmStateAction {
 public:
  engine::FsmString version;
  engine::FsmString engineVersion;

  ENGINE_FIELDS(version, engineVersion);
  void Reset() override;
  void OnEnter() override;
};

// Sends `newer` when version1 is newer than version2. A version is three "."-separated
// decimal numbers; a text that is not one fails (keeping the numbers read before the first
// piece that did not parse), and a failed text counts as older than one that reads.
class ApplicationVersionCompare : public engine::FsmStateAction {
 public:
  struct Parsed {
    int32_t major = 0, minor = 0, revision = 0;
    bool ok = false;
  };
  static Parsed ParseVersion(std::string_view text);

  engine::FsmString version1;
  engine::FsmString version2;
  engine::FsmEvent* older = nullptr;
  engine::FsmEvent* equal = nullptr;
  engine::FsmEvent* newer = nullptr;

  ENGINE_FIELDS(version1, version2, older, equal, newer);
  void Reset() override;
  void OnEnter() override;
};

// Compares two signed 64-bit decimal texts; sends nothing when either does not parse.
class StringToLongCompare : public engine::FsmStateAction {
 public:
  engine::FsmString string1;
  engine::FsmString string2;
  engine::FsmEvent* equal = nullptr;
  engine::FsmEvent* lessThan = nullptr;
  engine::FsmEvent* greaterThan = nullptr;

  ENGINE_FIELDS(string1, string2, equal, lessThan, greaterThan);
  void OnEnter() override;
};

// The SHA-1 of the text's UTF-8 bytes as 40 lower-case hexadecimal digits.
class ComputeSha1 : public EveryFrameAction {
 public:
  engine::FsmString text;
  engine::FsmString sha1;

  ENGINE_FIELDS(text, sha1, everyFrame);
  void Reset() override;

 protected:
  void Work() override;
};

// from + (to - from) * t, with t the lerp value clamped to 0..1.
class FloatLerp : public EveryFrameAction {
 public:
  engine::FsmFloat fromFloat;
  engine::FsmFloat toFloat;
  engine::FsmFloat lerpValue;
  engine::FsmFloat storeResult;

  ENGINE_FIELDS(fromFloat, toFloat, lerpValue, storeResult, everyFrame);
  void Reset() override;

 protected:
  void Work() override;
};

// Sends the event of the build kind, then stores whether it is a development build.
class ApplicationCheckIfDebugBuild : public engine::FsmStateAction {
 public:
  engine::FsmEvent* isDebugBuildEvent = nullptr;
  engine::FsmEvent* isProdBuildEvent = nullptr;
  engine::FsmBool storeResult;

  ENGINE_FIELDS(isDebugBuildEvent, isProdBuildEvent, storeResult);
  void OnEnter() override;
};

// An analytics event of the type from the current level, through the game client; nothing
// without a game client or a game controller. Its outcome is not reported.
class RequestClientAnalytic : public engine::FsmStateAction {
 public:
  engine::FsmString eventType;

  ENGINE_FIELDS(eventType);
  void OnEnter() override;
};
