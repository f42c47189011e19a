#include "ScriptHost/ScriptRuntime.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "ProcessExit/ProcessExit.h"
#include "ScriptHost/LinkingHandler.h"
#include "ScriptHost/ScriptEngine.h"
#include "ScriptHost/ScriptInbox.h"
#include "UIKit/UIApplication.h"

namespace orvanta {

namespace {

// A stuck script cannot be torn down, and destroying its queue or engine would wait for it or
// touch its context from the wrong thread; they stay alive until the process ends. So do those of
// a script stopped as the process ends, which would only hold the end. Deliberately never
// destroyed, so exit does not wait for their threads either.
void abandon(std::shared_ptr<DispatchQueue> queue, std::shared_ptr<ScriptEngine> engine) {
  static std::mutex mutex;
  static auto& abandoned = *new std::vector<std::shared_ptr<void>>();
  std::lock_guard lock(mutex);
  abandoned.push_back(std::move(queue));
  abandoned.push_back(std::move(engine));
}

}  // namespace

ScriptRuntime::ScriptRuntime(Options options)
    : modules_(options.modules), verbose_(options.verbose) {
  // Asked for from the thread that saw the end, not through the main queue: the exit deadline
  // is armed at once, so a busy or blocked main thread does not hold it.
  const std::weak_ptr<UIApplication> application =
      options.onExit && options.onMemoryCap ? nullptr : UIApplication::sharedApplication();
  if (!options.onExit) {
    options.onExit = [application](int code) {
      if (auto app = application.lock()) app->terminateWithStatus(code);
    };
  }
  if (!options.onMemoryCap) {
    options.onMemoryCap = [application](const std::string& line) {
      if (auto app = application.lock())
        app->terminateWithStatus(1, ProcessEndCause::memoryCap, line);
    };
  }
  const bool observeLinking = options.observeLinking;
  queue_ = DispatchQueue::make("net.orvanta.script", DispatchQoS::userInteractive);
  inbox_ = ScriptInbox::make();
  engine_ = std::make_shared<ScriptEngine>(*queue_, inbox_, std::move(options));
  // Queued first, so whatever the inbox posts later finds the context ready.
  queue_->async([engine = engine_] { engine->start(); });
  inbox_->open(queue_, [weak = std::weak_ptr<ScriptEngine>(engine_)] {
    if (auto engine = weak.lock()) engine->drainInbox();
  });
  if (modules_) {
    modules_->setEventSink(
        [inbox = inbox_](const std::string& module, const std::string& event, ScriptValue body) {
          inbox->post(EventMessage{module, event, std::move(body)});
        });
  }
  if (observeLinking) {
    linkingToken_ =
        LinkingHandler::addObserver([inbox = inbox_](const std::shared_ptr<NSURL>& url) {
          return url && inbox->post(URLMessage{url->absoluteString()});
        });
  }
}

ScriptRuntime::~ScriptRuntime() {
  stop();
}

void ScriptRuntime::run(std::string source, std::string sourceURL, std::string applicationName,
                        ScriptValue props, LoadCompletion done) {
  if (stopped_) {
    if (done) done({LoadResult::Status::failed, "Orvanta: the script host has stopped"});
    return;
  }
  queue_->async([engine = engine_, source = std::make_shared<const std::string>(std::move(source)),
                 sourceURL = std::move(sourceURL), applicationName = std::move(applicationName),
                 props = std::move(props), done = std::move(done)] {
    LoadResult result = engine->load(source, sourceURL, applicationName, props);
    if (done) done(std::move(result));
  });
}

bool ScriptRuntime::deliverURL(std::string url) {
  // stop closes inbox_ but does not reset it, unlike queue_ and engine_, so a late call still has
  // an object to post to.
  return inbox_->post(URLMessage{std::move(url)});
}

bool ScriptRuntime::deliverPress(std::int64_t handler, std::optional<std::string> text) {
  return inbox_->post(PressMessage{handler, std::move(text)});
}

void ScriptRuntime::stop(std::chrono::milliseconds grace) {
  if (stopped_) return;
  stopped_ = true;
  if (linkingToken_) LinkingHandler::removeObserver(std::exchange(linkingToken_, 0));
  inbox_->close();

  struct Latch {
    std::mutex mutex;  // guards done
    std::condition_variable cv;
    bool done = false;
  };
  auto latch = std::make_shared<Latch>();
  // A script past its cap may still be filling memory: it gets a moment (an idle one stops in
  // far less), and the line that said it was ended is all that is said.
  const bool overCap = engine_->memoryCapPassed();
  if (overCap) grace = std::min(grace, std::chrono::milliseconds(100));
  queue_->async([engine = engine_, latch] {
    engine->teardown();
    std::lock_guard lock(latch->mutex);
    latch->done = true;
    latch->cv.notify_all();
  });
  bool finished;
  {
    std::unique_lock lock(latch->mutex);
    finished = latch->cv.wait_for(lock, grace, [&] { return latch->done; });
  }
  if (!finished) {
    if (!overCap)
      ScriptEngine::writeLine(stderr, "Orvanta: the script did not stop within " +
                                        std::to_string(grace.count()) + " ms; leaving it behind");
    abandon(std::move(queue_), std::move(engine_));
    return;
  }
  if (processIsExiting()) {
    // The process ends next: joining the JS thread and unwinding the engine would only hold it.
    abandon(std::move(queue_), std::move(engine_));
  } else {
    // The last reference: joins the JS thread, dropping timers that have not fallen due.
    queue_.reset();
    engine_.reset();
  }
  if (verbose_) ScriptEngine::writeLine(stderr, "Orvanta: script host stopped");
}

}  // namespace orvanta
