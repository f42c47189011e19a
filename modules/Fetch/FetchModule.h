#pragma once
// HTTP requests for the script over libcurl: http and https only, also after redirects, at most
// five redirects, thirty seconds a request, and a response body of at most 16 MiB. Requests run
// one at a time on the module's own queue; the script sees the final response. A request the
// script names with an id can be cancelled by that id, whether it is running or still queued.

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"

namespace orvanta {

class FetchModule : public Module {
 public:
  explicit FetchModule(std::weak_ptr<AppContext> appContext);
  ModuleDefinition definition() override;

  static constexpr std::size_t kMaxBodyBytes = std::size_t{16} << 20;
  static constexpr long kMaxRedirects = 5;
  static constexpr std::chrono::seconds kTimeout{30};
  // Cancellations kept for requests that have not started; older ones are forgotten, so a
  // cancellation that arrives after its request finished costs nothing for long.
  static constexpr std::size_t kMaxEarlyCancellations = 256;

 private:
  ScriptDictionary request(const std::string& url, const std::string& method,
                           const ScriptDictionary& headers, const ScriptBytes& body,
                           const std::optional<std::string>& requestId);
  void cancel(const std::string& requestId);
  // Marks the request as running; throws if it was cancelled before it started.
  void begin(const std::optional<std::string>& requestId);
  void end();

  // Read by the work on the queues below, which are declared after them so that they stop first.
  // Set by the destroy hook so a running transfer ends at once rather than at its timeout.
  std::atomic<bool> stopping_{false};
  // Set when the running request is cancelled; read by its progress callback.
  std::atomic<bool> currentCancelled_{false};
  std::mutex cancelMutex_;  // guards currentRequest_ and cancelledEarly_
  std::optional<std::string> currentRequest_;
  std::deque<std::string> cancelledEarly_;
  std::shared_ptr<DispatchQueue> queue_ =
      DispatchQueue::make("net.orvanta.fetch.request", DispatchQoS::userInitiated);
  std::shared_ptr<DispatchQueue> cancelQueue_ =
      DispatchQueue::make("net.orvanta.fetch.cancel", DispatchQoS::userInitiated);
};

}  // namespace orvanta
