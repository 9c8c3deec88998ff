#pragma once

// Flow-graph actions that open links: an address from the graph (http, https and mailto
// only), the application's store page and a Facebook page. Store and page links are built
// from fixed forms with the id percent-escaped. The second link of the store and page actions
// (the web page) opens when the frame clock has not moved since the first, which holds within
// one step: the platform gets both and opens what it can.

#include <string>

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

class ApplicationOpenURL : public engine::FsmStateAction {
 public:
  engine::FsmString url;

  ENGINE_FIELDS(url);
  void Reset() override;
  void OnEnter() override;
};

class OpenAppStore : public engine::FsmStateAction {
 public:
  // Settings that the store links read: the product's numeric store id and the web store's host.
  static constexpr const char* kIosAppIdKey = "porrel.store.iosAppId";
  static constexpr const char* kWebStoreHostKey = "porrel.store.webHost";
  static constexpr const char* kDefaultWebStoreHost = "play.google.com";

  // Read by no step on this platform.
  engine::FsmString iosAppId;
  // The application's package name.
  engine::FsmString androidAppId;

  ENGINE_FIELDS(iosAppId, androidAppId);
  void Reset() override;
  void OnEnter() override;
};

class OpenFacebookApp : public engine::FsmStateAction {
 public:
  engine::FsmString facebookId;
  // An address from the graph, opened by the rule for outside addresses.
  engine::FsmString fallbackLink;

  ENGINE_FIELDS(facebookId, fallbackLink);
  void OnEnter() override;
};
