// The frame. Engine::Tick calls each system of the engine itself, in the order written here;
// what a library adds on top of the engine (Engine::AddPhaseHook) runs in its phase after the
// engine's own work of that phase. Drawing is such an addition: the window adds it when it
// opens, and a program without a window draws nothing.
#include "engine/core/engine.h"
#include "engine/content/content.h"
#include "engine/core/dispatcher.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/flow/fsm.h"
#include "engine/net/web_request.h"
#include "engine/tasks/task.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/text_renderer.h"

namespace engine {

void Engine::Tick(float dt) {
  World& w = World::Get();
  w.inFrame = true;

  w.phase = Phase::Time;
  Time::Advance(dt);
  Input::BeginFrame();  // the key presses since the last frame are this frame's
  detail::RunPhaseHooks(Phase::Time);

  w.phase = Phase::Dispatch;
  size_t arrivals = w.StartMark();
  Dispatcher::RunPending();       // work that other threads handed over
  WebRequest::DeliverFinished();  // before the content, so that a download finished now
  Content::Dispatch();            // completes its load in this frame
  detail::RunPhaseHooks(Phase::Dispatch);

  // What the dispatch made (a screen from a loaded template) starts now, before anything draws
  // it; the rest starts in the first frame after it became enabled.
  w.phase = Phase::Start;
  w.RunStartsSince(arrivals);
  w.RunStarts();
  detail::RunPhaseHooks(Phase::Start);

  w.phase = Phase::Update;
  w.RunUpdates();
  detail::RunPhaseHooks(Phase::Update);

  w.phase = Phase::Tasks;
  TaskScheduler::RunTasksPhase();
  detail::RunPhaseHooks(Phase::Tasks);

  // The loads that the frame's own steps asked for (a reply that a task awaited opens the next
  // screen) complete in this frame too, never inside the call that asked, and what they make
  // starts before it is drawn.
  w.phase = Phase::Dispatch;
  arrivals = w.StartMark();
  Content::Dispatch();
  w.phase = Phase::Start;
  w.RunStartsSince(arrivals);

  w.phase = Phase::Tweens;
  Tweens::AdvanceAll();
  detail::RunPhaseHooks(Phase::Tweens);

  w.phase = Phase::LateUpdate;
  w.RunLateUpdates();
  detail::RunPhaseHooks(Phase::LateUpdate);

  // Root canvases to the screen, then the layout groups, then the texts, whose rectangles the
  // groups may have moved.
  w.phase = Phase::Layout;
  Canvas::ForEach([](Canvas* c) { c->FitToScreenIfChanged(); });
  LayoutGroup::LayoutAll();
  TextRenderer::UpdateChanged();
  detail::RunPhaseHooks(Phase::Layout);

  w.phase = Phase::EndOfFrame;
  TaskScheduler::RunEndOfFrame();
  detail::RunPhaseHooks(Phase::EndOfFrame);

  // What is freed may destroy more (a task's locals, a copy's template): round again until
  // nothing is left.
  do {
    w.phase = Phase::Destroy;
    w.RunDestroys();
    TaskScheduler::SweepOwnerless();
    Content::SweepDestroyed();
    Fsm::DropRetired();
    detail::RunPhaseHooks(Phase::Destroy);
  } while (w.HasPendingDestroys());

  w.phase = Phase::Render;
  detail::RunPhaseHooks(Phase::Render);
  w.inFrame = false;
}

}  // namespace engine
