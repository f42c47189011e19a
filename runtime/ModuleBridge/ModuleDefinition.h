#pragma once
// What a module declares to the bridge, in declaration order: its script name, its events, its
// functions (async ones with the queue each runs on, synchronous ones that run on the script's
// thread), and an optional destroy hook.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/ArgumentConversion.h"
#include "ModuleBridge/Exception.h"
#include "ModuleBridge/Promise.h"

namespace orvanta {

class Module;

class FunctionDefinition {
 public:
  // Converts the call's arguments and returns the work that runs the function with them and
  // settles the promise, which it takes over. Throws ArgumentException when the arguments do not
  // fit, and then leaves the promise alone. The work runs the function only while the module is
  // still there, and holds it for the call's length; once the module is gone it rejects. It
  // refers to `qualifiedName` and `module`, which must outlive it.
  using Preparer =
      std::function<DispatchQueue::Work(ScriptArray&& arguments, const std::string& qualifiedName,
                                        const std::weak_ptr<Module>& module, Promise& promise)>;
  // A synchronous function: converts the arguments, runs the function on the calling thread and
  // returns its result. Throws ArgumentException, before the function runs, when the arguments do
  // not fit, and whatever the function throws.
  using Invoker =
      std::function<ScriptValue(ScriptArray& arguments, const std::string& qualifiedName)>;

  FunctionDefinition(std::string name, Preparer preparer)
      : name_(std::move(name)), preparer_(std::move(preparer)) {}
  FunctionDefinition(std::string name, Invoker invoker)
      : name_(std::move(name)), invoker_(std::move(invoker)) {}

  // The queue an async function runs on; the main queue unless declared.
  FunctionDefinition& queue(std::shared_ptr<DispatchQueue> queue) {
    queue_ = std::move(queue);
    return *this;
  }

  const std::string& name() const { return name_; }
  bool isSynchronous() const { return static_cast<bool>(invoker_); }
  // Bit i set when argument i is declared secret: the script host then keeps no copy of it.
  std::uint64_t secretArguments() const { return secretArguments_; }
  FunctionDefinition& secretArguments(std::uint64_t mask) {
    secretArguments_ = mask;
    return *this;
  }
  const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }
  // Async functions only.
  DispatchQueue::Work prepare(ScriptArray&& arguments, const std::string& qualifiedName,
                              const std::weak_ptr<Module>& module, Promise& promise) const {
    return preparer_(std::move(arguments), qualifiedName, module, promise);
  }
  // Synchronous functions only.
  ScriptValue invoke(ScriptArray& arguments, const std::string& qualifiedName) const {
    return invoker_(arguments, qualifiedName);
  }

 private:
  std::string name_;
  Preparer preparer_;
  Invoker invoker_;
  std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::main();
  std::uint64_t secretArguments_ = 0;
};

namespace detail {

template <class T>
struct CallableTraits : CallableTraits<decltype(&T::operator())> {};
template <class C, class R, class... A>
struct CallableTraits<R (C::*)(A...) const> {
  using Result = R;
  using Arguments = std::tuple<std::decay_t<A>...>;
};
template <class C, class R, class... A>
struct CallableTraits<R (C::*)(A...)> : CallableTraits<R (C::*)(A...) const> {};

template <class T>
struct IsSecret : std::false_type {};
template <class S>
struct IsSecret<Secret<S>> : std::true_type {};
template <class S>
struct IsSecret<std::optional<Secret<S>>> : std::true_type {};

// Bit i set when the i-th declared argument is a secret.
template <class Tuple>
struct SecretPositions;
template <class... A>
struct SecretPositions<std::tuple<A...>> {
  static constexpr std::uint64_t value = [] {
    std::uint64_t mask = 0;
    std::size_t i = 0;
    ((mask |= IsSecret<A>::value && i < 64 ? std::uint64_t{1} << i : 0, ++i), ...);
    return mask;
  }();
};

template <class Tuple>
struct EndsWithPromise : std::false_type {};
template <class... A>
requires(sizeof...(A) > 0) struct EndsWithPromise<std::tuple<A...>>
    : std::is_same<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>, Promise> {
};

template <class T>
T convertArgument(ScriptArray& arguments, std::size_t index, const std::string& qualifiedName) {
  if (index >= arguments.size()) {
    if constexpr (IsOptional<T>::value) return T();
    throw ArgumentException(qualifiedName + ": argument " + std::to_string(index + 1) +
                            " is missing; expected " + ScriptArgument<T>::typeName);
  }
  auto converted = ScriptArgument<T>::convert(arguments[index]);
  if (!converted)
    throw ArgumentException(qualifiedName + ": argument " + std::to_string(index + 1) +
                            " must be " + ScriptArgument<T>::typeName);
  return std::move(*converted);
}

template <class Tuple, std::size_t... I>
Tuple convertArguments(ScriptArray& arguments, const std::string& qualifiedName,
                       std::index_sequence<I...>) {
  return Tuple{convertArgument<std::tuple_element_t<I, Tuple>>(arguments, I, qualifiedName)...};
}

// The first N parameter types of a closure, as a tuple of values.
template <std::size_t N, class... A>
auto firstN(std::tuple<A...>) {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return std::tuple<std::tuple_element_t<I, std::tuple<A...>>...>();
  }
  (std::make_index_sequence<N>());
}

// Converts all of a call's arguments to the declared types, or throws the argument error.
template <class Converted>
Converted convertDeclared(ScriptArray& arguments, const std::string& qualifiedName) {
  constexpr std::size_t declared = std::tuple_size_v<Converted>;
  try {
    if (arguments.size() > declared)
      throw ArgumentException(qualifiedName + " takes " + std::to_string(declared) +
                              " arguments but got " + std::to_string(arguments.size()));
    return convertArguments<Converted>(arguments, qualifiedName,
                                       std::make_index_sequence<declared>());
  } catch (const ArgumentException&) {
    wipeArguments(arguments);  // refused arguments may still hold a secret
    throw;
  }
}

// Rejects the promise with the exception being handled. Call only from a catch block.
inline void rejectWithCurrentException(Promise&& promise, const std::string& qualifiedName) {
  try {
    throw;
  } catch (const Exception& e) {
    std::move(promise).reject(e);
  } catch (const NSError& e) {
    std::move(promise).reject(e);
  } catch (...) {
    // The failure's own text may hold what the caller passed in; it stays native.
    std::move(promise).reject("ERR_UNEXPECTED", qualifiedName + " failed unexpectedly");
  }
}

// Runs the closure and settles the promise with its result or its error. A closure that takes
// the promise settles it itself.
template <bool TakesPromise, class Result, class F, class Tuple>
void invokeAndSettle(F& closure, Tuple& arguments, Promise&& promise,
                     const std::string& qualifiedName) {
  if constexpr (TakesPromise) {
    // A handle kept here, so that what the closure throws still becomes the rejection.
    Promise thrown = promise.share();
    try {
      std::apply(closure,
                 std::tuple_cat(std::move(arguments), std::tuple<Promise>(std::move(promise))));
    } catch (...) {
      rejectWithCurrentException(std::move(thrown), qualifiedName);
    }
  } else {
    try {
      if constexpr (std::is_void_v<Result>) {
        std::apply(closure, std::move(arguments));
        std::move(promise).resolve();
      } else {
        std::move(promise).resolve(toScriptValue(std::apply(closure, std::move(arguments))));
      }
    } catch (...) {
      rejectWithCurrentException(std::move(promise), qualifiedName);
    }
  }
}

// The module is gone (the bridge has shut down) before the call could run.
inline void rejectReleased(Promise&& promise, const std::string& qualifiedName) {
  std::move(promise).reject("ERR_MODULE_RELEASED",
                            qualifiedName + " was called after its module was released");
}

}  // namespace detail

class ModuleDefinition {
 public:
  ModuleDefinition& scriptName(std::string name) {
    scriptName_ = std::move(name);
    return *this;
  }
  ModuleDefinition& events(std::vector<std::string> names) {
    events_ = std::move(names);
    return *this;
  }

  // Declares an async function. The closure's parameter types decide how the script's
  // arguments convert; its result is what the call resolves with. A closure whose last
  // parameter is a Promise settles the call itself and its result is ignored.
  template <class F>
  FunctionDefinition& asyncFunction(std::string name, F closure) {
    using Traits = detail::CallableTraits<F>;
    using All = typename Traits::Arguments;
    constexpr bool takesPromise = detail::EndsWithPromise<All>::value;
    constexpr std::size_t total = std::tuple_size_v<All>;
    constexpr std::size_t declared = takesPromise ? total - 1 : total;

    auto preparer = [closure = std::move(closure)](
                        ScriptArray&& arguments, const std::string& qualifiedName,
                        const std::weak_ptr<Module>& module, Promise& promise) -> DispatchQueue::Work {
      using Converted = decltype(detail::firstN<declared>(std::declval<All>()));
      auto converted = detail::convertDeclared<Converted>(arguments, qualifiedName);
      // The module by the address of a reference that lives as long as the process: copying it
      // would move its count between the script's thread and the module's on every call.
      return [closure, converted = std::move(converted), name = &qualifiedName, module = &module,
              promise = std::move(promise)]() mutable {
        const auto protector = module->lock();
        if (!protector) return detail::rejectReleased(std::move(promise), *name);
        detail::invokeAndSettle<takesPromise, typename Traits::Result>(closure, converted,
                                                                       std::move(promise), *name);
      };
    };
    functions_.emplace_back(std::move(name), FunctionDefinition::Preparer(std::move(preparer)));
    using Declared = decltype(detail::firstN<declared>(std::declval<All>()));
    return functions_.back().secretArguments(detail::SecretPositions<Declared>::value);
  }

  // Declares a synchronous function: it runs on the script's thread while the script waits, and
  // its result (or the error it throws) is the call's outcome at once. Only for work that never
  // blocks on input, output or a lock that long work holds. Arguments convert as for an async
  // function; the closure cannot take a Promise.
  template <class F>
  FunctionDefinition& syncFunction(std::string name, F closure) {
    using Traits = detail::CallableTraits<F>;
    using Arguments = typename Traits::Arguments;
    static_assert(!detail::EndsWithPromise<Arguments>::value,
                  "a synchronous function returns its result; it takes no Promise");
    auto invoker = [closure = std::move(closure)](
                       ScriptArray& arguments,
                       const std::string& qualifiedName) mutable -> ScriptValue {
      auto converted = detail::convertDeclared<Arguments>(arguments, qualifiedName);
      if constexpr (std::is_void_v<typename Traits::Result>) {
        std::apply(closure, std::move(converted));
        return nullptr;
      } else {
        return toScriptValue(std::apply(closure, std::move(converted)));
      }
    };
    functions_.emplace_back(std::move(name), FunctionDefinition::Invoker(std::move(invoker)));
    return functions_.back().secretArguments(detail::SecretPositions<Arguments>::value);
  }

  ModuleDefinition& destroyHook(std::function<void()> hook) {
    destroyHook_ = std::move(hook);
    return *this;
  }

  const std::string& scriptName() const { return scriptName_; }
  const std::vector<std::string>& events() const { return events_; }
  const std::deque<FunctionDefinition>& functions() const { return functions_; }
  const std::function<void()>& destroyHook() const { return destroyHook_; }

 private:
  std::string scriptName_;
  std::vector<std::string> events_;
  // A deque, so the reference a declaration returns stays valid as more are declared.
  std::deque<FunctionDefinition> functions_;
  std::function<void()> destroyHook_;
};

}  // namespace orvanta
