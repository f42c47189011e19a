// DOMException, Event, CustomEvent, EventTarget, AbortController and AbortSignal. There is no
// tree here: an event reaches only its target, capture listeners first.
(function dom(native, load, captured) {
  'use strict';
  const { now } = native;

  // ---- DOMException ----
  const legacyCodes = {
    IndexSizeError: 1, HierarchyRequestError: 3, WrongDocumentError: 4, InvalidCharacterError: 5,
    NoModificationAllowedError: 7, NotFoundError: 8, NotSupportedError: 9, InUseAttributeError: 10,
    InvalidStateError: 11,
    SyntaxError: 12, InvalidModificationError: 13, NamespaceError: 14, InvalidAccessError: 15,
    TypeMismatchError: 17, SecurityError: 18, NetworkError: 19, AbortError: 20, URLMismatchError: 21,
    QuotaExceededError: 22, TimeoutError: 23, InvalidNodeTypeError: 24, DataCloneError: 25,
  };
  const codeConstants = [
    'INDEX_SIZE_ERR', 'DOMSTRING_SIZE_ERR', 'HIERARCHY_REQUEST_ERR', 'WRONG_DOCUMENT_ERR',
    'INVALID_CHARACTER_ERR', 'NO_DATA_ALLOWED_ERR', 'NO_MODIFICATION_ALLOWED_ERR', 'NOT_FOUND_ERR',
    'NOT_SUPPORTED_ERR', 'INUSE_ATTRIBUTE_ERR', 'INVALID_STATE_ERR', 'SYNTAX_ERR',
    'INVALID_MODIFICATION_ERR', 'NAMESPACE_ERR', 'INVALID_ACCESS_ERR', 'VALIDATION_ERR',
    'TYPE_MISMATCH_ERR', 'SECURITY_ERR', 'NETWORK_ERR', 'ABORT_ERR', 'URL_MISMATCH_ERR',
    'QUOTA_EXCEEDED_ERR', 'TIMEOUT_ERR', 'INVALID_NODE_TYPE_ERR', 'DATA_CLONE_ERR',
  ];

  const exceptionState = new WeakMap();
  function exceptionOf(self) {
    const state = exceptionState.get(self);
    if (state === undefined) throw new TypeError('Illegal invocation: not a DOMException');
    return state;
  }

  // An Error object underneath, for its stack, made with the prototype the caller asked for.
  const makeError = Error;
  class DOMException {
    constructor(message = '', options = 'Error') {
      const self = Reflect.construct(makeError, [], new.target);
      let name = 'Error';
      let cause;
      let hasCause = false;
      if (options !== null && typeof options === 'object') {
        if (options.name !== undefined) name = `${options.name}`;
        if ('cause' in options) {
          hasCause = true;
          cause = options.cause;
        }
      } else if (options !== undefined) {
        name = `${options}`;
      }
      exceptionState.set(self, { message: `${message}`, name });
      if (hasCause) {
        Object.defineProperty(self, 'cause', { value: cause, writable: true, configurable: true });
      }
      return self;
    }
    get name() { return exceptionOf(this).name; }
    get message() { return exceptionOf(this).message; }
    get code() { return legacyCodes[exceptionOf(this).name] || 0; }
  }
  // WebIDL's shape: the attributes are enumerable accessors, and the interface object inherits
  // from Function.prototype, though its instances inherit from Error.prototype.
  for (const name of ['name', 'message', 'code']) {
    Object.defineProperty(DOMException.prototype, name, { enumerable: true });
  }
  Object.setPrototypeOf(DOMException.prototype, Error.prototype);
  codeConstants.forEach((constant, index) => {
    const descriptor = { value: index + 1, enumerable: true };
    Object.defineProperty(DOMException, constant, descriptor);
    Object.defineProperty(DOMException.prototype, constant, descriptor);
  });
  Object.defineProperty(DOMException.prototype, Symbol.toStringTag, { value: 'DOMException', configurable: true });

  const abortError = () => new DOMException('This operation was aborted', 'AbortError');

  // ---- Event ----
  const NONE = 0;
  const CAPTURING_PHASE = 1;
  const AT_TARGET = 2;
  const BUBBLING_PHASE = 3;
  const eventState = new WeakMap();
  function eventOf(self) {
    const state = eventState.get(self);
    if (state === undefined) throw new TypeError('Illegal invocation: not an Event');
    return state;
  }

  function dictionary(value, what) {
    if (value === undefined || value === null) return {};
    if (typeof value !== 'object' && typeof value !== 'function') {
      throw new TypeError(`${what}: the options must be an object`);
    }
    return value;
  }

  class Event {
    constructor(type, eventInitDict = undefined) {
      if (arguments.length === 0) throw new TypeError('Event: 1 argument required');
      const init = dictionary(eventInitDict, 'Event');
      eventState.set(this, {
        type: `${type}`,
        bubbles: Boolean(init.bubbles),
        cancelable: Boolean(init.cancelable),
        composed: Boolean(init.composed),
        timeStamp: now(),
        target: null,
        currentTarget: null,
        phase: NONE,
        canceled: false,
        stop: false,
        stopImmediate: false,
        passive: false,
        dispatching: false,
      });
    }
    get type() { return eventOf(this).type; }
    get target() { return eventOf(this).target; }
    get srcElement() { return eventOf(this).target; }
    get currentTarget() { return eventOf(this).currentTarget; }
    get eventPhase() { return eventOf(this).phase; }
    get bubbles() { return eventOf(this).bubbles; }
    get cancelable() { return eventOf(this).cancelable; }
    get composed() { return eventOf(this).composed; }
    get defaultPrevented() { return eventOf(this).canceled; }
    get timeStamp() { return eventOf(this).timeStamp; }
    get isTrusted() { eventOf(this); return false; }
    get returnValue() { return !eventOf(this).canceled; }
    set returnValue(value) { if (!value) this.preventDefault(); }
    get cancelBubble() { return eventOf(this).stop; }
    set cancelBubble(value) { if (value) eventOf(this).stop = true; }
    composedPath() {
      const state = eventOf(this);
      return state.dispatching && state.currentTarget ? [state.currentTarget] : [];
    }
    preventDefault() {
      const state = eventOf(this);
      if (state.cancelable && !state.passive) state.canceled = true;
    }
    stopPropagation() { eventOf(this).stop = true; }
    stopImmediatePropagation() {
      const state = eventOf(this);
      state.stop = true;
      state.stopImmediate = true;
    }
    initEvent(type, bubbles = false, cancelable = false) {
      const state = eventOf(this);
      if (arguments.length === 0) throw new TypeError('Event.initEvent: 1 argument required');
      if (state.dispatching) return;
      state.type = `${type}`;
      state.bubbles = Boolean(bubbles);
      state.cancelable = Boolean(cancelable);
      state.stop = false;
      state.stopImmediate = false;
      state.canceled = false;
      state.target = null;
    }
  }
  for (const [name, value] of [['NONE', NONE], ['CAPTURING_PHASE', CAPTURING_PHASE],
                               ['AT_TARGET', AT_TARGET], ['BUBBLING_PHASE', BUBBLING_PHASE]]) {
    Object.defineProperty(Event, name, { value, enumerable: true });
    Object.defineProperty(Event.prototype, name, { value, enumerable: true });
  }
  Object.defineProperty(Event.prototype, Symbol.toStringTag, { value: 'Event', configurable: true });

  class CustomEvent extends Event {
    #detail;
    constructor(type, eventInitDict = undefined) {
      if (arguments.length === 0) throw new TypeError('CustomEvent: 1 argument required');
      super(type, eventInitDict);
      const detail = dictionary(eventInitDict, 'CustomEvent').detail;
      this.#detail = detail === undefined ? null : detail;
    }
    get detail() { return this.#detail; }
  }
  Object.defineProperty(CustomEvent.prototype, Symbol.toStringTag, { value: 'CustomEvent', configurable: true });

  // ---- EventTarget ----
  const targetState = new WeakMap();  // target -> Map(type -> [listener entries])
  function listenersOf(self) {
    const state = targetState.get(self);
    if (state === undefined) throw new TypeError('Illegal invocation: not an EventTarget');
    return state;
  }

  // An exception in a listener does not stop the dispatch; it is reported as uncaught, save while
  // the global's own error event is dispatched, when it goes straight to the report.
  let reportDirectly = null;
  function report(error) {
    if (reportDirectly !== null) {
      reportDirectly(error);
      return;
    }
    captured.queueMicrotask(() => { throw error; });
  }
  function dispatchReportingDirectly(target, event, reporter) {
    const outer = reportDirectly;
    reportDirectly = reporter;
    try {
      return target.dispatchEvent(event);
    } finally {
      reportDirectly = outer;
    }
  }
  // Makes an object that is not an EventTarget (the global) take listeners as one.
  function adoptAsEventTarget(object) {
    if (!targetState.has(object)) targetState.set(object, new Map());
  }

  function removeListener(target, type, callback, capture) {
    const list = listenersOf(target).get(type);
    if (list === undefined) return;
    const index = list.findIndex((entry) => entry.callback === callback && entry.capture === capture);
    if (index < 0) return;
    list[index].removed = true;
    list.splice(index, 1);
  }

  class EventTarget {
    constructor() { targetState.set(this, new Map()); }
    addEventListener(type, callback, options = undefined) {
      const listeners = listenersOf(this);
      if (arguments.length < 2) throw new TypeError('EventTarget.addEventListener: 2 arguments required');
      let capture = false;
      let once = false;
      let passive = false;
      let signal;
      if (typeof options === 'boolean') {
        capture = options;
      } else if (options !== undefined && options !== null && typeof options === 'object') {
        capture = Boolean(options.capture);
        once = Boolean(options.once);
        passive = Boolean(options.passive);
        signal = options.signal;
        if (signal !== undefined && !signalState.has(signal)) {
          throw new TypeError('EventTarget.addEventListener: the signal must be an AbortSignal');
        }
      }
      if (callback === null || callback === undefined) return;
      if (typeof callback !== 'function' && typeof callback !== 'object') {
        throw new TypeError('EventTarget.addEventListener: the listener must be a function or an object');
      }
      if (signal !== undefined && signalState.get(signal).aborted) return;
      const name = `${type}`;
      let list = listeners.get(name);
      if (list === undefined) {
        list = [];
        listeners.set(name, list);
      }
      if (list.some((entry) => entry.callback === callback && entry.capture === capture)) return;
      list.push({ callback, capture, once, passive, removed: false });
      if (signal !== undefined) addAbortAlgorithm(signal, () => removeListener(this, name, callback, capture));
    }
    removeEventListener(type, callback, options = undefined) {
      listenersOf(this);
      if (arguments.length < 2) throw new TypeError('EventTarget.removeEventListener: 2 arguments required');
      const capture = typeof options === 'boolean' ? options
          : Boolean(options !== null && typeof options === 'object' && options.capture);
      removeListener(this, `${type}`, callback, capture);
    }
    dispatchEvent(event) {
      const listeners = listenersOf(this);
      const state = eventOf(event);
      if (state.dispatching) {
        throw new DOMException('EventTarget.dispatchEvent: the event is already being dispatched', 'InvalidStateError');
      }
      state.dispatching = true;
      state.target = this;
      state.currentTarget = this;
      state.phase = AT_TARGET;
      try {
        const list = listeners.get(state.type);
        if (list !== undefined) {
          const snapshot = list.slice();
          for (const capturing of [true, false]) {
            if (state.stop) break;
            for (const entry of snapshot) {
              if (entry.removed || entry.capture !== capturing) continue;
              if (entry.once) removeListener(this, state.type, entry.callback, entry.capture);
              state.passive = entry.passive;
              try {
                if (typeof entry.callback === 'function') {
                  entry.callback.call(this, event);
                } else {
                  const handler = entry.callback.handleEvent;
                  if (typeof handler !== 'function') throw new TypeError('The listener has no handleEvent method');
                  handler.call(entry.callback, event);
                }
              } catch (error) {
                report(error);
              }
              state.passive = false;
              if (state.stopImmediate) break;
            }
            if (state.stopImmediate) break;
          }
        }
      } finally {
        state.dispatching = false;
        state.phase = NONE;
        state.currentTarget = null;
        state.stop = false;
        state.stopImmediate = false;
      }
      return !state.canceled;
    }
  }
  Object.defineProperty(EventTarget.prototype, Symbol.toStringTag, { value: 'EventTarget', configurable: true });

  // ---- AbortSignal and AbortController ----
  const signalState = new WeakMap();
  function signalOf(self) {
    const state = signalState.get(self);
    if (state === undefined) throw new TypeError('Illegal invocation: not an AbortSignal');
    return state;
  }
  let constructing = false;
  function createSignal() {
    constructing = true;
    try {
      return new AbortSignal();
    } finally {
      constructing = false;
    }
  }

  // Runs `algorithm` when the signal aborts; returns what removes it again.
  function addAbortAlgorithm(signal, algorithm) {
    const state = signalOf(signal);
    if (state.aborted) return () => {};
    state.algorithms.add(algorithm);
    return () => state.algorithms.delete(algorithm);
  }

  function runAbortSteps(signal) {
    const state = signalState.get(signal);
    const algorithms = [...state.algorithms];
    state.algorithms.clear();
    for (const algorithm of algorithms) {
      try {
        algorithm();
      } catch (error) {
        report(error);
      }
    }
    signal.dispatchEvent(new Event('abort'));
  }

  function signalAbort(signal, reason) {
    const state = signalState.get(signal);
    if (state.aborted) return;
    state.aborted = true;
    state.reason = reason === undefined ? abortError() : reason;
    const dependents = [];
    for (const dependent of state.dependents) {
      const other = signalState.get(dependent);
      if (other.aborted) continue;
      other.aborted = true;
      other.reason = state.reason;
      dependents.push(dependent);
    }
    state.dependents.clear();
    // A dependent that has aborted no longer needs its sources to keep it.
    for (const dependent of dependents) {
      for (const source of signalState.get(dependent).sources) signalState.get(source).dependents.delete(dependent);
    }
    runAbortSteps(signal);
    for (const dependent of dependents) runAbortSteps(dependent);
  }

  function timeoutMilliseconds(value) {
    const number = Number(value);
    if (!Number.isFinite(number) || number < 0 || number > Number.MAX_SAFE_INTEGER) {
      throw new TypeError('AbortSignal.timeout: the time must be a number of milliseconds from 0');
    }
    return Math.trunc(number);
  }

  class AbortSignal extends EventTarget {
    constructor() {
      if (!constructing) throw new TypeError('Illegal constructor: use an AbortController');
      super();
      signalState.set(this, {
        aborted: false, reason: undefined, algorithms: new Set(), sources: new Set(), dependents: new Set(),
        dependent: false,
        onabort: null, onabortListener: null,
      });
    }
    static abort(reason = undefined) {
      const signal = createSignal();
      const state = signalState.get(signal);
      state.aborted = true;
      state.reason = reason === undefined ? abortError() : reason;
      return signal;
    }
    static timeout(milliseconds) {
      const delay = timeoutMilliseconds(milliseconds);
      const signal = createSignal();
      captured.setTimeout(() => {
        signalAbort(signal, new DOMException('The operation timed out', 'TimeoutError'));
      }, delay);
      return signal;
    }
    static any(signals) {
      const list = [...signals];
      for (const signal of list) {
        if (!signalState.has(signal)) throw new TypeError('AbortSignal.any: every item must be an AbortSignal');
      }
      const result = createSignal();
      const state = signalState.get(result);
      state.dependent = true;
      for (const signal of list) {
        const source = signalState.get(signal);
        if (source.aborted) {
          state.aborted = true;
          state.reason = source.reason;
          return result;
        }
      }
      // A signal that itself follows others is never aborted directly: follow its sources.
      const follow = (signal) => {
        state.sources.add(signal);
        signalState.get(signal).dependents.add(result);
      };
      for (const signal of list) {
        const source = signalState.get(signal);
        if (source.dependent) {
          for (const inner of source.sources) follow(inner);
        } else {
          follow(signal);
        }
      }
      return result;
    }
    get aborted() { return signalOf(this).aborted; }
    get reason() { return signalOf(this).reason; }
    throwIfAborted() {
      const state = signalOf(this);
      if (state.aborted) throw state.reason;
    }
    get onabort() { return signalOf(this).onabort; }
    set onabort(handler) {
      const state = signalOf(this);
      state.onabort = typeof handler === 'function' || (handler !== null && typeof handler === 'object')
          ? handler : null;
      // One listener, added when a handler is first set, keeps the handler's place in the order.
      if (state.onabort !== null && state.onabortListener === null) {
        state.onabortListener = (event) => {
          const current = state.onabort;
          if (typeof current === 'function') current.call(this, event);
        };
        this.addEventListener('abort', state.onabortListener);
      }
    }
  }
  Object.defineProperty(AbortSignal.prototype, Symbol.toStringTag, { value: 'AbortSignal', configurable: true });

  class AbortController {
    #signal = createSignal();
    get signal() { return this.#signal; }
    abort(reason = undefined) { signalAbort(this.#signal, reason); }
  }
  Object.defineProperty(AbortController.prototype, Symbol.toStringTag, { value: 'AbortController', configurable: true });

  // Shared with the groups that load this one: an options dictionary, and a class's tag.
  const setTag = (constructor, tag) =>
    Object.defineProperty(constructor.prototype, Symbol.toStringTag, { value: tag, configurable: true });

  return {
    DOMException, Event, CustomEvent, EventTarget, AbortController, AbortSignal,
    addAbortAlgorithm, isSignal: (value) => signalState.has(value), dispatchReportingDirectly, adoptAsEventTarget,
    dictionary, setTag,
  };
})
