/*
 * Keeps at most one completion handler per session identifier and calls it once, either when the
 * session finishes or when a newer event replaces it. The main-thread assertions stand in for a
 * lock on the map.
 */
#include "modules/FileSystem/FileSystemBackgroundTransferHandler.h"

#include "Dispatch/Dispatch.h"

namespace orvanta {

void FileSystemBackgroundTransferHandler::application(
    const std::shared_ptr<UIApplication>&, const std::string& identifier,
    const std::function<void()>& completionHandler) {
  dispatchAssertMainThread("FileSystemBackgroundTransferHandler");
  auto& kept = completionHandlers_[identifier];
  // The new handler is stored before the earlier one runs, so a call back into this object finds
  // the map up to date.
  auto earlier = std::exchange(kept, completionHandler);
  if (earlier) earlier();
}

void FileSystemBackgroundTransferHandler::backgroundSessionDidFinishEvents(
    const std::string& identifier) {
  dispatchAssertMainThread("FileSystemBackgroundTransferHandler");
  auto it = completionHandlers_.find(identifier);
  if (it == completionHandlers_.end()) return;
  auto handler = std::exchange(it->second, nullptr);
  // Erased before the call, so the handler sees itself as no longer kept.
  completionHandlers_.erase(it);
  if (handler) handler();
}

bool FileSystemBackgroundTransferHandler::hasCompletionHandler(
    const std::string& identifier) const {
  dispatchAssertMainThread("FileSystemBackgroundTransferHandler");
  auto it = completionHandlers_.find(identifier);
  return it != completionHandlers_.end() && it->second;
}

}  // namespace orvanta
