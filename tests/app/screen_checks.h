#pragma once

// What a player must be able to see in a screenshot, checked against the objects answer of
// the same screen: readable texts, texts that nothing covers, buttons that show what they do,
// a sprite at its place; and the contact sheet that puts every screenshot on one picture.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/picture.h"

namespace porrel::testing {

// The contrast ratio of two colours (1 to 21), from their relative luminances as the
// accessibility guidelines define them.
double ContrastRatio(const Rgb& a, const Rgb& b);
// "#RRGGBB" or "#RRGGBBAA"; black for anything else.
Rgb ParseColor(const std::string& text);

// The contrast a text needs against the pixels behind it.
constexpr double kReadableContrast = 4.5;

// The problems of the texts shown (one line each; none when all is well): a text whose
// contrast with the pixels behind it is below kReadableContrast, a text that does not show,
// and a text that a graphic drawn after it covers. Texts drawn before the last full-screen
// graphic (a dialog's blocker) are under it and left out.
std::vector<std::string> TextProblems(const Picture& shot, const nlohmann::json& objects);

// The index of the last graphic in the objects' list that covers the whole picture (a dialog's
// blocker, or a screen's own background), -1 when there is none.
int LastBlocker(const nlohmann::json& list, int width, int height);

// The buttons shown whose rectangle holds neither an icon nor a label: no sprite of their own
// other than a plain background piece, and nothing with a sprite or a text drawn in them.
std::vector<std::string> ButtonProblems(const nlohmann::json& objects);

// How far the pixels in the object's rectangle are from the sprite drawn into it: the mean
// channel difference over the sprite's opaque pixels, 255 when it has none there.
double SpriteDistance(const Picture& shot, const nlohmann::json& object, const Picture& sprite);

// One picture of every screenshot below `root`: a row for each folder right under it, in the
// order of the files' names, each with its name under it (one that cannot be read is left
// out), written as `root`/contact-sheet.png; false when it cannot be written.
bool WriteContactSheet(const std::filesystem::path& root);

}  // namespace porrel::testing
