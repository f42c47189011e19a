/*
 * Keeps at most one scene per template id and passes start, continue and stop on to it. The mutex
 * covers the token, the delegate, the scene map and the counter; it is released before any scene
 * method runs, since scenes come back for the token and delegate through the same lock. After
 * destroy() sets its flag, the public operations on scenes and tokens return at once.
 */
#include "sdk/NumberAuth/NumberAuthHandler.h"

#include <utility>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "sdk/NumberAuth/NumberAuthScene.h"

namespace numberauth {

NumberAuthHandler::NumberAuthHandler(std::shared_ptr<NumberAuthToken> token, std::string schemeCode)
    : schemeCode_(std::move(schemeCode)), token_(std::move(token)) {}

NumberAuthHandler::~NumberAuthHandler() = default;

void NumberAuthHandler::setVerifyDelegate(std::weak_ptr<NumberAuthVerifyDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<NumberAuthVerifyDelegate> NumberAuthHandler::verifyDelegate() const {
  std::lock_guard lock(mutex_);
  // Null once the delegate is gone; otherwise the caller's pointer keeps it alive through the
  // callback.
  return delegate_.lock();
}

std::shared_ptr<NumberAuthToken> NumberAuthHandler::token() const {
  std::lock_guard lock(mutex_);
  return token_;
}

void NumberAuthHandler::setToken(std::shared_ptr<NumberAuthToken> token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
}

void NumberAuthHandler::replaceToken(std::shared_ptr<NumberAuthToken> token) {
  if (isDestroyed()) return;
  setToken(std::move(token));
}

std::string NumberAuthHandler::nextMaskedToken(const std::string& templateId) {
  std::lock_guard lock(mutex_);
  // One counter serves all templates and rises before use: a first call for "A" gives MT-A-1, a
  // following one for "B" gives MT-B-2.
  return "MT-" + templateId + "-" + std::to_string(++verifications_);
}

void NumberAuthHandler::startScene(const std::string& templateId,
                                   std::shared_ptr<UIViewController> viewController,
                                   std::weak_ptr<NumberAuthPageDelegate> pageDelegate) {
  if (isDestroyed()) return;
  // The scene holds the handler weakly because the handler's map owns the scene; a strong pointer
  // would make a cycle.
  auto scene = std::make_shared<NumberAuthScene>(weak_from_this(), templateId, viewController,
                                                 std::move(pageDelegate));
  std::shared_ptr<NumberAuthScene> replaced;
  {
    std::lock_guard lock(mutex_);
    replaced = std::exchange(scenes_[templateId], scene);
  }
  if (replaced) replaced->stop();
  scene->start();
}

void NumberAuthHandler::continueScene(const std::string& templateId, bool success) {
  if (isDestroyed()) return;
  std::shared_ptr<NumberAuthScene> scene;
  {
    std::lock_guard lock(mutex_);
    if (auto it = scenes_.find(templateId); it != scenes_.end()) scene = it->second;
  }
  // A scene that finished by itself can still be in the map; resolveHalfway() ignores it by its
  // state.
  if (scene) scene->resolveHalfway(success);
}

void NumberAuthHandler::stopScene(const std::string& templateId) {
  if (isDestroyed()) return;
  std::shared_ptr<NumberAuthScene> scene;
  {
    std::lock_guard lock(mutex_);
    if (auto it = scenes_.find(templateId); it != scenes_.end()) {
      // Moved out before the erase, so the scene outlives its map entry and is stopped after the
      // lock is released.
      scene = std::move(it->second);
      scenes_.erase(it);
    }
  }
  if (scene) scene->stop();
}

void NumberAuthHandler::destroy() {
  // Only the first call gets past the exchange, so the scenes are stopped once.
  if (destroyed_.exchange(true)) return;
  std::map<std::string, std::shared_ptr<NumberAuthScene>> scenes;
  {
    std::lock_guard lock(mutex_);
    scenes.swap(scenes_);
  }
  for (auto& [id, scene] : scenes) scene->stop();
}

}  // namespace numberauth
