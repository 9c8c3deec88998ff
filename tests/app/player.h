#pragma once

// A player of the sample content, driving the program through --control: it sees only what
// the objects answer shows and taps where things show.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/porrel_process.h"

namespace porrel::testing {

class Player {
 public:
  using Json = Controlled::Json;

  explicit Player(Controlled& program) : program_(program) {}

  // The list of an objects answer (empty when it has none).
  static const Json& List(const Json& objects) {
    static const Json none = Json::array();
    const auto list = objects.find("objects");
    return list != objects.end() && list->is_array() ? *list : none;
  }
  // The objects whose path holds `part`.
  static std::vector<Json> Under(const Json& objects, const std::string& part) {
    std::vector<Json> found;
    for (const Json& object : List(objects))
      if (object.value("path", "").find(part) != std::string::npos) found.push_back(object);
    return found;
  }
  static bool Shows(const Json& objects, const std::string& part) {
    return !Under(objects, part).empty();
  }
  // The button of that name that can be tapped now, under `part` of the path.
  static const Json* Button(const Json& objects, const std::string& name,
                            const std::string& part = "") {
    for (const Json& object : List(objects))
      if (object.value("name", "") == name && object.value("interactable", false) &&
          object.value("path", "").find(part) != std::string::npos)
        return &object;
    return nullptr;
  }

  // A tile on the board as it shows: its plate, where a tap goes, and its ingredient code.
  struct Tile {
    Json plate;
    std::string code;
  };
  // The tiles that nothing covers, in drawing order (the last is the topmost): a tile is covered
  // when a tile drawn after it overlaps it, the board's own rule (half extents of 1/2.2 of a
  // tile's width), counted among the tiles of one place (the board, the reserve table).
  static std::vector<Tile> UncoveredTiles(const Json& objects) {
    std::vector<Tile> tiles;
    const Json& list = List(objects);
    for (size_t i = 0; i + 1 < list.size(); ++i)
      if (list[i].value("path", "").ends_with("Plate Container/[Plate]") &&
          list[i + 1].value("path", "").ends_with("Plate Container/[Ingredient]"))
        tiles.push_back({list[i], list[i + 1].value("sprite", "")});
    // A tile is shown with its ingredient once the board has placed it.
    std::erase_if(tiles, [](const Tile& tile) { return tile.code.empty(); });
    std::vector<Tile> uncovered;
    for (size_t j = 0; j < tiles.size(); ++j) {
      const Json& a = tiles[j].plate;
      const double reach = 2 * a.value("width", 0.0) / 2.2;
      bool covered = false;
      for (size_t k = j + 1; k < tiles.size() && !covered; ++k) {
        const Json& b = tiles[k].plate;
        covered = a.value("path", "") == b.value("path", "") &&
                  std::abs(a.value("x", 0.0) - b.value("x", 0.0)) <= reach &&
                  std::abs(a.value("y", 0.0) - b.value("y", 0.0)) <= reach;
      }
      if (!covered) uncovered.push_back(tiles[j]);
    }
    return uncovered;
  }
  // The ingredient codes of the pans in the lane.
  static std::vector<std::string> LaneCodes(const Json& objects) {
    std::vector<std::string> codes;
    for (const Json& pan : Under(objects, "[StoveContainer]/Pan/[Ingredient]"))
      codes.push_back(pan.value("sprite", ""));
    return codes;
  }

  std::optional<Json> WaitFor(const std::function<bool(const Json&)>& satisfied,
                              std::chrono::seconds limit = std::chrono::seconds(30)) {
    return program_.WaitFor(satisfied, limit);
  }
  // Taps the object's centre; the path of what took the tap, empty for nothing.
  std::string Tap(const Json& object) {
    const std::optional<Json> answer =
        program_.Ask("tap " + object["x"].dump() + " " + object["y"].dump());
    if (!answer || !answer->contains("tapped") || !(*answer)["tapped"].is_string()) return "";
    return lastTapped_ = (*answer)["tapped"].get<std::string>();
  }
  // The path of what the last tap that reached something reached.
  const std::string& lastTapped() const { return lastTapped_; }
  // Waits until the button shows, with nothing over it that would take the tap (a screen that
  // fades out lies over the next one until it has gone), and taps it; taps again while a tap
  // goes to nothing, as a person does (a dialog that is still opening may not take one).
  bool TapWhenShown(const std::string& name, const std::string& part, const std::string& gone) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::optional<Json> shown = WaitFor([&](const Json& objects) {
        return Button(objects, name, part) && (gone.empty() || !Shows(objects, gone));
      });
      if (!shown) return false;
      const Json button = *Button(*shown, name, part);
      const std::string tapped = Tap(button);
      if (tapped == button.value("path", "")) return true;
      if (!tapped.empty()) {
        ADD_FAILURE() << "the tap on " << name << " went to " << tapped << " in " << shown->dump();
        return false;
      }
    }
    ADD_FAILURE() << "no tap on " << name << " was taken";
    return false;
  }

  // Waits until what shows under any of the path parts has stood still (places, pictures, texts
  // and fades) for `frames` answers in a row, one a frame: the screens have faded in, the tiles
  // have landed. The flames under the pans are left out: they flicker for as long as they burn.
  std::optional<Json> WaitUntilSettled(const std::vector<std::string>& parts,
                                       int frames = kSettledFrames) {
    Json before;
    int still = 0;
    return WaitFor([&](const Json& objects) {
      Json now = Json::array();
      for (const Json& object : List(objects))
        for (const std::string& part : parts)
          if (object.value("name", "") != "[Fire]" &&
              object.value("path", "").find(part) != std::string::npos) {
            now.push_back(object);
            break;
          }
      still = now == before ? still + 1 : 0;
      before = std::move(now);
      return still >= frames;
    });
  }
  static constexpr int kSettledFrames = 20;

  // From the first frame: the login screen's guest button, then the home screen once the
  // login screen has gone. The home screen's objects, or none.
  std::optional<Json> LogInAsGuest() {
    if (!TapWhenShown("[Guest Login Btn]", "Login Screen", "")) return std::nullopt;
    return WaitFor([](const Json& objects) {
      return Button(objects, "[Play Btn]", "Home Screen") && !Shows(objects, "Login Screen") &&
             Shows(objects, "[Current Level]");
    });
  }

  // Plays the level on screen until the goal screen shows, as a careful player does, so that
  // the outcome follows from the board alone and not from how fast the moves come: each move
  // waits until the board, the lane and the customers have stood still and every seat emptied
  // by a serve is taken again; then it serves a customer whose order is complete (its serve
  // button shows), or else taps the tile drawn last, which nothing covers. The goal screen's
  // objects, or none.
  std::optional<Json> PlayToTheGoalScreen(std::chrono::seconds limit = std::chrono::seconds(180)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    size_t seated = 0;  // customers before the last serve
    const auto customers = [](const Json& objects) {
      return Under(objects, "Customer Prefab/[Activate]/[Customer]").size();
    };
    while (std::chrono::steady_clock::now() < deadline) {
      const std::optional<Json> objects = WaitUntilSettled(
          {"Plate Container", "[StoveContainer]", "OrderTable", "Goal Screen"}, kMoveSettledFrames);
      if (!objects) return std::nullopt;
      if (Button(*objects, "[Play Btn]", "Goal Screen")) return objects;
      if (customers(*objects) < seated) {
        // The next customer comes a few seconds after a serve.
        if (!WaitFor([&](const Json& now) {
              return customers(now) >= seated || Button(now, "[Play Btn]", "Goal Screen");
            }))
          return std::nullopt;
        continue;
      }
      if (const Json* serve = Button(*objects, "[Serve Btn]", "Customer Prefab")) {
        seated = customers(*objects);
        Tap(*serve);
        continue;
      }
      const std::vector<Json> tiles = Under(*objects, "Plate Container/[Plate]");
      if (!tiles.empty()) Tap(tiles.back());
    }
    ADD_FAILURE() << "the goal screen did not show within " << limit.count() << " s";
    return std::nullopt;
  }
  // Long enough to see past the short pause between three alike pans and their elimination.
  static constexpr int kMoveSettledFrames = 10;

 private:
  Controlled& program_;
  std::string lastTapped_;
};

}  // namespace porrel::testing
