/*
 * Lets another program drive this one through text commands on standard input, answered with one
 * line of JSON each. A reader thread cuts the input into lines and posts each as work through a
 * bounded share; the posted work runs the command against the scene and writes the answer. The
 * reader thread itself neither touches the scene nor writes answers, so neither needs a lock here.
 * Lines that find the share full are counted and answered with errors in their turn. The object
 * listing walks the hierarchy, keeps what a player can see or tap, and describes it in drawing
 * order.
 */
#include "app/control.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/utf.h"
#include "engine/core/application.h"
#include "engine/core/dispatcher.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_renderer.h"

namespace porrel::app {
namespace {
using Json = nlohmann::ordered_json;

// Indent -1 puts everything on one line, and JSON escapes a newline inside a string, so a
// controller can read one answer per line. Non-ASCII characters are written as they are.
std::string Compact(const Json& json) {
  // Text from content is not always valid UTF-8; the answer still is.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Stripping "\r" lets lines that end in CRLF work. The result is a view into the argument's
// characters and must not outlive them.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  // Trimming on each round skips runs of blanks. It also leaves a non-blank first, so end is at
  // least 1 and the loop gets on.
  while (!(text = Trim(text)).empty()) {
    const size_t end = std::min(text.find_first_of(" \t"), text.size());
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

std::optional<float> Number(std::string_view text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must take up the whole text: "360px" stops at the "p" and gives nothing. from_chars
  // also reads "inf" and "nan", which the last test turns away.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// The text a player reads on the graphic, tags taken out, and the rectangle around its visible
// characters in its object's space; empty for any other graphic.
struct ShownText {
  std::string text;
  engine::Rect bounds;
};

ShownText TextOf(engine::Graphic& graphic) {
  const engine::RectTransform* rect = graphic.gameObject()->rectTransform();
  const engine::Rect area = rect ? rect->rect() : engine::Rect{};
  engine::TextInfo info;
  ShownText shown;
  if (auto* plain = dynamic_cast<engine::Text*>(&graphic)) {
    shown.bounds =
        engine::LayOutText(plain->text(), plain->font(), static_cast<float>(plain->fontSize()),
                           area, plain->alignment(), {}, false, info);
    shown.text = plain->text();
    return shown;
  }
  auto* rich = dynamic_cast<engine::TextRenderer*>(&graphic);
  if (!rich) return {};
  // Laid out afresh: a text changed in this frame has not been laid out by the layout phase.
  const engine::FontAsset* font = rich->font();
  shown.bounds =
      engine::LayOutText(rich->text(), font ? font->sourceFontFile() : nullptr, rich->fontSize(),
                         area, rich->alignment(), engine::Color32::From(rich->color()), true, info,
                         rich->enableWordWrapping());
  // Built from the laid-out characters because rich->text() still contains the tags.
  for (const engine::TextCharacterInfo& character : info.characterInfo)
    engine::AppendUtf8(shown.text, character.character);
  return shown;
}

// Whether a player sees the graphic or can tap it, as the renderer and the raycast decide.
bool SeenOrTappable(engine::Graphic& graphic) {
  // Needs a graphic whose object has a rect transform, which ShownObjectsJson checks first. A true
  // result also means that canvas() is not null, and the caller relies on that.
  engine::Canvas* canvas = graphic.canvas();
  if (!canvas || dynamic_cast<engine::WorldText*>(&graphic)) return false;
  const engine::Rect area = graphic.gameObject()->rectTransform()->rect();
  // Written as a negation so that a NaN size is turned away too.
  if (!(area.width > 0 && area.height > 0)) return false;
  const bool tappable = graphic.raycastTarget() && canvas->raycasterCount() > 0;
  // An image counts as drawn even without a sprite, a text only when some characters are left. A
  // fully transparent graphic can still be listed through the tappable branch, as with an
  // invisible touch area.
  const bool drawn = graphic.combinedAlpha() > 0 &&
                     (dynamic_cast<engine::Image*>(&graphic) || !TextOf(graphic).text.empty());
  return drawn || (tappable && engine::CanvasGroup::GroupsBlockRaycasts(graphic.gameObject()));
}

// "#RRGGBBAA", each channel rounded to 8 bits.
std::string ColorText(const engine::Color& c) {
  const engine::Color32 c32 = engine::Color32::From(c);
  // Room for "#", eight digits and the terminating zero; opaque red gives "#FF0000FF".
  char hex[10];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X%02X", c32.r, c32.g, c32.b, c32.a);
  return hex;
}

// One listed object, held only while the list is built. The sorting order serves the sort and is
// not written out: orders 0, 5, 0 for A, B, C list them as A, C, B.
struct Shown {
  engine::GameObject* object;
  int sortingOrder;
};

// The screen rectangle around four corners: left, bottom, right, top.
std::array<float, 4> ScreenBox(const engine::Vector3 (&corners)[4]) {
  // Starts from the first corner, not from zeros, which would stretch the box to the screen's
  // origin. A rotated rectangle gets the upright box around it.
  std::array<float, 4> box = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const engine::Vector3& c : corners) {
    box[0] = std::min(box[0], c.x);
    box[1] = std::min(box[1], c.y);
    box[2] = std::max(box[2], c.x);
    box[3] = std::max(box[3], c.y);
  }
  return box;
}

Json Describe(engine::GameObject& object) {
  engine::Vector3 corners[4];
  object.rectTransform()->GetWorldCorners(corners);
  // Corners from (100, 600) to (300, 680) give x 200, y 640, width 200 and height 80: x and y are
  // the centre.
  const auto [left, bottom, right, top] = ScreenBox(corners);
  engine::Button* button = nullptr;
  object.ForEachComponent<engine::Button>([&](engine::Button* b) {
    if (!button && b->enabled()) button = b;
  });
  Json json = {
      {"path", HierarchyPath(object)}, {"name", object.name()},
      {"x", (left + right) / 2},       {"y", (bottom + top) / 2},
      {"width", right - left},         {"height", top - bottom},
      {"button", button != nullptr},   {"interactable", button && button->IsInteractable()}};
  std::string sprite;
  ShownText text;
  std::optional<float> alpha;
  engine::Color textColor;
  // An object may carry several graphics: the first enabled one gives the alpha, the first named
  // sprite and the first non-empty text give theirs. Text, bounds and colour are taken from the
  // same graphic.
  object.ForEachComponent<engine::Graphic>([&](engine::Graphic* g) {
    if (!g->enabled()) return;
    if (!alpha) alpha = g->combinedAlpha();
    if (auto* image = dynamic_cast<engine::Image*>(g); image && image->sprite() && sprite.empty())
      sprite = image->sprite()->name();
    if (text.text.empty() && !(text = TextOf(*g)).text.empty()) textColor = g->color();
  });
  if (!sprite.empty()) json["sprite"] = sprite;
  if (!text.text.empty()) {
    json["text"] = text.text;
    json["color"] = ColorText(textColor);
    const engine::Rect& b = text.bounds;
    const engine::Transform* t = object.transform();
    // The bounds are in the object's own space, so all four corners are transformed; two would not
    // do for a rotated object.
    const engine::Vector3 ink[4] = {
        t->TransformPoint({b.xMin(), b.yMin(), 0}), t->TransformPoint({b.xMin(), b.yMax(), 0}),
        t->TransformPoint({b.xMax(), b.yMax(), 0}), t->TransformPoint({b.xMax(), b.yMin(), 0})};
    const auto [inkLeft, inkBottom, inkRight, inkTop] = ScreenBox(ink);
    // Left, bottom, width and height, unlike the object's x and y, which are its centre.
    json["textBounds"] = {inkLeft, inkBottom, inkRight - inkLeft, inkTop - inkBottom};
  }
  // Thousandths: a fade is seen as it goes, and a shown object reads exactly 1 or leaves it out.
  if (alpha && *alpha < 1) json["alpha"] = std::round(*alpha * 1000) / 1000;
  return json;
}

}  // namespace

// Walks up from the object and puts each parent in front, as in "Canvas/Panel/Play". Siblings with
// the same name share a path.
std::string HierarchyPath(const engine::GameObject& object) {
  std::string path = object.name();
  for (const engine::GameObject* o = object.parent(); o; o = o->parent())
    path = o->name() + "/" + path;
  return path;
}

std::string ShownObjectsJson() {
  std::vector<Shown> shown;
  engine::SceneManager::VisitHierarchy([&](engine::GameObject* object) {
    if (!object->activeSelf()) return false;
    if (!object->rectTransform()) return true;
    // Optional because 0 is a possible sorting order; no value means that no graphic qualified.
    // The first one that does decides, so an object is listed once.
    std::optional<int> order;
    object->ForEachComponent<engine::Graphic>([&](engine::Graphic* g) {
      if (!order && g->enabled() && SeenOrTappable(*g))
        order = g->canvas()->effectiveSortingOrder();
    });
    if (order) shown.push_back({object, *order});
    return true;
  });
  // The renderer's order: by canvas, then as the hierarchy lists them.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const Shown& a, const Shown& b) { return a.sortingOrder < b.sortingOrder; });
  Json objects = Json::array();
  for (const Shown& s : shown) objects.push_back(Describe(*s.object));
  engine::Scene* scene = engine::SceneManager::GetActiveScene();
  return Compact({{"frame", engine::Time::frameCount()},
                  {"scene", scene ? scene->name() : ""},
                  {"objects", std::move(objects)}});
}

Control::Control(FrameHost& host) : host_(host), share_(kMaxPendingCommands, kMaxPendingBytes) {
  // A controller that goes away must not take the program with it.
  std::signal(SIGPIPE, SIG_IGN);
  // Answers keep a private copy of standard output, and descriptor 1 then goes to standard error,
  // so stray prints cannot mix with the JSON. The copy has to come first, or answers would go to
  // standard error as well.
  const int answers = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  answers_ = answers >= 0 ? ::fdopen(answers, "w") : nullptr;
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) == 0) {
    stopRead_ = stop[0];
    stopWrite_ = stop[1];
  }
  // Started last, since Read uses the pipe ends set above.
  reader_ = std::thread([this] { Read(); });
}

Control::~Control() {
  if (stopWrite_ >= 0) {
    const char wake = 0;
    // The byte wakes the reader out of poll. The pipe is closed only after the join, so the reader
    // never polls a closed descriptor.
    [[maybe_unused]] const ssize_t n = ::write(stopWrite_, &wake, 1);
  }
  reader_.join();
  for (const int fd : {stopRead_, stopWrite_})
    if (fd >= 0) ::close(fd);
  if (answers_) std::fclose(answers_);
}

void Control::Read() {
  std::string line;
  bool overlong = false;  // the rest of a line too long to take is skipped
  size_t refused = 0;     // lines refused since the last post, answered in their turn
  // The refusals of a run take one post, so what waits for the main thread stays bounded.
  auto answerRefused = [&] {
    if (refused > 0) share_.Post([this, n = std::exchange(refused, 0)] { Refuse(n); }, 0);
  };
  // Queues work, or counts the line as refused when the share is full. Earlier refusals are posted
  // first to keep answers in input order: three refused lines and then an accepted one give three
  // errors, then its answer.
  auto take = [&](std::function<void()> work, size_t bytes, bool neverRefused = false) {
    if (!neverRefused && share_.full()) {
      ++refused;
      return;
    }
    answerRefused();
    share_.Post(std::move(work), bytes);
  };
  char buffer[4096];
  for (;;) {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (::poll(watched, stopRead_ >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before the input is read, so a stop request wins over waiting commands.
    if (watched[1].revents) return;
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The end of the input changes nothing: the program runs on.
    if (n <= 0) return;
    for (const char c : std::string_view(buffer, static_cast<size_t>(n))) {
      if (c != '\n') {
        // A line of exactly kMaxLine bytes is still taken; the next byte makes it overlong. The
        // error is queued at that point, once per line.
        if (!overlong && line.size() < kMaxLine) {
          line.push_back(c);
        } else if (!overlong) {
          overlong = true;
          line.clear();
          take(
              [this] { Error("a command is at most " + std::to_string(kMaxLine) + " bytes long"); },
              0);
        }
        continue;
      }
      // This newline ends an overlong line, which already has its answer.
      if (std::exchange(overlong, false)) continue;
      const std::vector<std::string_view> words = Words(line);
      // The word count, the quit test and the size are all worked out before the line is moved
      // away, as words points into it.
      const bool quit = words.size() == 1 && words[0] == "quit";
      const size_t bytes = line.size() + kCommandOverhead;
      take([this, command = std::move(line)] { Run(command); }, bytes, quit);
      line.clear();
      // Nothing after quit is read: it runs once the commands before it have, however much
      // input follows.
      if (quit) return;
    }
    // Without this, a controller that waits for its answers before sending more would never hear
    // of refusals at the end of a burst.
    answerRefused();  // before waiting for more input
  }
}

// One error for each dropped line, so that answers can still be matched to lines by counting.
void Control::Refuse(size_t count) {
  for (size_t i = 0; i < count; ++i)
    Error("too many commands are waiting (" + std::to_string(kMaxPendingCommands) +
          "); this one is dropped");
}

void Control::Run(std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  // A blank line gives an empty command and ends up as an unknown one, so it is answered too.
  const std::string_view command = words.empty() ? std::string_view() : words[0];
  const int64_t frame = engine::Time::frameCount();
  if (command == "objects" && words.size() == 1) {
    Answer(ShownObjectsJson());
  } else if (command == "tap" && words.size() == 3 && Number(words[1]) && Number(words[2])) {
    const engine::GameObject* tapped = engine::Input::Tap({*Number(words[1]), *Number(words[2])});
    // An empty Json is null: a tap that hits nothing answers "tapped": null and is not an error.
    Answer(Compact({{"frame", frame}, {"tapped", tapped ? Json(HierarchyPath(*tapped)) : Json()}}));
  } else if (command == "tap") {
    Error(
        "tap needs two numbers, the screen point's X and Y in pixels from the bottom left: "
        "\"tap 360 640\", not \"" +
        std::string(Trim(line)) + "\"");
  } else if (command == "screenshot") {
    // Cut from the line, not from words, so a name keeps its inner spaces: "screenshot my
    // shot.png" writes "my shot.png".
    const std::string file(Trim(Trim(line).substr(command.size())));
    if (file.empty()) return Error("screenshot needs a file name: \"screenshot FILE\"");
    // The callback owns a copy of the name and reads the frame count afresh, since frame is the
    // count at which the command ran.
    if (!host_.ScreenshotNextFrame(file, [this, file](bool written) {
          if (written)
            Answer(Compact({{"frame", engine::Time::frameCount()}, {"screenshot", file}}));
          else
            Error("cannot write the screenshot " + file);
        }))
      Error("screenshot needs the window; the program runs headless");
  } else if (command == "quit" && words.size() == 1) {
    engine::Application::Quit();
    Answer(Compact({{"frame", frame}, {"quit", true}}));
  } else if (command == "objects" || command == "quit") {
    // Reached only with extra words. Read does not take "quit now" for a quit either, so it goes
    // on reading.
    Error(std::string(command) + " takes nothing after it");
  } else {
    Error("unknown command \"" + std::string(Trim(line)) +
          "\" (the commands: objects, tap X Y, screenshot FILE, quit)");
  }
}

void Control::Answer(const std::string& json) {
  if (!answers_) return;
  std::fputs(json.c_str(), answers_);
  std::fputc('\n', answers_);
  // Output to a pipe is normally buffered in blocks; the flush hands over each answer at once.
  std::fflush(answers_);
}

void Control::Error(const std::string& message) { Answer(Compact({{"error", message}})); }

}  // namespace porrel::app
