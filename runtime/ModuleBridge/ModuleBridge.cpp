#include "ModuleBridge/ModuleBridge.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "Dispatch/Dispatch.h"

namespace orvanta {

namespace {

// Never destroyed: whatever was left running may use these until the process ends.
template <class... T>
void abandon(T&&... objects) {
  static std::mutex mutex;
  static auto& kept = *new std::vector<std::shared_ptr<void>>();
  std::lock_guard lock(mutex);
  (kept.push_back(std::make_shared<std::decay_t<T>>(std::forward<T>(objects))), ...);
}

// "Module.function" kept for the life of the process: a call's work refers to its function's
// name rather than copying it (a copy was an allocation on the JS thread freed on the module's
// queue, for every call), and may run after the bridge is gone. A few hundred names at most.
const std::string& internName(std::string name) {
  static std::mutex mutex;
  static auto& names = *new std::set<std::string>();
  std::lock_guard lock(mutex);
  return *names.insert(std::move(name)).first;
}

// Never destroyed, for the same reason: a module's weak reference the calls' work refers to. It
// keeps only the module's count block (and storage, made with it) once the module is released.
const std::weak_ptr<Module>& keepWeakly(const std::shared_ptr<Module>& module) {
  static std::mutex mutex;
  static auto& kept = *new std::deque<std::weak_ptr<Module>>();
  std::lock_guard lock(mutex);
  return kept.emplace_back(module);
}

}  // namespace

std::shared_ptr<ModuleBridge> ModuleBridge::create(
    const std::shared_ptr<ModulesProvider>& provider) {
  auto bridge = std::make_shared<ModuleBridge>();
  bridge->context_ = std::make_shared<AppContext>();
  if (!provider) return bridge;
  for (auto& entry : provider->moduleList()) {
    auto module = entry.moduleClass.create(bridge->context_);
    ModuleDefinition definition = module->definition();
    const std::string name = entry.name.value_or(definition.scriptName());
    module->bind(name, definition.events());

    NativeModuleDescription description{name, {}, definition.events(), {}, {}};
    std::vector<const std::string*> qualified;
    for (const auto& function : definition.functions()) {
      description.functions.push_back(function.name());
      description.synchronous.push_back(function.isSynchronous());
      description.secretArguments.push_back(function.secretArguments());
      qualified.push_back(&internName(name + "." + function.name()));
    }
    bridge->context_->modules_.push_back(module);
    bridge->descriptions_.push_back(std::move(description));
    bridge->qualifiedNames_.push_back(std::move(qualified));
    const auto* weakModule = &keepWeakly(module);
    bridge->entries_.push_back({std::move(module), std::move(definition), weakModule});
  }
  return bridge;
}

void ModuleBridge::call(std::size_t module, std::size_t function, ScriptArray arguments,
                        SettleCallback settle) {
  Promise promise(std::move(settle));
  if (module >= entries_.size() || function >= entries_[module].definition.functions().size()) {
    std::move(promise).reject("ERR_UNKNOWN_FUNCTION", "No such native function");
    return;
  }
  const auto& entry = entries_[module];
  const auto& definition = entry.definition.functions()[function];
  if (definition.isSynchronous()) {
    // Called as an async one, it settles before call returns.
    ScriptSettlement settlement = callSynchronously(module, function, arguments);
    if (settlement.fulfilled) return std::move(promise).resolve(std::move(settlement.value));
    return std::move(promise).reject(std::move(settlement.error.code),
                                     std::move(settlement.error.message));
  }
  DispatchQueue::Work work;
  try {
    // The work holds the module weakly: a call still queued when the bridge releases the modules
    // rejects instead of running on a module that is gone.
    work = definition.prepare(std::move(arguments), *qualifiedNames_[module][function], *entry.weakModule,
                              promise);
  } catch (const Exception& e) {
    std::move(promise).reject(e);
    return;
  }
  definition.queue()->async(std::move(work));
}

ScriptSettlement ModuleBridge::callSynchronously(std::size_t module, std::size_t function,
                                                 ScriptArray& arguments) {
  if (module >= entries_.size() || function >= entries_[module].definition.functions().size() ||
      !entries_[module].definition.functions()[function].isSynchronous())
    return {false, {}, {"ERR_UNKNOWN_FUNCTION", "No such synchronous native function"}};
  // The module needs no protector: the bridge releases its modules only after the script has
  // stopped, and this runs on the script's thread.
  const auto& qualifiedName = *qualifiedNames_[module][function];
  try {
    return {true, entries_[module].definition.functions()[function].invoke(arguments, qualifiedName),
            {}};
  } catch (const Exception& e) {
    return {false, {}, {e.code(), e.reason()}};
  } catch (const NSError& e) {
    return {false, {}, {scriptErrorCode(e), e.localizedDescription()}};
  } catch (...) {
    // The failure's own text may hold what the caller passed in; it stays native.
    return {false, {}, {"ERR_UNEXPECTED", qualifiedName + " failed unexpectedly"}};
  }
}

void ModuleBridge::setEventSink(EventSink sink) {
  std::lock_guard lock(context_->sinkMutex_);
  context_->sink_ = std::move(sink);
}

void ModuleBridge::shutdown(std::chrono::milliseconds turn) {
  dispatchAssertMainThread("ModuleBridge::shutdown");
  std::vector<std::function<void()>> hooks;
  for (const auto& entry : entries_)
    if (entry.definition.destroyHook()) hooks.push_back(entry.definition.destroyHook());

  // Set by a marker the bridge thread posts to the main queue after the last hook: it runs after
  // everything the hooks posted there, and its posting wakes the main queue at once. Shared with
  // the bridge thread, which may outlive this call.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread bridgeThread([hooks = std::move(hooks), done] {
    for (const auto& hook : hooks) hook();
    DispatchQueue::main()->async([done] { *done = true; });
  });
  // The hooks may post to the main queue and wait for it, so it keeps running meanwhile.
  RunLoop::runUntil([&] { return done->load(); }, turn);
  setEventSink(nullptr);
  if (!done->load()) {
    // A hook that has not returned may still use its module, so the modules stay as they are.
    bridgeThread.detach();
    std::fprintf(stderr, "Orvanta: the modules did not shut down within %lld ms; leaving them\n",
                 static_cast<long long>(turn.count()));
    abandon(std::move(entries_), context_);
    return;
  }
  bridgeThread.join();
  context_->modules_.clear();
  entries_.clear();
}

}  // namespace orvanta
