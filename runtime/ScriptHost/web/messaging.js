// MessageChannel, MessagePort and MessageEvent within the one script thread: a message is cloned
// when it is posted and delivered to the other port as a task of its own, once that port has
// started.
(function messaging(native, load, captured) {
  'use strict';
  const dom = load('dom');
  const { Event, EventTarget, dictionary, setTag } = dom;
  const { structuredClone } = load('clone');


  class MessageEvent extends Event {
    #data;
    #origin;
    #lastEventId;
    #source;
    #ports;
    constructor(type, eventInitDict = undefined) {
      if (arguments.length === 0) throw new TypeError('MessageEvent: 1 argument required');
      super(type, eventInitDict);
      const init = dictionary(eventInitDict, 'MessageEvent');
      this.#data = init.data === undefined ? null : init.data;
      this.#origin = init.origin === undefined ? '' : `${init.origin}`;
      this.#lastEventId = init.lastEventId === undefined ? '' : `${init.lastEventId}`;
      this.#source = init.source === undefined ? null : init.source;
      if (this.#source !== null && !portState.has(this.#source)) {
        throw new TypeError('MessageEvent: the source must be a MessagePort or null');
      }
      const ports = init.ports === undefined ? [] : [...init.ports];
      if (ports.some((port) => !portState.has(port))) {
        throw new TypeError('MessageEvent: every port must be a MessagePort');
      }
      this.#ports = Object.freeze(ports);
    }
    get data() { return this.#data; }
    get origin() { return this.#origin; }
    get lastEventId() { return this.#lastEventId; }
    get source() { return this.#source; }
    get ports() { return this.#ports; }
  }
  setTag(MessageEvent, 'MessageEvent');

  const portState = new WeakMap();
  function portOf(self) {
    const state = portState.get(self);
    if (state === undefined) throw new TypeError('Illegal invocation: not a MessagePort');
    return state;
  }
  let constructing = false;

  // Delivers what has queued up, one task a message, while the port is started and open.
  function scheduleDelivery(port, state) {
    if (state.scheduled || !state.started || state.closed || state.queue.length === 0) return;
    state.scheduled = true;
    captured.setTimeout(() => {
      state.scheduled = false;
      if (!state.started || state.closed || state.queue.length === 0) return;
      const { data, ports } = state.queue.shift();
      port.dispatchEvent(new MessageEvent('message', { data, ports }));
      scheduleDelivery(port, state);
    }, 0);
  }

  function transferOptions(options) {
    if (Array.isArray(options)) return { transfer: options };
    const init = dictionary(options, 'MessagePort.postMessage');
    return { transfer: init.transfer === undefined ? [] : [...init.transfer] };
  }

  class MessagePort extends EventTarget {
    constructor() {
      if (!constructing) throw new TypeError('Illegal constructor: use a MessageChannel');
      super();
      portState.set(this, {
        other: null, queue: [], started: false, closed: false, scheduled: false, onmessage: null, listener: null,
      });
    }
    postMessage(message, options = undefined) {
      const state = portOf(this);
      if (arguments.length === 0) throw new TypeError('MessagePort.postMessage: 1 argument required');
      const { transfer } = transferOptions(options);
      const ports = transfer.filter((item) => portState.has(item));
      const { DOMException } = dom;
      if (ports.includes(this)) {
        throw new DOMException('MessagePort.postMessage: a port cannot transfer itself', 'DataCloneError');
      }
      if (state.other !== null && ports.includes(state.other)) {
        throw new DOMException('MessagePort.postMessage: a port cannot transfer its own peer', 'DataCloneError');
      }
      const buffers = transfer.filter((item) => !portState.has(item));
      const data = structuredClone(message, { transfer: buffers });
      if (state.closed || state.other === null) return;
      const target = state.other;
      const other = portState.get(target);
      other.queue.push({ data, ports });
      scheduleDelivery(target, other);
    }
    start() {
      const state = portOf(this);
      state.started = true;
      scheduleDelivery(this, state);
    }
    close() {
      const state = portOf(this);
      state.closed = true;
      state.queue.length = 0;
      if (state.other !== null) {
        portState.get(state.other).other = null;
        state.other = null;
      }
    }
    get onmessage() { return portOf(this).onmessage; }
    set onmessage(handler) {
      const state = portOf(this);
      state.onmessage = typeof handler === 'function' || (handler !== null && typeof handler === 'object')
          ? handler : null;
      if (state.onmessage !== null && state.listener === null) {
        state.listener = (event) => {
          const current = state.onmessage;
          if (typeof current === 'function') current.call(this, event);
        };
        this.addEventListener('message', state.listener);
      }
      // Setting the handler starts the port, as the standard says.
      if (state.onmessage !== null) this.start();
    }
  }
  setTag(MessagePort, 'MessagePort');

  class MessageChannel {
    #port1;
    #port2;
    constructor() {
      constructing = true;
      try {
        this.#port1 = new MessagePort();
        this.#port2 = new MessagePort();
      } finally {
        constructing = false;
      }
      portState.get(this.#port1).other = this.#port2;
      portState.get(this.#port2).other = this.#port1;
    }
    get port1() { return this.#port1; }
    get port2() { return this.#port2; }
  }
  setTag(MessageChannel, 'MessageChannel');

  return { MessageChannel, MessagePort, MessageEvent };
})
