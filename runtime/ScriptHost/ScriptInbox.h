#pragma once
// Inbox: what other threads leave for the JS thread. Internal to the script host.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ScriptInterface/NativeModuleHost.h"
#include "ScriptInterface/ScriptValue.h"

class DispatchQueue;

namespace orvanta {

struct SettlementMessage {
  std::uint64_t call;
  ScriptSettlement settlement;
};
struct EventMessage {
  std::string module;
  std::string event;
  ScriptValue body;
};
struct URLMessage {
  std::string url;
};
// A view of the script's screen fired (a button tapped, a field's text changed): run the handler
// the script gave it, with the field's text where there is one.
struct PressMessage {
  std::int64_t handler;
  std::optional<std::string> text;
};
using ScriptMessage = std::variant<SettlementMessage, EventMessage, URLMessage, PressMessage>;

// Settlements, events and URLs from any thread. Only the message that finds the inbox empty
// signals the JS queue's source, the drain, so a burst of settlements costs one wake-up.
class ScriptInbox {
 public:
  // Never destroyed: a call's settlement refers to its inbox by address (no count to move
  // between threads on every call), and a module may keep that callback as long as it likes.
  static std::shared_ptr<ScriptInbox> make();

  void open(std::shared_ptr<DispatchQueue> queue, std::function<void()> drain);

  // False once closed; the message is dropped.
  bool post(ScriptMessage message);

  // JS thread. `into` must be empty; it leaves its capacity behind for the next batch.
  void take(std::vector<ScriptMessage>& into);

  void close();

 private:
  ScriptInbox() = default;

  std::mutex mutex_;                      // guards everything below
  std::shared_ptr<DispatchQueue> queue_;  // null once closed
  std::vector<ScriptMessage> messages_;
  bool drainPosted_ = false;
};

}  // namespace orvanta
