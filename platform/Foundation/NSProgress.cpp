/*
 * Shares the state of a running task between the thread doing it and those watching or cancelling
 * it. One mutex guards every field, and each getter locks separately, so two values read in turn
 * may come from different moments. Cancelling only sets a flag and runs the handler; the task has
 * to poll isCancelled and stop itself.
 */
#include "Foundation/NSProgress.h"

#include <utility>

std::shared_ptr<NSProgress> NSProgress::progressWithTotalUnitCount(std::int64_t total) {
  auto progress = std::make_shared<NSProgress>();
  progress->total_ = total;
  return progress;
}

std::int64_t NSProgress::totalUnitCount() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void NSProgress::setTotalUnitCount(std::int64_t total) {
  std::lock_guard lock(mutex_);
  total_ = total;
}

std::int64_t NSProgress::completedUnitCount() const {
  std::lock_guard lock(mutex_);
  return completed_;
}

void NSProgress::setCompletedUnitCount(std::int64_t completed) {
  std::lock_guard lock(mutex_);
  completed_ = completed;
}

double NSProgress::fractionCompleted() const {
  std::lock_guard lock(mutex_);
  return total_ > 0 ? static_cast<double>(completed_) / static_cast<double>(total_) : 0.0;
}

bool NSProgress::isFinished() const {
  std::lock_guard lock(mutex_);
  // A total of 0 or less is not finished, whatever the completed count.
  return total_ > 0 && completed_ >= total_;
}

bool NSProgress::isCancellable() const {
  std::lock_guard lock(mutex_);
  return cancellable_;
}

void NSProgress::setCancellable(bool cancellable) {
  std::lock_guard lock(mutex_);
  cancellable_ = cancellable;
}

bool NSProgress::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void NSProgress::cancel() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || !cancellable_) return;
    cancelled_ = true;
    // Taking the handler out under the lock means that it runs at most once.
    handler = std::exchange(cancellationHandler_, nullptr);
  }
  // Outside the lock: the handler may read the progress.
  if (handler) handler();
}

// Stores the handler for a later cancel, or runs it at once on the calling thread if the cancel
// has already happened, so a late handler is not missed.
void NSProgress::setCancellationHandler(std::function<void()> handler) {
  {
    std::lock_guard lock(mutex_);
    if (!cancelled_) {
      cancellationHandler_ = std::move(handler);
      return;
    }
  }
  if (handler) handler();
}
