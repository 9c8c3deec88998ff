#include "app/control.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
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

std::string Compact(const Json& json) {
  // Text from content is not always valid UTF-8; the answer still is.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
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
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// The text a player reads on the graphic, tags taken out; empty for any other graphic.
std::string ShownText(engine::Graphic& graphic) {
  if (auto* plain = dynamic_cast<engine::Text*>(&graphic)) return plain->text();
  auto* rich = dynamic_cast<engine::TextRenderer*>(&graphic);
  if (!rich) return {};
  // Laid out afresh: a text changed in this frame has not been laid out by the layout phase.
  engine::TextInfo info;
  const engine::RectTransform* rect = graphic.gameObject()->rectTransform();
  const engine::FontAsset* font = rich->font();
  engine::LayOutText(rich->text(), font ? font->sourceFontFile() : nullptr, rich->fontSize(),
                     rect ? rect->rect() : engine::Rect{}, rich->alignment(),
                     engine::Color32::From(rich->color()), true, info);
  std::string shown;
  for (const engine::TextCharacterInfo& character : info.characterInfo)
    engine::AppendUtf8(shown, character.character);
  return shown;
}

// Whether a player sees the graphic or can tap it, as the renderer and the raycast decide.
bool SeenOrTappable(engine::Graphic& graphic) {
  engine::Canvas* canvas = graphic.canvas();
  if (!canvas || dynamic_cast<engine::WorldText*>(&graphic)) return false;
  const engine::Rect area = graphic.gameObject()->rectTransform()->rect();
  if (!(area.width > 0 && area.height > 0)) return false;
  const bool tappable = graphic.raycastTarget() && canvas->raycasterCount() > 0;
  const bool drawn = graphic.combinedAlpha() > 0 &&
                     (dynamic_cast<engine::Image*>(&graphic) || !ShownText(graphic).empty());
  return drawn || (tappable && engine::CanvasGroup::GroupsBlockRaycasts(graphic.gameObject()));
}

struct Shown {
  engine::GameObject* object;
  int sortingOrder;
};

Json Describe(engine::GameObject& object) {
  engine::Vector3 corners[4];
  object.rectTransform()->GetWorldCorners(corners);
  float left = corners[0].x, right = left, bottom = corners[0].y, top = bottom;
  for (const engine::Vector3& c : corners) {
    left = std::min(left, c.x);
    right = std::max(right, c.x);
    bottom = std::min(bottom, c.y);
    top = std::max(top, c.y);
  }
  engine::Button* button = nullptr;
  object.ForEachComponent<engine::Button>([&](engine::Button* b) {
    if (!button && b->enabled()) button = b;
  });
  Json json = {
      {"path", HierarchyPath(object)}, {"name", object.name()},
      {"x", (left + right) / 2},       {"y", (bottom + top) / 2},
      {"width", right - left},         {"height", top - bottom},
      {"button", button != nullptr},   {"interactable", button && button->IsInteractable()}};
  std::string sprite, text;
  std::optional<float> alpha;
  object.ForEachComponent<engine::Graphic>([&](engine::Graphic* g) {
    if (!g->enabled()) return;
    if (!alpha) alpha = g->combinedAlpha();
    if (auto* image = dynamic_cast<engine::Image*>(g); image && image->sprite() && sprite.empty())
      sprite = image->sprite()->name();
    if (text.empty()) text = ShownText(*g);
  });
  if (!sprite.empty()) json["sprite"] = sprite;
  if (!text.empty()) json["text"] = text;
  // Thousandths: a fade is seen as it goes, and a shown object reads exactly 1 or leaves it out.
  if (alpha && *alpha < 1) json["alpha"] = std::round(*alpha * 1000) / 1000;
  return json;
}

}  // namespace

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
  const int answers = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  answers_ = answers >= 0 ? ::fdopen(answers, "w") : nullptr;
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) == 0) {
    stopRead_ = stop[0];
    stopWrite_ = stop[1];
  }
  reader_ = std::thread([this] { Read(); });
}

Control::~Control() {
  if (stopWrite_ >= 0) {
    const char wake = 0;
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
    if (watched[1].revents) return;
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The end of the input changes nothing: the program runs on.
    if (n <= 0) return;
    for (const char c : std::string_view(buffer, static_cast<size_t>(n))) {
      if (c != '\n') {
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
      if (std::exchange(overlong, false)) continue;
      const std::vector<std::string_view> words = Words(line);
      const bool quit = words.size() == 1 && words[0] == "quit";
      const size_t bytes = line.size() + kCommandOverhead;
      take([this, command = std::move(line)] { Run(command); }, bytes, quit);
      line.clear();
      // Nothing after quit is read: it runs once the commands before it have, however much
      // input follows.
      if (quit) return;
    }
    answerRefused();  // before waiting for more input
  }
}

void Control::Refuse(size_t count) {
  for (size_t i = 0; i < count; ++i)
    Error("too many commands are waiting (" + std::to_string(kMaxPendingCommands) +
          "); this one is dropped");
}

void Control::Run(std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  const std::string_view command = words.empty() ? std::string_view() : words[0];
  const int64_t frame = engine::Time::frameCount();
  if (command == "objects" && words.size() == 1) {
    Answer(ShownObjectsJson());
  } else if (command == "tap" && words.size() == 3 && Number(words[1]) && Number(words[2])) {
    const engine::GameObject* tapped = engine::Input::Tap({*Number(words[1]), *Number(words[2])});
    Answer(Compact({{"frame", frame}, {"tapped", tapped ? Json(HierarchyPath(*tapped)) : Json()}}));
  } else if (command == "tap") {
    Error(
        "tap needs two numbers, the screen point's X and Y in pixels from the bottom left: "
        "\"tap 360 640\", not \"" +
        std::string(Trim(line)) + "\"");
  } else if (command == "screenshot") {
    const std::string file(Trim(Trim(line).substr(command.size())));
    if (file.empty()) return Error("screenshot needs a file name: \"screenshot FILE\"");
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
  std::fflush(answers_);
}

void Control::Error(const std::string& message) { Answer(Compact({{"error", message}})); }

}  // namespace porrel::app
