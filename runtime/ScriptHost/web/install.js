// Runs at start, so it stays small: it only puts lazy properties on the global object. Reading
// one compiles its group (a file beside this one) and replaces the property with the value, as
// a plain writable, configurable, non-enumerable property like the web's own; assigning to it
// first simply replaces it.
(function install(native, timeOrigin) {
  'use strict';
  const global = globalThis;
  const host = global.host;
  const modules = host && host.modules;
  // Taken now, before any script can replace them.
  const captured = {
    setTimeout: global.setTimeout,
    clearTimeout: global.clearTimeout,
    queueMicrotask: global.queueMicrotask,
    fetchModule: modules ? modules.Fetch : undefined,
    timeOrigin,
  };

  const groups = new Map();
  function load(name) {
    let exports = groups.get(name);
    if (exports === undefined) {
      exports = native.source(name)(native, load, captured);
      groups.set(name, exports);
    }
    return exports;
  }

  function define(name, value) {
    Object.defineProperty(global, name, { value, writable: true, enumerable: false, configurable: true });
  }

  const lazy = [
    ['basics', ['TextEncoder', 'TextDecoder', 'atob', 'btoa', 'crypto', 'performance']],
    ['dom', ['DOMException', 'Event', 'EventTarget', 'CustomEvent', 'AbortController', 'AbortSignal']],
    ['clone', ['structuredClone']],
    ['url', ['URL', 'URLSearchParams']],
    ['fetch', ['fetch', 'Headers', 'Request', 'Response']],
  ];
  for (const [group, names] of lazy) {
    for (const name of names) {
      Object.defineProperty(global, name, {
        get() {
          const value = load(group)[name];
          define(name, value);
          return value;
        },
        set(value) { define(name, value); },
        enumerable: false,
        configurable: true,
      });
    }
  }
  if (!('self' in global)) define('self', global);
})
