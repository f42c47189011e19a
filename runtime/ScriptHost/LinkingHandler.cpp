/*
 * Passes links from the application's two entry points to observers held in a process-wide
 * registry. Both overloads filter their input and end in deliver, which copies the observers under
 * the lock, calls them outside it and reports whether one took the URL. Whoever adds an observer
 * must keep the token to remove it again.
 */
#include "ScriptHost/LinkingHandler.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace orvanta {

namespace {

struct ObserverRegistry {
  std::mutex mutex;  // guards observers and nextToken
  std::vector<std::pair<int, LinkingHandler::Observer>> observers;
  // Starts at 1, so the 0 that addObserver returns for an empty observer matches no entry.
  int nextToken = 1;
};

// Never destroyed: a host stopped during static destruction still unregisters safely.
ObserverRegistry& registry() {
  static auto& instance = *new ObserverRegistry();
  return instance;
}

// Silent without an application or its verbose launch argument.
void diagnose(const std::shared_ptr<UIApplication>& application, const std::string& line) {
  if (!application || !application->launchArguments().verbose) return;
  std::fprintf(stderr, "Orvanta: %s\n", line.c_str());
}

// Only the scheme is shown: the rest of a URL may carry a token.
std::string describe(const NSURL& url) {
  return "a URL with scheme \"" + url.scheme() + "\"";
}

bool deliver(const std::shared_ptr<UIApplication>& application, const std::shared_ptr<NSURL>& url,
             const char* source) {
  std::vector<LinkingHandler::Observer> observers;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A copy, so an observer removed after this point is still called in this delivery.
    for (const auto& [token, observer] : r.observers) observers.push_back(observer);
  }
  // Called outside the lock, so an observer may add or remove observers.
  bool taken = false;
  // The call stands before the ||, so a link already taken still reaches the remaining observers.
  for (const auto& observer : observers) taken = observer(url) || taken;
  diagnose(application,
           std::string(source) + ": " + describe(*url) +
               (taken ? " was passed to the script" : " was not taken: no script host is running"));
  return taken;
}

}  // namespace

bool LinkingHandler::application(const std::shared_ptr<UIApplication>& application,
                                 const std::shared_ptr<NSURL>& url,
                                 const UIApplicationOpenURLOptions&) {
  if (!url) return false;
  return deliver(application, url, "URL open");
}

bool LinkingHandler::application(const std::shared_ptr<UIApplication>& application,
                                 const std::shared_ptr<NSUserActivity>& activity,
                                 const UIUserActivityRestorationHandler&) {
  if (!activity) return false;
  if (activity->activityType() != NSUserActivityTypeBrowsingWeb) {
    diagnose(application, "user activity of type \"" + activity->activityType() +
                              "\" ignored: not web browsing");
    return false;
  }
  if (!activity->webpageURL()) {
    diagnose(application, "web-browsing user activity ignored: it has no web page URL");
    return false;
  }
  return deliver(application, activity->webpageURL(), "user activity");
}

int LinkingHandler::addObserver(Observer observer) {
  // An empty std::function would throw when deliver called it.
  if (!observer) return 0;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const int token = r.nextToken++;
  r.observers.emplace_back(token, std::move(observer));
  return token;
}

// An unknown token, 0 included, removes nothing.
void LinkingHandler::removeObserver(int token) {
  // Declared before the lock, so it goes after the lock is released: destroying the observer's
  // captures may run code that calls back into this class, and the mutex is not recursive.
  Observer removed;  // destroyed outside the lock
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto it = r.observers.begin(); it != r.observers.end(); ++it) {
    if (it->first == token) {
      removed = std::move(it->second);
      r.observers.erase(it);
      return;
    }
  }
}

}  // namespace orvanta
