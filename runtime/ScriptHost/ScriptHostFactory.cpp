/*
 * Takes a launch from bundle path to running script on the main thread: asks the delegate for the
 * bundle's URL, reads that file into memory, puts a root view controller in the window, then
 * creates the runtime and hands it the source with the launch options. Failures along the way, and
 * a load failure the runtime reports later, end in one place that tells stderr and the observer
 * and terminates with status 2. The runtime and the screen know each other only through weak
 * references: UI requests travel to the main queue, and presses travel back through a cell filled
 * once the runtime exists.
 */
#include "ScriptHost/ScriptHostFactory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Dispatch/Dispatch.h"
#include "Foundation/FileDescriptor.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "Foundation/RegularFileOpen.h"
#include "Foundation/NSUserActivity.h"
#include "ScriptHost/ScriptRuntime.h"
#include "ScriptUI/ScriptRootViewController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationLaunchOptionsKey.h"
#include "UIKit/UIWindow.h"

namespace orvanta {

namespace {

// Far beyond any real bundle; keeps a wrong path (a disk image, a device) from being read whole.
constexpr std::uintmax_t kMaxBundleBytes = 256u << 20;

// `line` starts with "Orvanta: ". Main thread.
void failStart(const std::string& line, const std::weak_ptr<ScriptRunObserver>& weakObserver) {
  std::fprintf(stderr, "%s\n", line.c_str());
  if (auto observer = weakObserver.lock()) {
    // Cuts at the first ": " only, so later ones survive: in "Orvanta: cannot load bundle /a.js:
    // no such file" it is found at 7, and the text from 9 on is kept. The observer gets the first
    // line of that as a summary and the whole as detail; without a newline the two are equal.
    const std::string what = line.substr(line.find(": ") + 2);
    observer->scriptDidWrite(true, line);
    observer->scriptDidFail({"the start", what.substr(0, what.find('\n')), what, 2});
  }
  UIApplication::sharedApplication()->terminateWithStatus(2);
}

// Reads the whole file; on failure `error` says why, in words for a person.
bool readBundle(const std::string& path, std::string& out, std::string& error) {
  const auto opening = openRegularFileForReading(path);
  switch (opening.status) {
    case RegularFileOpening::Status::opened:
      break;
    case RegularFileOpening::Status::missing:
      error = "no such file";
      return false;
    case RegularFileOpening::Status::notRegular:
      error = "not a regular file";
      return false;
    case RegularFileOpening::Status::failed:
      error = std::strerror(opening.error);
      return false;
  }
  const FileDescriptor& file = opening.file;
  const struct stat& info = opening.info;
  // Refuses by the reported size before reading anything; the loop below checks again, since a
  // file can grow while it is read.
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxBundleBytes) {
    error = "the file is too large";
    return false;
  }
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    // A signal interrupted the read before any data came; trying again loses nothing.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > kMaxBundleBytes) {
      error = "the file is too large";
      return false;
    }
  }
  // `out` is written only on success, so a failed read leaves the caller's string as it was.
  out = std::move(content);
  return true;
}

// The launch URL: the options' URL, else the web page of a launch web-browsing activity.
std::optional<std::string> initialURLFrom(const std::optional<ScriptLaunchOptions>& options) {
  if (!options) return std::nullopt;
  if (auto it = options->find(UIApplicationLaunchOptionsURLKey.rawValue); it != options->end()) {
    // A value under the URL key that is not an NSURL does not end the search; the user activity is
    // still tried.
    if (auto url = std::dynamic_pointer_cast<NSURL>(it->second)) return url->absoluteString();
  }
  if (auto it = options->find(UIApplicationLaunchOptionsUserActivityDictionaryKey.rawValue);
      it != options->end()) {
    auto activity = std::dynamic_pointer_cast<NSUserActivity>(it->second);
    if (activity && activity->activityType() == NSUserActivityTypeBrowsingWeb &&
        activity->webpageURL())
      return activity->webpageURL()->absoluteString();
  }
  return std::nullopt;
}

// The script's view of the launch options: URLs and strings as strings; objects with no script
// form are left out.
ScriptValue launchOptionsValue(const std::optional<ScriptLaunchOptions>& options) {
  // No options at all gives the script null, while options whose objects have no script form give
  // an empty dictionary.
  if (!options) return nullptr;
  ScriptDictionary dictionary;
  for (const auto& [key, object] : *options) {
    if (auto url = std::dynamic_pointer_cast<NSURL>(object)) {
      dictionary.emplace(key, url->absoluteString());
    } else if (auto text = std::dynamic_pointer_cast<NSString>(object)) {
      dictionary.emplace(key, text->UTF8String());
    }
  }
  return dictionary;
}

// host.ui's requests go to the main queue, in order, where the root view controller carries
// them out; each settles with the depth of the screens' stack.
auto renderOn(const std::shared_ptr<ScriptRootViewController>& root,
              const std::shared_ptr<std::weak_ptr<ScriptRuntime>>& pressTarget) {
  // The controller is held weakly, so a request kept by the runtime does not keep the screen
  // alive.
  return [weakRoot = std::weak_ptr(root), pressTarget](
             ScriptValue request, std::function<void(ScriptSettlement)> settle) {
    DispatchQueue::main()->async(
        [weakRoot, pressTarget, request = std::move(request), settle = std::move(settle)] {
          auto root = weakRoot.lock();
          // Still settles, so that the script's promise is rejected rather than left waiting.
          if (!root)
            return settle({false, {}, {"ERR_UI_NO_SCREEN", "host.ui: the screen is gone"}});
          // Handlers hold the cell, not the runtime: a strong reference would form a cycle through
          // the runtime's own options. A press after the runtime is gone is dropped.
          ScriptHandlerSink handlers = [pressTarget](std::int64_t handler,
                                                     std::optional<std::string> text) {
            if (auto runtime = pressTarget->lock()) runtime->deliverPress(handler, std::move(text));
          };
          const auto outcome =
              root->perform(request, handlers, NSFileManager::defaultManager().containerPath());
          if (outcome.error)
            return settle({false, {}, {outcome.error->code(), outcome.error->what()}});
          settle({true, static_cast<std::int64_t>(outcome.depth), {}});
        });
  };
}

}  // namespace

ScriptHostFactory::ScriptHostFactory(std::shared_ptr<ScriptHostFactoryDelegate> delegate,
                                     Settings settings)
    : delegate_(std::move(delegate)), settings_(std::move(settings)) {}

ScriptHostFactory::~ScriptHostFactory() {
  // The termination observer added in start() shares ownership of the runtime, so releasing
  // runtime_ alone would not stop it.
  if (runtime_) runtime_->stop();
}

void ScriptHostFactory::start(const std::string& moduleName,
                              const std::shared_ptr<UIWindow>& window,
                              const std::optional<ScriptLaunchOptions>& launchOptions) {
  dispatchAssertMainThread("ScriptHostFactory::start");
  // runtime_ is set only after the bundle has been read, so this catches a second call after a
  // start that got that far.
  if (runtime_) {
    std::fprintf(stderr, "Orvanta: the script host has already been started\n");
    return;
  }
  ScriptHostBridge bridge;
  if (settings_.bundlePath && !settings_.bundlePath->empty())
    bridge.setBundleURL(NSURL::fileURLWithPath(*settings_.bundlePath));
  auto url = delegate_ ? delegate_->sourceURLForBridge(bridge) : nullptr;
  // A missing delegate ends here too, which is why delegate_ can be used unchecked further down.
  if (!url) return failStart("Orvanta: no script bundle found", settings_.observer);
  if (!url->isFileURL()) {
    return failStart("Orvanta: cannot load bundle with scheme \"" + url->scheme() +
                         "\": only files can be loaded",
                     settings_.observer);
  }
  const std::string path = url->path();
  std::string source;
  std::string error;
  // Read before the window is touched, so an unreadable bundle never brings up an empty screen.
  if (!readBundle(path, source, error))
    return failStart("Orvanta: cannot load bundle " + path + ": " + error, settings_.observer);

  std::shared_ptr<ScriptRootViewController> root;
  // Without a window `root` stays null and renderUI is left unset below; the script still runs.
  if (window) {
    root = ScriptRootViewController::make(moduleName);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  auto modules = delegate_->createNativeModuleHost();

  ScriptRuntime::Options options;
  options.modules = modules;
  options.initialURL = initialURLFrom(launchOptions);
  options.verbose = settings_.verbose;
  options.observer = settings_.observer;
  // Set once the runtime exists, before any script runs; read on the main thread only.
  auto pressTarget = std::make_shared<std::weak_ptr<ScriptRuntime>>();
  // The callback has to be in the options before the runtime they create exists, hence the shared
  // cell that is filled just after.
  if (root) options.renderUI = renderOn(root, pressTarget);
  runtime_ = std::make_shared<ScriptRuntime>(std::move(options));
  *pressTarget = runtime_;

  // The script goes first: its last callbacks may still call modules, which must still exist.
  // Each gets a bounded turn, so the process ends within its exit deadline.
  UIApplication::sharedApplication()->addWillTerminateObserver([runtime = runtime_, modules] {
    runtime->stop(std::chrono::milliseconds(750));
    if (modules) modules->shutdown();
  });

  runtime_->run(std::move(source), path, moduleName,
                ScriptDictionary{{"launchOptions", launchOptionsValue(launchOptions)}},
                [observer = settings_.observer](ScriptRuntime::LoadResult result) {
                  if (result.status != ScriptRuntime::LoadResult::Status::failed) return;
                  // failStart needs the main thread, so the report is queued there. It captures
                  // the observer and message but not the factory, which may be gone by then.
                  DispatchQueue::main()->async([observer, message = std::move(result.message)] {
                    failStart(message, observer);
                  });
                });
}

}  // namespace orvanta
