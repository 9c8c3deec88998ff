/*
 * Judges a screenshot against the object list that describes the same screen: whether texts can be
 * read, whether buttons show an icon or a label, and how closely a drawn sprite matches its image.
 * The list's order carries much of the logic, since a later entry counts as drawn over an earlier
 * one. The text check first passes over what lies beneath the last screen-filling object, then
 * measures the other texts on the picture's pixels. Faults come back as sentences, so an empty
 * vector means none was found. The contact sheet stands apart: it gathers the PNG files below a
 * folder into one labelled image.
 */
#include "tests/app/screen_checks.h"

#include <SDL_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace porrel::testing {
namespace {
using Json = nlohmann::json;

// An object's rectangle in the picture's pixels, from the bottom left.
struct Box {
  int left = 0, bottom = 0, right = 0, top = 0;  // right and top excluded

  bool empty() const { return right <= left || top <= bottom; }
  bool Holds(double x, double y) const { return x >= left && x < right && y >= bottom && y < top; }
  // Boxes that only share an edge do not meet: one ending at right 10 and one starting at left 10
  // have no pixel in common.
  bool Meets(const Box& o) const {
    return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
  }
  // A box wholly outside the picture comes out with right below left or top below bottom, so
  // callers must not take the differences as sizes unchecked.
  Box Clipped(int width, int height) const {
    return {std::max(left, 0), std::max(bottom, 0), std::min(right, width), std::min(top, height)};
  }
};

// An object's x and y are its centre. Each edge is rounded by itself, halves away from zero: x 100
// with width 41 gives 79.5 and 120.5, so left 80 and right 121. Missing fields count as 0.
Box BoxOf(const Json& object) {
  const double x = object.value("x", 0.0), y = object.value("y", 0.0);
  const double w = object.value("width", 0.0), h = object.value("height", 0.0);
  return {static_cast<int>(std::lround(x - w / 2)), static_cast<int>(std::lround(y - h / 2)),
          static_cast<int>(std::lround(x + w / 2)), static_cast<int>(std::lround(y + h / 2))};
}

std::string Describe(const Rgb& c) {
  std::ostringstream out;
  out << "(" << c[0] << ", " << c[1] << ", " << c[2] << ")";
  return out.str();
}

// Returns a reference into the given answer, which must outlive its use. The static empty array
// stands in when there is no list, so callers can loop without a check.
const Json& List(const Json& objects) {
  static const Json none = Json::array();
  const auto list = objects.find("objects");
  return list != objects.end() && list->is_array() ? *list : none;
}

// Drawn, not only tappable: an object answer says "alpha" only while it shows see-through.
bool Drawn(const Json& object) { return object.value("alpha", 1.0) > 0; }

// The sprites that are only a background: a button or panel with nothing on it says nothing.
bool PlainBackground(const std::string& sprite) {
  static const std::set<std::string> plain = {"Button", "Panel",  "Card",   "Band", "Tag",
                                              "Bar",    "Bubble", "Ribbon", "Badge"};
  return plain.count(sprite) > 0;
}

// Undoes the sRGB curve for a channel of 0 to 255, because luminance adds up light, not stored
// values: 128 becomes about 0.22, not 0.5.
double ChannelToLinear(int v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgb& c) {
  return 0.2126 * ChannelToLinear(c[0]) + 0.7152 * ChannelToLinear(c[1]) +
         0.0722 * ChannelToLinear(c[2]);
}

// The largest difference of the three channels, not their sum: (10, 20, 30) against (15, 60, 30)
// gives 40, which still passes as a glyph's pixel.
int Difference(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// How close a pixel must be to the text's colour to count as one of its glyphs' own, and how
// far around a glyph its anti-aliased edge reaches.
constexpr int kGlyphTolerance = 40;
constexpr int kEdge = 2;

// The rectangle around a text's visible characters, as the objects answer gives it.
Box InkOf(const Json& text) {
  const Json bounds = text.value("textBounds", Json::array());
  if (bounds.size() != 4) return BoxOf(text);
  // Rounded outwards so that no partly covered pixel is lost: left 10.4 with width 5.2 spans 10 to
  // 16.
  const double left = bounds[0], bottom = bounds[1], width = bounds[2], height = bounds[3];
  return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(bottom)),
          static_cast<int>(std::ceil(left + width)), static_cast<int>(std::ceil(bottom + height))};
}

// Returns the first problem found, in the order not shown, filling its place, hard to read,
// covered. The order matters: contrast means something only once glyph pixels and enough
// background pixels have been told apart.
std::optional<std::string> TextProblem(const Picture& shot, const Json& list, size_t index) {
  const Json& text = list[index];
  const std::string name = text.value("path", "") + " \"" + text.value("text", "") + "\"";
  const Rgb colour = ParseColor(text.value("color", ""));
  const Box ink = InkOf(text);
  // The glyphs' pixels: those of the text's colour where its characters are.
  const Box area =
      Box{ink.left - kEdge, ink.bottom - kEdge, ink.right + kEdge, ink.top + kEdge}.Clipped(
          shot.width(), shot.height());
  // Indexed by x, then y, both counted from the area's bottom left corner. The sizes are held at 0
  // because clipping can turn the area inside out; the loops below then do nothing and the text is
  // reported as not showing.
  std::vector<std::vector<bool>> glyph(
      static_cast<size_t>(std::max(0, area.right - area.left)),
      std::vector<bool>(static_cast<size_t>(std::max(0, area.top - area.bottom))));
  int inked = 0;
  for (int x = area.left; x < area.right; ++x)
    for (int y = area.bottom; y < area.top; ++y)
      if (Difference(shot.At(x, y), colour) <= kGlyphTolerance) {
        glyph[static_cast<size_t>(x - area.left)][static_cast<size_t>(y - area.bottom)] = true;
        ++inked;
      }
  if (inked < 8)
    return name + " does not show: none of its pixels has its colour " + Describe(colour);
  // True within a square of kEdge pixels around a glyph pixel. Such pixels blend the text's colour
  // with the background, and counting them as background would make the contrast look too low.
  const auto nearGlyph = [&](int x, int y) {
    for (int dx = -kEdge; dx <= kEdge; ++dx)
      for (int dy = -kEdge; dy <= kEdge; ++dy) {
        const int gx = x + dx - area.left, gy = y + dy - area.bottom;
        if (gx >= 0 && gy >= 0 && gx < static_cast<int>(glyph.size()) &&
            gy < static_cast<int>(glyph[0].size()) &&
            glyph[static_cast<size_t>(gx)][static_cast<size_t>(gy)])
          return true;
      }
    return false;
  };
  std::vector<std::pair<double, Rgb>> behind;
  for (int x = area.left; x < area.right; ++x)
    for (int y = area.bottom; y < area.top; ++y)
      if (!nearGlyph(x, y))
        behind.emplace_back(ContrastRatio(colour, shot.At(x, y)), shot.At(x, y));
  // This also keeps the index below valid, as the vector cannot be empty past this point.
  if (behind.size() < 20)
    return name + " cannot be told from what is behind it: its colour fills its place";
  std::sort(behind.begin(), behind.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // The few worst pixels may be another glyph's edge; a twentieth of them may not.
  const auto& worst = behind[behind.size() / 20];
  // With 200 background pixels the judged one is at index 10, so the ten of lowest contrast are
  // passed over.
  if (worst.first < kReadableContrast) {
    std::ostringstream out;
    out << name << " is hard to read: contrast " << std::round(worst.first * 100) / 100
        << " of its colour " << Describe(colour) << " against " << Describe(worst.second);
    return out.str();
  }
  // Only entries after the text can cover it. They are held against the ink, not the text's whole
  // box, so an object over the empty part of a wide label is no fault.
  for (size_t j = index + 1; j < list.size(); ++j) {
    const Json& over = list[j];
    if (over.contains("text") || !Drawn(over) || !BoxOf(over).Meets(ink)) continue;
    return name + " is covered by " + over.value("path", "");
  }
  return std::nullopt;
}

}  // namespace

// Index of the last drawn object, texts aside, that fills the screen, or -1 if there is none. One
// pixel of slack at each side allows for rounded edges.
int LastBlocker(const Json& list, int width, int height) {
  int last = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    const Box b = BoxOf(list[i]);
    if (Drawn(list[i]) && !list[i].contains("text") && b.left <= 1 && b.bottom <= 1 &&
        b.right >= width - 1 && b.top >= height - 1)
      last = static_cast<int>(i);
  }
  return last;
}

// Runs from 1 for equal luminance to 21 for black on white, 1.05 / 0.05, whichever colour comes
// first. The added 0.05 also keeps the divisor above zero.
double ContrastRatio(const Rgb& a, const Rgb& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Takes "#" with six or eight hex digits and ignores the last two of eight: "#FF8000" gives (255,
// 128, 0). Text of another shape gives black.
Rgb ParseColor(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return {0, 0, 0};
  const auto channel = [&](size_t at) {
    return static_cast<int>(std::strtol(text.substr(at, 2).c_str(), nullptr, 16));
  };
  return {channel(1), channel(3), channel(5)};
}

std::vector<std::string> TextProblems(const Picture& shot, const Json& objects) {
  std::vector<std::string> problems;
  const Json& list = List(objects);
  const int blocker = LastBlocker(list, shot.width(), shot.height());
  // Without a blocker the index is -1, so the loop starts at 0.
  for (size_t i = static_cast<size_t>(blocker + 1); i < list.size(); ++i)
    if (list[i].contains("text") && Drawn(list[i]))
      if (std::optional<std::string> problem = TextProblem(shot, list, i))
        problems.push_back(*problem);
  return problems;
}

std::vector<std::string> ButtonProblems(const Json& objects) {
  std::vector<std::string> problems;
  const Json& list = List(objects);
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& button = list[i];
    if (!button.value("button", false) || !Drawn(button)) continue;
    const Box area = BoxOf(button);
    // The button's own sprite can be its icon. An absent sprite reads as "", which is no plain
    // background, hence the separate test that there is one.
    bool shows = !PlainBackground(button.value("sprite", "")) && button.contains("sprite");
    for (size_t j = i + 1; j < list.size() && !shows; ++j) {
      const Json& inside = list[j];
      // An object belongs to the button when its centre lies inside the button's box and it comes
      // later in the list; the path plays no part.
      shows = Drawn(inside) && area.Holds(inside.value("x", -1.0), inside.value("y", -1.0)) &&
              (inside.contains("text") ||
               (inside.contains("sprite") && !PlainBackground(inside.value("sprite", ""))));
    }
    if (!shows) problems.push_back(button.value("path", "") + " shows neither an icon nor a label");
  }
  return problems;
}

// Mean channel difference over a 24 by 24 grid, from 0 for equal colours up to 255. Samples sit at
// cell centres: in a sprite 100 pixels wide the first column is 2 and the last 97.
double SpriteDistance(const Picture& shot, const Json& object, const Picture& sprite) {
  const Box area = BoxOf(object);
  constexpr int kSamples = 24;
  double total = 0;
  int counted = 0;
  for (int i = 0; i < kSamples; ++i)
    for (int j = 0; j < kSamples; ++j) {
      const double u = (i + 0.5) / kSamples, v = (j + 0.5) / kSamples;
      const int sx = static_cast<int>(u * sprite.width());
      const int sy = static_cast<int>(v * sprite.height());
      // Where the sprite is see-through the screenshot shows what is behind it, so only nearly
      // opaque samples are compared.
      if (sprite.AlphaAt(sx, sy) < 250) continue;
      const Rgb want = sprite.At(sx, sy);
      const Rgb seen = shot.At(area.left + u * (area.right - area.left),
                               area.bottom + v * (area.top - area.bottom));
      total += (std::abs(want[0] - seen[0]) + std::abs(want[1] - seen[1]) +
                std::abs(want[2] - seen[2])) /
               3.0;
      ++counted;
    }
  // With no opaque sample nothing was compared, and the result is the greatest distance, not a
  // perfect match.
  return counted ? total / counted : 255;
}

// One row for each folder directly in root, with the PNG files at any depth below it sorted by
// file name. Files directly in root, such as an earlier sheet, are not taken in.
bool WriteContactSheet(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  constexpr int kThumbHeight = 480, kLabel = 28, kGap = 16;
  const fs::path file = root / "contact-sheet.png";
  std::map<std::string, std::vector<fs::path>> rows;
  std::error_code ec;
  for (const auto& folder : fs::directory_iterator(root, ec))
    if (folder.is_directory())
      for (const auto& entry : fs::recursive_directory_iterator(folder.path(), ec))
        if (entry.path().extension() == ".png")
          rows[folder.path().filename().string()].push_back(entry.path());
  for (auto& [name, row] : rows)
    std::sort(row.begin(), row.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  // The thumbnails first, to know the sheet's size.
  struct Thumb {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface{nullptr, SDL_FreeSurface};
    std::string label;
  };
  std::vector<std::vector<Thumb>> thumbs;
  int width = kGap;
  for (const auto& [name, row] : rows) {
    thumbs.emplace_back();
    int rowWidth = kGap;
    for (const auto& shot : row) {
      // Another test may be writing it just now: then it is left out of this sheet.
      const Picture picture(shot);
      if (!picture.loaded()) continue;
      // Keeps the proportions at the fixed height: 1920 by 1080 becomes 853 by 480. The lower
      // bounds of 1 prevent a division by zero and a thumbnail without width.
      const int w = std::max(1, picture.width() * kThumbHeight / std::max(1, picture.height()));
      Thumb thumb;
      thumb.surface.reset(
          SDL_CreateRGBSurfaceWithFormat(0, w, kThumbHeight, 32, SDL_PIXELFORMAT_RGBA32));
      if (!thumb.surface ||
          SDL_SoftStretchLinear(picture.surface(), nullptr, thumb.surface.get(), nullptr) != 0)
        return false;
      thumb.label = name + "/" + shot.stem().string();
      rowWidth += w + kGap;
      thumbs.back().push_back(std::move(thumb));
    }
    width = std::max(width, rowWidth);
  }
  // Two rows need 16 + 2 * (480 + 28 + 16) = 1064 pixels.
  const int height = kGap + static_cast<int>(thumbs.size()) * (kThumbHeight + kLabel + kGap);
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> sheet(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32),
      SDL_FreeSurface);
  if (!sheet) return false;
  SDL_FillRect(sheet.get(), nullptr, SDL_MapRGBA(sheet->format, 48, 44, 40, 255));
  // Labels are optional: without the font the sheet is still written, only unlabelled.
  const bool fonts = TTF_WasInit() || TTF_Init() == 0;
  TTF_Font* font =
      fonts ? TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 15) : nullptr;
  int y = kGap;
  for (const auto& row : thumbs) {
    int x = kGap;
    for (const Thumb& thumb : row) {
      SDL_Rect at{x, y, thumb.surface->w, thumb.surface->h};
      SDL_BlitSurface(thumb.surface.get(), nullptr, sheet.get(), &at);
      if (font)
        if (SDL_Surface* label =
                TTF_RenderUTF8_Blended(font, thumb.label.c_str(), {240, 235, 225, 255})) {
          SDL_Rect under{x, y + kThumbHeight + 4, label->w, label->h};
          SDL_BlitSurface(label, nullptr, sheet.get(), &under);
          SDL_FreeSurface(label);
        }
      x += thumb.surface->w + kGap;
    }
    y += kThumbHeight + kLabel + kGap;
  }
  if (font) TTF_CloseFont(font);
  // Tests that end at once each write their own, and the last one stays.
  const fs::path partial = file.string() + "." + std::to_string(::getpid());
  if (IMG_SavePNG(sheet.get(), partial.c_str()) != 0) return false;
  // The process id keeps the partial files of parallel processes apart, and the rename puts a
  // finished sheet in place in one step. It also sets ec anew, so an error from listing the
  // folders does not reach the result.
  fs::rename(partial, file, ec);
  return !ec;
}

}  // namespace porrel::testing
