/*
 * Keeps a player controller in step with its model. Creation takes a controller from the pool or
 * makes one, and initialization leads into the same update that later models go through, which
 * copies a few values out and raises the update event. The token request goes out through the game
 * client, and a successful reply feeds its player back into that update. After Dispose, a
 * controller must be initialized again before it accepts an update. Name validation stands apart
 * and uses no controller state.
 */
#include "online/player/player_controller.h"

#include <stdexcept>

#include "engine/base/unicode.h"
#include "engine/base/utf.h"
#include "engine/core/log.h"
#include "foundation/pools/simple_object_pool.h"
#include "localization/localizable.h"
#include "online/model/game_messages.h"

namespace Tovrin::Vesko::Logic {

using Pool = ObjectPools::SimpleObjectPool<std::shared_ptr<PlayerController>>;

std::shared_ptr<PlayerController> PlayerController::Create(std::shared_ptr<Player> model,
                                                           engine::Component* gameClient) {
  std::shared_ptr<PlayerController> controller = Pool::Spawn();
  // The pool may hand back nothing, in which case a new controller takes its place.
  if (!controller) controller = std::make_shared<PlayerController>();
  controller->Initialize(std::move(model), gameClient);
  return controller;
}

std::shared_ptr<PlayerController> PlayerController::CreateMock(engine::Component* gameClient) {
  std::shared_ptr<PlayerController> controller = Pool::Spawn();
  if (!controller) controller = std::make_shared<PlayerController>();
  // This path skips Validate, so a mock can exist without a player.
  controller->InitializeMock(nullptr, gameClient);
  return controller;
}

void PlayerController::InitializeMock(std::shared_ptr<Player>, engine::Component* gameClient) {
  GameClient = gameClient;
  Initialized = true;
}

void PlayerController::Validate(const std::shared_ptr<Player>& model) {
  if (!model) throw std::invalid_argument("Player model is null");
  if (!model->playerLastLoginDate)
    throw std::invalid_argument("Player model has no playerLastLoginDate");
}

void PlayerController::Initialize(std::shared_ptr<Player> model, engine::Component* gameClient) {
  Validate(model);
  GameClient = gameClient;
  // Set before the update, because UpdateController throws std::logic_error on an uninitialized
  // controller.
  Initialized = true;
  UpdateController(std::move(model));
}

void PlayerController::UpdateController(std::shared_ptr<Player> model) {
  // Checked first, so that a bad model leaves the controller as it was.
  Validate(model);
  if (!Initialized) throw std::logic_error("PlayerController is not yet initialized");
  Id = model->_id.value_or("");
  // Validate has already ruled out an absent date, so the dereference is valid.
  PlayerLastLoginDate = *model->playerLastLoginDate;
  PlayerLocalTimeOffset = model->playerLocalTimeOffset;
  // The move follows the reads above, since it leaves the parameter null.
  Model = std::move(model);
  // Each update drops the cached model, whatever its source, so UpdateCachedController does
  // nothing until another is set.
  cachedPlayerModel.reset();
  // Raised last, so that subscribers find the new model and the values copied from it.
  onPlayerUpdate_.Raise();
}

void PlayerController::UpdateCachedController() {
  if (cachedPlayerModel) UpdateController(cachedPlayerModel);
}

void PlayerController::Dispose() {
  // A repeated call, or one on a controller never initialized, changes nothing.
  if (!Initialized) return;
  Model.reset();
  Initialized = false;
  GameClient = nullptr;
  Id.clear();
  Name.clear();
  FbProfile.clear();
  Avatar.clear();
  UnlockedAvatars.clear();
  PlayerAvatars.clear();
  EquippedBorder.clear();
  for (int64_t* counter :
       {&Level, &Rating, &RatingToRankUp, &MajorRank, &MinorRank, &HighestRank, &Exp, &ExpToLevel,
        &Chips, &ChipsToRankUp, &Gems, &Stamina, &MaxStamina, &StaminaCap})
    *counter = 0;
  PlayerLastLoginDate = engine::DateTime();
  LastStaminaUpdated = engine::DateTime();
  Borders.clear();
  PlayerFreeRename = ShowBannerAds = ShowInterstitialAds = PlayerIsTiles = false;
  PlayerLocalTimeOffset = 0;
}

void PlayerController::RequestSetFCMToken(const std::string& token,
                                          PlayerHost::SuccessCallback onSuccess,
                                          PlayerHost::ErrorCallback onError) {
  // Holds its own copy of onError, because the reply may arrive after this method has returned.
  auto fail = [onError](const std::string& text) {
    engine::Log::Warning("RequestSetFCMToken failed: " + text);
    if (onError) onError(text);
  };
  // Casts sideways from the component to the PlayerHost interface; a null component or one without
  // that interface yields null and takes the error path.
  auto* host = dynamic_cast<PlayerHost*>(GameClient.get());
  if (!host) {
    fail("Error: no game client");
    return;
  }
  host->SendPlayerMessage(
      std::make_shared<com::tvk::porrel::game::model::request::RequestSetFCMToken>(token),
      [this, onSuccess, fail](std::shared_ptr<PlayerHost::Response> reply) {
        // UpdateController throws when the reply's player is absent or has no login date, or when
        // the controller has been disposed meanwhile. The caller then gets ERR_PROCESSING_ERROR
        // instead of onSuccess.
        try {
          OnSetFCMTokenResponse(reply);
        } catch (const std::exception& e) {
          engine::Log::Error(std::string("ResponseSetFCMToken not applied: ") + e.what());
          fail("ERR_PROCESSING_ERROR");
          return;
        }
        // Reached whenever the reply was handled without an exception, including a reply whose
        // status is not a success, so onSuccess has to read the status itself.
        if (onSuccess) onSuccess(reply);
      },
      fail);
}

void PlayerController::OnSetFCMTokenResponse(const std::shared_ptr<PlayerHost::Response>& reply) {
  auto* response =
      dynamic_cast<const com::tvk::porrel::game::model::response::ResponseSetFCMToken*>(
          reply.get());
  if (!response || !response->responseStatus || !response->IsResponseSuccess()) return;
  engine::Log::Info("ResponseSetFCMToken Success!");
  UpdateController(response->responsePlayer);
}

int64_t PlayerController::GetAvatarLevel(const std::string& avatar) const {
  // Uses find because indexing would insert missing names; an unknown avatar has level 0.
  auto it = PlayerAvatars.find(avatar);
  return it == PlayerAvatars.end() ? 0 : it->second;
}

namespace {

bool IsAsciiLetterOrDigit(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A space does not count here; ValidateNewName tolerates it separately.
bool IsValidNameCharacter(char32_t c) {
  return IsAsciiLetterOrDigit(c) || engine::IsDecimalDigit(c) ||
         engine::IsInBlock(c, "CJK Unified Ideographs");
}

std::string Localized(std::string_view key, std::string fallback) {
  return Tovrin::Localizable::Localize(key, {}, fallback).value_or(fallback);
}

}  // namespace

PlayerValidationResult PlayerController::ValidateNewName(std::string_view name) {
  // Counted in UTF-16 units, so a character outside the basic plane counts as two. 19 units pass
  // and 20 are too long.
  const size_t length = engine::Utf16Length(name);
  if (length < 3)
    return {false, Localized("register.error.insufficientCharacters",
                             "Please use at least 3 characters.")};
  if (length >= 20)
    return {false, Localized("register.error.tooMuchCharacters",
                             "Name is too long. Maximum of 19 characters allowed.")};
  int valid = 0;
  bool hasInvalid = false, allPlain = true;
  for (size_t pos = 0; pos < name.size();) {
    // Decoding advances pos past the character, which is why the loop header has no increment.
    const char32_t c = engine::DecodeUtf8(name, pos);
    if (IsValidNameCharacter(c))
      ++valid;
    else if (c != U' ')
      hasInvalid = true;
    // Underscore, dot and hyphen keep the name plain but have already set hasInvalid above, so
    // they never reach the note about spaces.
    if (!IsAsciiLetterOrDigit(c) && c != U'_' && c != U' ' && c != U'.' && c != U'-')
      allPlain = false;
  }
  // Tested before hasInvalid, so "a_b", with two valid characters, is reported as having too few
  // rather than an invalid one. "a b" passes the length check but also fails here.
  if (valid < 3)
    return {false,
            Localized("register.error.insufficientValidChar",
                      "Name must contain at least 3 valid characters (A-Z, a-z, 0-9 or Chinese "
                      "characters).")};
  if (hasInvalid)
    return {false, Localized("register.error.invalidChar",
                             "Name must only contain English alphanumeric characters (A-Z, a-z "
                             "or 0-9), whitespace or Chinese characters")};
  // The name has at least three units by now, so front and back exist. " Bob" is accepted with the
  // note; nothing is trimmed here, and a name with a Chinese character gets no note.
  if (allPlain && (name.front() == ' ' || name.back() == ' '))
    return {true, Localized("register.note.leadTrailSpaces",
                            "Please note that leading/trailing whitespaces will be removed.")};
  return {true, ""};
}

}  // namespace Tovrin::Vesko::Logic
