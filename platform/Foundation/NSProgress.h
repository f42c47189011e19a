#pragma once
// How far a piece of work has come, and the way to ask it to stop. Any thread: the work updates
// it on its own thread while its requester reads or cancels it on another.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Foundation/NSObject.h"

class NSProgress : public NSObject {
 public:
  static std::shared_ptr<NSProgress> progressWithTotalUnitCount(std::int64_t total);

  std::int64_t totalUnitCount() const;
  void setTotalUnitCount(std::int64_t total);
  std::int64_t completedUnitCount() const;
  void setCompletedUnitCount(std::int64_t completed);
  // completed / total, 0 while the total is not above 0.
  double fractionCompleted() const;
  // Finished once the completed count has reached a total above 0.
  bool isFinished() const;

  bool isCancellable() const;
  void setCancellable(bool cancellable);
  bool isCancelled() const;
  // Marks the progress cancelled and runs the cancellation handler once, on the calling thread.
  // Cancelling again, or cancelling a progress that is not cancellable, does nothing.
  void cancel();
  // Run once when the progress is cancelled; at once, on the calling thread, when it already is.
  void setCancellationHandler(std::function<void()> handler);

 private:
  mutable std::mutex mutex_;  // guards every field below
  std::int64_t total_ = 0;
  std::int64_t completed_ = 0;
  bool cancellable_ = true;
  bool cancelled_ = false;
  std::function<void()> cancellationHandler_;
};
