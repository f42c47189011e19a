#pragma once
// HTTP requests for the script over libcurl: http and https only, also after redirects, at most
// five redirects, thirty seconds a request, and a response body of at most 16 MiB. Requests run
// one at a time on the module's own queue; the script sees the final response.

#include <atomic>
#include <chrono>
#include <memory>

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

 private:
  ScriptDictionary request(const std::string& url, const std::string& method,
                           const ScriptDictionary& headers, const ScriptBytes& body);

  // Set by the destroy hook so a running transfer ends at once rather than at its timeout. Read
  // by the transfer on queue_, which is declared after it so that it stops first.
  std::atomic<bool> stopping_{false};
  std::shared_ptr<DispatchQueue> queue_ =
      DispatchQueue::make("net.orvanta.fetch.request", DispatchQoS::userInitiated);
};

}  // namespace orvanta
