// navigator, reportError, and the global object's own listeners: "error" for exceptions nothing
// caught and "unhandledrejection" for rejections nothing handled, both cancelable, so a script can
// take over what the host would otherwise report.
(function global(native, load) {
  'use strict';
  const { navigatorInfo, reportUncaught } = native.natives('global');
  const dom = load('dom');
  const { Event, EventTarget, dictionary, setTag } = dom;
  const theGlobal = globalThis;
  dom.adoptAsEventTarget(theGlobal);


  class ErrorEvent extends Event {
    #message;
    #filename;
    #lineno;
    #colno;
    #error;
    constructor(type, eventInitDict = undefined) {
      if (arguments.length === 0) throw new TypeError('ErrorEvent: 1 argument required');
      super(type, eventInitDict);
      const init = dictionary(eventInitDict, 'ErrorEvent');
      this.#message = init.message === undefined ? '' : `${init.message}`;
      this.#filename = init.filename === undefined ? '' : `${init.filename}`;
      this.#lineno = init.lineno === undefined ? 0 : Number(init.lineno) >>> 0;
      this.#colno = init.colno === undefined ? 0 : Number(init.colno) >>> 0;
      this.#error = init.error;
    }
    get message() { return this.#message; }
    get filename() { return this.#filename; }
    get lineno() { return this.#lineno; }
    get colno() { return this.#colno; }
    get error() { return this.#error; }
  }
  setTag(ErrorEvent, 'ErrorEvent');

  class PromiseRejectionEvent extends Event {
    #promise;
    #reason;
    constructor(type, eventInitDict) {
      if (arguments.length < 2) throw new TypeError('PromiseRejectionEvent: 2 arguments required');
      super(type, eventInitDict);
      const init = dictionary(eventInitDict, 'PromiseRejectionEvent');
      if (init.promise === null || (typeof init.promise !== 'object' && typeof init.promise !== 'function')) {
        throw new TypeError('PromiseRejectionEvent: the promise must be an object');
      }
      this.#promise = init.promise;
      this.#reason = init.reason;
    }
    get promise() { return this.#promise; }
    get reason() { return this.#reason; }
  }
  setTag(PromiseRejectionEvent, 'PromiseRejectionEvent');

  const target = (self) => (self === undefined || self === null ? theGlobal : self);
  function addEventListener(type, callback, options = undefined) {
    return EventTarget.prototype.addEventListener.apply(target(this), arguments);
  }
  function removeEventListener(type, callback, options = undefined) {
    return EventTarget.prototype.removeEventListener.apply(target(this), arguments);
  }
  function dispatchEvent(event) {
    return EventTarget.prototype.dispatchEvent.apply(target(this), arguments);
  }

  const text = (value) => {
    try {
      return `${value}`;
    } catch (_) {
      return Object.prototype.toString.call(value);
    }
  };
  // The "error" event for an exception; false when a listener cancelled it. An exception in one
  // of its listeners is reported at once rather than raised as another "error" event.
  function dispatchError(error) {
    const isObject = error !== null && (typeof error === 'object' || typeof error === 'function');
    const field = (name, fallback) => {
      try {
        return isObject && error[name] !== undefined ? error[name] : fallback;
      } catch (_) {
        return fallback;
      }
    };
    const event = new ErrorEvent('error', {
      cancelable: true,
      message: isObject ? text(field('message', '')) : text(error),
      filename: text(field('sourceURL', '')),
      lineno: field('line', 0),
      colno: field('column', 0),
      error,
    });
    return dom.dispatchReportingDirectly(theGlobal, event, reportUncaught);
  }
  function dispatchRejection(promise, reason) {
    return theGlobal.dispatchEvent(
        new PromiseRejectionEvent('unhandledrejection', { cancelable: true, promise, reason }));
  }

  function reportError(error) {
    if (arguments.length === 0) throw new TypeError('reportError: 1 argument required');
    if (dispatchError(error)) reportUncaught(error);
  }

  const info = navigatorInfo();
  class Navigator {
    constructor() { throw new TypeError('Illegal constructor'); }
    get userAgent() { return info.userAgent; }
    get language() { return info.language; }
    get languages() { return Object.freeze([info.language]); }
    get hardwareConcurrency() { return info.hardwareConcurrency; }
    get onLine() { return true; }
  }
  setTag(Navigator, 'Navigator');
  const languages = Object.freeze([info.language]);
  Object.defineProperty(Navigator.prototype, 'languages', { get() { return languages; } });
  const navigator = Object.create(Navigator.prototype);

  // What the host calls, with the global's listeners in place: true when the event was cancelled.
  const uncaught = {
    error: (error) => !dispatchError(error),
    rejection: (promise, reason) => !dispatchRejection(promise, reason),
  };

  return {
    navigator, Navigator, reportError, addEventListener, removeEventListener, dispatchEvent, ErrorEvent,
    PromiseRejectionEvent, uncaught,
  };
})
