#include "ScriptHost/ScriptPrelude.h"

namespace orvanta {

// Called as prelude(native, moduleTable, initialURL) where
//   native = { print(level, text), report(error, where), schedule(timerId, milliseconds),
//              exit(code), renderUI({operation, tree, title}) -> slot, started(),
//              startFailed(error) }
//              (report and startFailed rethrow the exit signal once the script has exited),
//   moduleTable = [[name, { functionName: nativeFunction, ... }, [eventName, ...],
//                  { synchronousName: true, ... }], ...] in registry order; an async native
//                  function, and renderUI, return their call's slot, which settle(slot,
//                  fulfilled, value) or settleMany later settles (renderUI's with the depth of
//                  the screens),
//   initialURL = the launch URL string or null.
// Installs host, console, the timer functions and queueMicrotask on the global object and returns
// the hooks the runtime calls: dispatchEvent(module, event, body), dispatchURL(url),
// dispatchPress(id, text?),
// fireTimer(id), runApplication(name, props) -> registered?, describeError(error) -> text,
// settle(slot, fulfilled, value) and settleMany(numbers, values, count).
//
// Listener lists and timers live here rather than in native code: they are plain script state,
// and keeping them here means the native side holds no script function beyond these hooks.
const char* const kScriptPreludeSource = R"JS((function (native, moduleTable, initialURL) {
  'use strict';
  const { print, report, schedule, exit, renderUI, started, startFailed } = native;

  // ---- hints ----
  // The nearest of `names` to `name` by edit distance, ignoring case, for a one-line hint.
  function nearest(name, names) {
    const a = String(name).toLowerCase();
    let best = null;
    let bestDistance = Infinity;
    for (const candidate of names) {
      const b = candidate.toLowerCase();
      let previous = Array.from({ length: b.length + 1 }, (_, j) => j);
      for (let i = 1; i <= a.length; i++) {
        const row = [i];
        for (let j = 1; j <= b.length; j++) {
          row.push(Math.min(previous[j] + 1, row[j - 1] + 1,
                            previous[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1)));
        }
        previous = row;
      }
      if (previous[b.length] < bestDistance) {
        bestDistance = previous[b.length];
        best = candidate;
      }
    }
    return best;
  }
  const hinted = new Set();
  function hintOnce(key, line) {
    if (hinted.has(key)) return;
    hinted.add(key);
    print(1, 'Orvanta: ' + line);
  }

  // ---- console ----
  const MAX_ITEMS = 100;
  const MAX_DEPTH = 4;
  const plainKey = /^[A-Za-z_$][\w$]*$/;

  function safeString(value) {
    try { return String(value); } catch (_) { return '[object]'; }
  }

  function errorTitle(error) {
    let text = safeString(error);
    if (typeof error.code === 'string' && error.code) text += ' (code ' + error.code + ')';
    return text;
  }

  function describeError(error) {
    if (error !== null && typeof error === 'object' &&
        (error instanceof Error || typeof error.stack === 'string')) {
      const title = errorTitle(error);
      const stack = typeof error.stack === 'string' ? error.stack.trim() : '';
      if (!stack) return title;
      // The host's own frames say nothing about the app.
      const frames = stack.split('\n').filter((line) => line.indexOf('orvanta://host/') < 0);
      if (!frames.length) return title;
      return title + '\n' + frames.map((line) => '    ' + line).join('\n');
    }
    try { return describe(error, 0, []); } catch (_) { return safeString(error); }
  }

  function list(items, total, open, close) {
    if (total > items.length) items.push('... ' + (total - items.length) + ' more');
    return items.length ? open + items.join(', ') + close : open + close;
  }

  function describe(value, depth, seen) {
    switch (typeof value) {
      case 'string': return depth === 0 ? value : JSON.stringify(value);
      case 'number': return Object.is(value, -0) ? '-0' : String(value);
      case 'boolean':
      case 'undefined': return String(value);
      case 'bigint': return value + 'n';
      case 'symbol': return value.toString();
      case 'function':
        return value.name ? '[Function: ' + value.name + ']' : '[Function (anonymous)]';
    }
    if (value === null) return 'null';
    if (value instanceof Error) return depth === 0 ? describeError(value) : '[' + errorTitle(value) + ']';
    if (seen.indexOf(value) >= 0) return '[Circular]';
    if (value instanceof Date) return isNaN(value) ? 'Invalid Date' : value.toISOString();
    if (value instanceof RegExp) return String(value);
    if (value instanceof Promise) return 'Promise {}';
    // Their state is internal, so the generic walk over own keys would show them empty.
    if (typeof URL === 'function' && value instanceof URL) return 'URL ' + JSON.stringify(value.href);
    if (typeof URLSearchParams === 'function' && value instanceof URLSearchParams) {
      const entries = [...value];
      const shown = entries.slice(0, MAX_ITEMS).map(
          ([k, v]) => JSON.stringify(k) + ' => ' + JSON.stringify(v));
      return 'URLSearchParams ' + list(shown, entries.length, '{', '}');
    }
    if (depth > MAX_DEPTH) return Array.isArray(value) ? '[Array]' : '[Object]';
    seen.push(value);
    try {
      const inner = (v) => describe(v, depth + 1, seen);
      if (ArrayBuffer.isView(value) && !(value instanceof DataView)) {
        const shown = Array.prototype.slice.call(value, 0, MAX_ITEMS).map(String);
        return value.constructor.name + '(' + value.length + ') ' + list(shown, value.length, '[', ']');
      }
      if (Array.isArray(value)) {
        const count = Math.min(value.length, MAX_ITEMS);
        const shown = [];
        for (let i = 0; i < count; i++) shown.push(inner(value[i]));
        return list(shown, value.length, '[', ']');
      }
      if (value instanceof Map) {
        const shown = [...value].slice(0, MAX_ITEMS).map(([k, v]) => inner(k) + ' => ' + inner(v));
        return 'Map(' + value.size + ') ' + list(shown, value.size, '{', '}');
      }
      if (value instanceof Set) {
        const shown = [...value].slice(0, MAX_ITEMS).map(inner);
        return 'Set(' + value.size + ') ' + list(shown, value.size, '{', '}');
      }
      const keys = Object.keys(value);
      const prototype = Object.getPrototypeOf(value);
      let prefix = '';
      if (prototype === null) {
        prefix = '[Object: null prototype] ';
      } else if (prototype !== Object.prototype && typeof prototype.constructor === 'function' &&
                 prototype.constructor.name) {
        prefix = prototype.constructor.name + ' ';
      }
      const shown = keys.slice(0, MAX_ITEMS).map(
          (key) => (plainKey.test(key) ? key : JSON.stringify(key)) + ': ' + inner(value[key]));
      return prefix + list(shown, keys.length, '{', '}');
    } finally {
      seen.pop();
    }
  }

  function format(args) {
    try {
      const parts = [];
      let next = 0;
      if (typeof args[0] === 'string' && args.length > 1 && args[0].indexOf('%') >= 0) {
        next = 1;
        parts.push(args[0].replace(/%([sdifoOc%])/g, (match, directive) => {
          if (directive === '%') return '%';
          if (next >= args.length) return match;
          const arg = args[next++];
          switch (directive) {
            case 's': return typeof arg === 'string' ? arg : describe(arg, 1, []);
            case 'd':
            case 'i': return typeof arg === 'bigint' ? arg + 'n' : String(Math.trunc(Number(arg)));
            case 'f': return String(Number(arg));
            case 'c': return '';
            default: return describe(arg, 1, []);
          }
        }));
      }
      for (; next < args.length; next++) parts.push(describe(args[next], 0, []));
      return parts.join(' ');
    } catch (_) {
      return args.map(safeString).join(' ');
    }
  }

  const console = {
    log(...args) { print(0, format(args)); },
    info(...args) { print(0, format(args)); },
    debug(...args) { print(0, format(args)); },
    warn(...args) { print(1, format(args)); },
    error(...args) { print(1, format(args)); },
  };

  // ---- listeners ----
  // Taken now: a module's listeners are made when the script first reads the module.
  const ListenerMap = Map;
  // `firstListener(name)`, if given, hears when a name gains its first listener.
  function makeListeners(firstListener) {
    const byEvent = new ListenerMap();
    return {
      add(eventName, listener, what) {
        if (typeof listener !== 'function') throw new TypeError(what + ': the listener must be a function');
        const name = String(eventName);
        let entries = byEvent.get(name);
        if (entries === undefined) {
          // A Set keeps the order listeners were added in and removes any one at once.
          entries = new Set();
          byEvent.set(name, entries);
          if (firstListener !== undefined) firstListener(name);
        }
        const entry = { listener, active: true };
        entries.add(entry);
        return {
          remove() {
            if (!entry.active) return;
            entry.active = false;
            entries.delete(entry);
            if (entries.size === 0 && byEvent.get(name) === entries) byEvent.delete(name);
          },
        };
      },
      emit(eventName, body, where) {
        const entries = byEvent.get(eventName);
        if (entries === undefined) return;
        // A copy: listeners added while dispatching wait for the next event; removed ones are
        // skipped through their flag.
        for (const entry of Array.from(entries)) {
          if (!entry.active) continue;
          try {
            entry.listener(body);
          } catch (error) {
            report(error, where + ' "' + eventName + '"');
          }
        }
      },
    };
  }

  // ---- calls ----
  // The resolve and reject functions of each native call still waiting, at 2 * slot and
  // 2 * slot + 1. Without a prototype, so no setter a script put on Array.prototype is reached.
  const pending = [];
  Object.setPrototypeOf(pending, null);
  const PromiseConstructor = Promise;
  const apply = Reflect.apply;
  const rejected = PromiseConstructor.reject.bind(PromiseConstructor);
  // One executor for every call, told the slot through `startedSlot`: no closure is made per call.
  let startedSlot = 0;
  function keep(resolve, reject) {
    pending[2 * startedSlot] = resolve;
    pending[2 * startedSlot + 1] = reject;
  }
  // A promise for the native call in `slot`.
  function callPromise(slot) { startedSlot = slot; return new PromiseConstructor(keep); }
  function nativeCall(start) {
    let slot;
    try { slot = start(); } catch (error) { return rejected(error); }
    return callPromise(slot);
  }
  function settle(slot, fulfilled, value) {
    const resolve = pending[2 * slot], reject = pending[2 * slot + 1];
    pending[2 * slot] = undefined;
    pending[2 * slot + 1] = undefined;
    if (fulfilled) resolve(value); else reject(value);
  }
  // numbers: slot, kind, number for each of `count` settlements; kinds 0 a number, 1 null,
  // 2 true, 3 false, 4 the next of values, 5 the next of values as the rejection's reason.
  function settleMany(numbers, values, count) {
    let next = 0;
    for (let i = 0; i < 3 * count; i += 3) {
      const kind = numbers[i + 1];
      const value = kind === 0 ? numbers[i + 2] : kind === 1 ? null : kind === 2 ? true
        : kind === 3 ? false : values[next++];
      settle(numbers[i], kind !== 5, value);
    }
  }
  function asyncFunction(native) {
    return function (...args) {
      let slot;
      try { slot = apply(native, undefined, args); } catch (error) { return rejected(error); }
      return callPromise(slot);
    };
  }

  // ---- modules ----
  // A module's object is made when the script first reads it: most bundles use a few of the
  // registry's modules, and making them all took a good part of every launch. Making one calls
  // only what is taken now, before the script can replace it, and neither iterates nor assigns,
  // so that nothing the script put on a prototype runs.
  // A name the registry does not hold falls through to the prototype, which says so once: names
  // that are there are the object's own and never reach it, so module calls pay nothing for it.
  const moduleNames = moduleTable.map((entry) => entry[0]);
  const quietNames = new Set(['then', 'toJSON', 'constructor', 'valueOf', 'toString', 'inspect',
                              'nodeType', '$$typeof', '@@toStringTag', 'asymmetricMatch',
                              '__proto__', 'hasOwnProperty', 'isPrototypeOf',
                              'propertyIsEnumerable', 'toLocaleString']);
  const missingModules = new Proxy(Object.create(null), {
    get(target, key) {
      if (typeof key === 'string' && !quietNames.has(key) && moduleNames.length > 0) {
        hintOnce('module\u0000' + key, 'host.modules has no module "' + key +
                 '"; the nearest is "' + nearest(key, moduleNames) + '"');
      }
      return undefined;
    },
  });
  const modules = Object.create(missingModules);
  const moduleListeners = Object.create(null);
  const defineProperty = Object.defineProperty;
  const keysOf = Object.keys;
  const field = (value) => ({ __proto__: null, value, writable: true, enumerable: true, configurable: true });
  function makeModule(name, functions, events, synchronous) {
    // Looked at once per event name, as its first listener comes: adding listeners stays as cheap.
    const checked = new Set();
    const listeners = makeListeners((event) => {
      if (checked.has(event)) return;
      checked.add(event);
      if (events.indexOf(event) >= 0) return;
      hintOnce(name + '\u0000' + event, events.length === 0
          ? name + ' sends no events, so the listener for "' + event + '" never runs'
          : name + ' has no event "' + event + '"; its events are ' +
            events.map((e) => '"' + e + '"').join(', '));
    });
    moduleListeners[name] = listeners;
    const module = {};
    const keys = keysOf(functions);
    for (let i = 0; i < keys.length; i++) {
      const key = keys[i];
      const f = synchronous[key] === true ? functions[key] : asyncFunction(functions[key]);
      // Shown in the console.
      defineProperty(f, 'name', { __proto__: null, value: key, configurable: true });
      defineProperty(module, key, field(f));
    }
    defineProperty(module, 'addListener', field(function addListener(eventName, listener) {
      return listeners.add(eventName, listener, name + '.addListener');
    }));
    return module;
  }
  for (const [name, functions, events, synchronous] of moduleTable) {
    let module;
    defineProperty(modules, name, {
      get() {
        if (module === undefined) module = makeModule(name, functions, events, synchronous);
        return module;
      },
      // The script may put its own object in a module's place, as it could before.
      set(value) { defineProperty(modules, name, field(value)); },
      enumerable: true,
      configurable: true,
    });
  }

  // ---- linking ----
  const urlListeners = makeListeners();
  const linking = {
    addListener(eventName, listener) {
      if (eventName !== 'url') throw new TypeError('host.linking.addListener: the only event is "url"');
      return urlListeners.add('url', listener, 'host.linking.addListener');
    },
    getInitialURL() { return Promise.resolve(initialURL); },
  };

  // ---- the script's screen ----
  // The tree is copied here, so that what reaches native code is plain data: each handler
  // function stays behind under an id, which the view sends back when it fires. Cycles and depth
  // are checked on the way, as native code could not show where a cycle is; native code checks
  // size and depth again on what it reads. The copy goes through built-ins taken before the
  // bundle ran and reads each array by index, so an own `map` or a replaced prototype method
  // changes nothing.
  const MAX_UI_NODES = 10000;
  const MAX_UI_DEPTH = 30;
  const HANDLER_KEYS = new Set(['onPress', 'onChangeText', 'onSubmit']);
  const objectKeys = Object.keys;
  const getPrototypeOf = Object.getPrototypeOf;
  const isArray = Array.isArray;
  const objectPrototype = Object.prototype;
  const pressHandlers = new Map();  // for every tree on screen or on its way there
  // The handler ids of each screen on the navigation stack, the root first.
  const screenPressIds = [];
  let nextPressId = 1;

  function uiError(message, code) {
    const error = new Error('host.ui.' + message);
    error.code = code || 'ERR_UI_INVALID_TREE';
    return error;
  }

  function copyTree(root, ids, what) {
    let count = 0;
    const ancestors = new Set();
    function copy(node, where, depth) {
      if (node === null || typeof node !== 'object' || isArray(node)) {
        throw uiError(what + ': ' + where + ' is not a node object');
      }
      const prototype = getPrototypeOf(node);
      if (prototype !== objectPrototype && prototype !== null) {
        throw uiError(what + ': ' + where + ' is not a plain object (a class instance, a Date or ' +
                      'another built-in object)');
      }
      if (ancestors.has(node)) throw uiError(what + ': ' + where + ' contains itself (the tree has a cycle)');
      if (++count > MAX_UI_NODES) throw uiError(what + ': the tree has more than ' + MAX_UI_NODES + ' nodes');
      if (depth > MAX_UI_DEPTH) throw uiError(what + ': ' + where + ' is nested deeper than ' + MAX_UI_DEPTH + ' levels');
      ancestors.add(node);
      const out = {};
      const type = typeof node.type === 'string' ? node.type : 'node';
      const keys = objectKeys(node);
      for (let k = 0; k < keys.length; k++) {
        const key = keys[k];
        const value = node[key];
        if (key === 'children') {
          if (!isArray(value)) throw uiError(what + ': ' + where + '.children must be an array');
          const children = [];
          const length = value.length;
          for (let i = 0; i < length; i++) {
            const child = value[i];
            // Skipped, as `cond && node` leaves them.
            if (child === null || child === undefined || child === true || child === false) {
              children[i] = null;
            } else {
              children[i] = copy(child, where + '.children[' + i + ']', depth + 1);
            }
          }
          out.children = children;
        } else if (HANDLER_KEYS.has(key)) {
          if (value === undefined || value === null) continue;
          if (typeof value !== 'function') throw uiError(what + ': ' + where + '.' + key + ' must be a function');
          const id = nextPressId++;
          pressHandlers.set(id, value);
          ids.push(id);
          out[key] = id;
        } else if (typeof value === 'function') {
          throw uiError(what + ': ' + where + ' has "' + key + '" holding a function, which a ' +
                        type + ' node does not take');
        } else {
          out[key] = value;
        }
      }
      ancestors.delete(node);
      return out;
    }
    return copy(root, 'tree', 0);
  }

  // The screens the user took away with the back button are gone when native code answers with
  // the depth of the stack.
  function trimScreens(depth) {
    while (screenPressIds.length > depth) {
      for (const id of screenPressIds.pop()) pressHandlers.delete(id);
    }
  }

  function uiCall(operation, tree, options) {
    const what = operation;
    const ids = [];
    const forget = () => { for (const id of ids) pressHandlers.delete(id); };
    let request;
    try {
      request = { operation };
      if (operation !== 'pop') request.tree = copyTree(tree, ids, what);
      if (options !== undefined && options !== null) {
        if (typeof options !== 'object') throw uiError(what + ': the options must be an object');
        const title = options.title;
        if (title !== undefined && title !== null) {
          if (typeof title !== 'string') throw uiError(what + ': the title must be a string');
          request.title = title;
        }
        const onBack = options.onBack;
        if (onBack !== undefined && onBack !== null) {
          if (operation !== 'push') throw uiError(what + ': onBack is for host.ui.push');
          if (typeof onBack !== 'function') throw uiError(what + ': onBack must be a function');
          const id = nextPressId++;
          pressHandlers.set(id, onBack);
          ids.push(id);
          request.onBack = id;
        }
      }
    } catch (error) {
      forget();
      return Promise.reject(error);
    }
    return nativeCall(() => renderUI(request)).then((depth) => {
      if (operation === 'render') {
        trimScreens(depth);
        if (screenPressIds.length === depth && depth > 0) {
          for (const id of screenPressIds.pop()) pressHandlers.delete(id);
        }
        screenPressIds.push(ids);
      } else if (operation === 'push') {
        trimScreens(depth - 1);
        screenPressIds.push(ids);
      } else {
        trimScreens(depth);
      }
      return null;
    }, (error) => {
      forget();
      throw error;
    });
  }

  const ui = {
    render(tree, options) { return uiCall('render', tree, options); },
    push(tree, options) { return uiCall('push', tree, options); },
    pop() { return uiCall('pop'); },
  };

  function dispatchPress(id, text) {
    const handler = pressHandlers.get(id);
    if (handler === undefined) return;
    try {
      if (text === undefined) handler(); else handler(text);
    } catch (error) {
      report(error, 'a handler of the screen');
    }
  }

  // ---- applications ----
  const applications = new Map();
  const host = {
    modules,
    linking,
    ui,
    registerApplication(name, application) {
      if (typeof name !== 'string') throw new TypeError('host.registerApplication: the name must be a string');
      if (typeof application !== 'function') throw new TypeError('host.registerApplication: the application must be a function');
      applications.set(name, application);
    },
    exit(code) { exit(code === undefined ? 0 : code); },
  };

  // ---- timers ----
  const timers = new Map();
  let nextTimerId = 1;
  const MAX_DELAY = 2147483647;

  function addTimer(callback, delay, args, repeats, what) {
    if (typeof callback !== 'function') throw new TypeError(what + ': the callback must be a function');
    let milliseconds = Number(delay);
    if (!(milliseconds >= 0)) milliseconds = 0;
    if (milliseconds > MAX_DELAY) milliseconds = MAX_DELAY;
    // An interval of zero would keep the JS thread busy with nothing but itself.
    if (repeats && milliseconds < 1) milliseconds = 1;
    const id = nextTimerId++;
    timers.set(id, { callback, args, milliseconds, repeats });
    schedule(id, milliseconds);
    return id;
  }
  function clearTimer(id) { timers.delete(id); }

  function fireTimer(id) {
    const timer = timers.get(id);
    if (timer === undefined) return;
    if (timer.repeats) {
      schedule(id, timer.milliseconds);
    } else {
      timers.delete(id);
    }
    timer.callback.apply(undefined, timer.args);
  }

  function queueMicrotask(callback) {
    if (typeof callback !== 'function') throw new TypeError('queueMicrotask: the callback must be a function');
    Promise.resolve().then(() => {
      try {
        callback();
      } catch (error) {
        report(error, 'a microtask');
      }
    });
  }

  const global = globalThis;
  global.host = host;
  global.console = console;
  global.setTimeout = function setTimeout(callback, delay, ...args) {
    return addTimer(callback, delay, args, false, 'setTimeout');
  };
  global.setInterval = function setInterval(callback, delay, ...args) {
    return addTimer(callback, delay, args, true, 'setInterval');
  };
  global.clearTimeout = function clearTimeout(id) { clearTimer(id); };
  global.clearInterval = function clearInterval(id) { clearTimer(id); };
  global.queueMicrotask = queueMicrotask;

  return {
    dispatchEvent(moduleName, eventName, body) {
      const listeners = moduleListeners[moduleName];
      if (listeners !== undefined) listeners.emit(eventName, body, 'a listener for ' + moduleName);
    },
    dispatchURL(url) { urlListeners.emit('url', { url }, 'a linking listener'); },
    dispatchPress,
    fireTimer,
    // Tells native code when the start is over: at once, or once the promise it returned
    // settles. What escapes it, at once or through the promise, goes to startFailed.
    runApplication(name, props) {
      const application = applications.get(name);
      if (application === undefined) return false;
      let result;
      try {
        result = application(props);
        if (result !== null && (typeof result === 'object' || typeof result === 'function')) {
          const then = result.then;
          if (typeof then === 'function') {
            then.call(result, () => { started(); }, (error) => { startFailed(error); });
            return true;
          }
        }
      } catch (error) {
        startFailed(error);
        return true;
      }
      started();
      return true;
    },
    describeError,
    settle,
    settleMany,
  };
}))JS";

}  // namespace orvanta
