#include "ScriptHost/ScriptInbox.h"

#include "Dispatch/Dispatch.h"

namespace orvanta {

std::shared_ptr<ScriptInbox> ScriptInbox::make() {
  static std::mutex mutex;
  static auto& kept = *new std::vector<std::shared_ptr<ScriptInbox>>();
  std::shared_ptr<ScriptInbox> inbox(new ScriptInbox());
  std::lock_guard lock(mutex);
  kept.push_back(inbox);
  return inbox;
}

void ScriptInbox::open(std::shared_ptr<DispatchQueue> queue, std::function<void()> drain) {
  queue->setSource(std::move(drain));
  std::lock_guard lock(mutex_);
  queue_ = std::move(queue);
  // It trades its storage with the engine's batch on every drain, so both start sized.
  messages_.reserve(256);
}

bool ScriptInbox::post(ScriptMessage message) {
  std::shared_ptr<DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    if (!queue_) return false;
    messages_.push_back(std::move(message));
    if (drainPosted_) return true;
    drainPosted_ = true;
    queue = queue_;
  }
  // Signalled outside the lock, which the JS thread takes to drain: it waits only for the
  // message. A drain after close() finds the engine gone or the inbox empty.
  queue->signalSource();
  return true;
}

void ScriptInbox::take(std::vector<ScriptMessage>& into) {
  std::lock_guard lock(mutex_);
  into.swap(messages_);
  drainPosted_ = false;
}

void ScriptInbox::close() {
  std::shared_ptr<DispatchQueue> queue;
  std::vector<ScriptMessage> messages;
  {
    std::lock_guard lock(mutex_);
    queue = std::move(queue_);
    messages.swap(messages_);
  }
  // Released outside the lock: they may hold the last references to module objects.
}

}  // namespace orvanta
