// ReadableStream, WritableStream and TransformStream with their readers, writers, controllers and
// queuing strategies, after the Streams standard's algorithms. Each public object keeps its state
// in a record reached through `slots`, so a script sees only the standard's surface.
(function streams(native, load, captured) {
  'use strict';
  const queueMicrotask = captured.queueMicrotask;
  // The most a byte stream's queue or a collected body may hold: the shell's value limit.
  const maxBytes = 256 * 1024 * 1024;

  const slots = new WeakMap();
  function slot(object, kind, what) {
    const record = object !== null && typeof object === 'object' ? slots.get(object) : undefined;
    if (record === undefined || record.kind !== kind) throw new TypeError(`Illegal invocation: ${what}`);
    return record;
  }
  const isKind = (object, kind) => {
    const record = object !== null && typeof object === 'object' ? slots.get(object) : undefined;
    return record !== undefined && record.kind === kind;
  };
  function setTag(constructor, name) {
    Object.defineProperty(constructor.prototype, Symbol.toStringTag, { value: name, configurable: true });
  }
  function dictionary(value, what) {
    if (value === undefined || value === null) return {};
    if (typeof value !== 'object' && typeof value !== 'function') {
      throw new TypeError(`${what}: the argument must be an object`);
    }
    return value;
  }
  function optionalFunction(object, name, what) {
    const value = object[name];
    if (value === undefined) return undefined;
    if (typeof value !== 'function') throw new TypeError(`${what}: ${name} must be a function`);
    return value;
  }

  // ---- promises ----
  function deferred() {
    const out = {};
    out.promise = new Promise((resolve, reject) => { out.resolve = resolve; out.reject = reject; });
    return out;
  }
  // A deferred whose rejection is marked handled, as the standard's "set handled" does.
  function handledDeferred() {
    const out = deferred();
    out.promise.catch(() => {});
    return out;
  }
  const resolved = (value) => Promise.resolve(value);
  const rejected = (reason) => Promise.reject(reason);
  function promiseCall(fn, thisArg, ...args) {
    try {
      return Promise.resolve(fn === undefined ? undefined : fn.apply(thisArg, args));
    } catch (error) {
      return Promise.reject(error);
    }
  }
  function react(promise, onFulfilled, onRejected) {
    promise.then(onFulfilled, onRejected).catch((error) => queueMicrotask(() => { throw error; }));
  }

  // ---- queues with sizes ----
  function resetQueue(controller) {
    controller.queue = [];
    controller.queueTotalSize = 0;
  }
  function enqueueWithSize(controller, value, size) {
    if (typeof size !== 'number' || !(size >= 0) || size === Infinity) {
      throw new RangeError('The chunk size must be a finite, non-negative number');
    }
    controller.queue.push({ value, size });
    controller.queueTotalSize += size;
  }
  function dequeueValue(controller) {
    const pair = controller.queue.shift();
    controller.queueTotalSize -= pair.size;
    if (controller.queueTotalSize < 0) controller.queueTotalSize = 0;
    return pair.value;
  }

  // ---- strategies ----
  function highWaterMark(strategy, fallback) {
    if (strategy.highWaterMark === undefined) return fallback;
    const value = Number(strategy.highWaterMark);
    if (Number.isNaN(value) || value < 0) throw new RangeError('The highWaterMark must be a non-negative number');
    return value;
  }
  function sizeAlgorithm(strategy) {
    const size = strategy.size;
    if (size === undefined) return () => 1;
    if (typeof size !== 'function') throw new TypeError('The strategy size must be a function');
    return (chunk) => size(chunk);
  }
  function strategyInit(init, what) {
    const options = dictionary(init, what);
    if (options.highWaterMark === undefined) throw new TypeError(`${what}: highWaterMark is required`);
    return Number(options.highWaterMark);
  }
  const byteLengthSize = { size(chunk) { return chunk.byteLength; } }.size;
  const countSize = { size() { return 1; } }.size;
  class ByteLengthQueuingStrategy {
    #highWaterMark;
    constructor(init) {
      if (arguments.length === 0) throw new TypeError('ByteLengthQueuingStrategy: 1 argument required');
      this.#highWaterMark = strategyInit(init, 'ByteLengthQueuingStrategy');
    }
    get highWaterMark() { return this.#highWaterMark; }
    get size() { this.#highWaterMark; return byteLengthSize; }
  }
  setTag(ByteLengthQueuingStrategy, 'ByteLengthQueuingStrategy');
  class CountQueuingStrategy {
    #highWaterMark;
    constructor(init) {
      if (arguments.length === 0) throw new TypeError('CountQueuingStrategy: 1 argument required');
      this.#highWaterMark = strategyInit(init, 'CountQueuingStrategy');
    }
    get highWaterMark() { return this.#highWaterMark; }
    get size() { this.#highWaterMark; return countSize; }
  }
  setTag(CountQueuingStrategy, 'CountQueuingStrategy');

  // ---- bytes ----
  const isDetached = (buffer) => buffer.detached === true;
  // The standard's TransferArrayBuffer: the caller's buffer is left detached.
  function transfer(buffer) {
    if (isDetached(buffer)) throw new TypeError('The buffer is detached');
    return buffer.transfer();
  }
  function copyBytes(buffer, offset, length) {
    return buffer.slice(offset, offset + length);
  }
  function viewOf(chunk, what) {
    if (!ArrayBuffer.isView(chunk)) throw new TypeError(`${what}: the chunk must be an ArrayBuffer view`);
    if (isDetached(chunk.buffer)) throw new TypeError(`${what}: the chunk's buffer is detached`);
    return chunk;
  }
  const elementSize = (view) => (view instanceof DataView ? 1 : view.BYTES_PER_ELEMENT);
  function makeView(constructor, buffer, offset, length) {
    return new constructor(buffer, offset, constructor === DataView ? length : length / constructor.BYTES_PER_ELEMENT);
  }

  // ======== ReadableStream ========

  class ReadableStream {
    constructor(underlyingSource = undefined, strategy = undefined) {
      const source = underlyingSource === null ? null : dictionary(underlyingSource, 'ReadableStream');
      const options = dictionary(strategy, 'ReadableStream');
      const stream = initializeReadableStream(this);
      if (source === null) {
        setUpDefaultControllerFromSource(stream, {}, highWaterMark(options, 1), sizeAlgorithm(options));
        return;
      }
      const type = source.type === undefined ? undefined : `${source.type}`;
      if (type === 'bytes') {
        if (options.size !== undefined) throw new RangeError('ReadableStream: a byte stream takes no size function');
        setUpByteControllerFromSource(stream, source, highWaterMark(options, 0));
      } else if (type === undefined) {
        setUpDefaultControllerFromSource(stream, source, highWaterMark(options, 1), sizeAlgorithm(options));
      } else {
        throw new TypeError(`ReadableStream: "${type}" is not a stream type`);
      }
    }
    get locked() { return isLocked(slot(this, 'readable', 'not a ReadableStream')); }
    cancel(reason = undefined) {
      let stream;
      try { stream = slot(this, 'readable', 'not a ReadableStream'); } catch (error) { return rejected(error); }
      if (isLocked(stream)) return rejected(new TypeError('ReadableStream.cancel: the stream is locked'));
      return cancelStream(stream, reason);
    }
    getReader(options = undefined) {
      slot(this, 'readable', 'not a ReadableStream');
      const mode = dictionary(options, 'ReadableStream.getReader').mode;
      if (mode === undefined) return new ReadableStreamDefaultReader(this);
      if (`${mode}` !== 'byob') throw new TypeError(`ReadableStream.getReader: "${mode}" is not a reader mode`);
      return new ReadableStreamBYOBReader(this);
    }
    pipeThrough(transform, options = undefined) {
      const stream = slot(this, 'readable', 'not a ReadableStream');
      const pair = dictionary(transform, 'ReadableStream.pipeThrough');
      const { readable, writable } = pair;
      if (!isKind(readable, 'readable')) throw new TypeError('ReadableStream.pipeThrough: readable must be a ReadableStream');
      if (!isKind(writable, 'writable')) throw new TypeError('ReadableStream.pipeThrough: writable must be a WritableStream');
      const flags = pipeOptions(options, 'ReadableStream.pipeThrough');
      if (isLocked(stream)) throw new TypeError('ReadableStream.pipeThrough: the stream is locked');
      if (slots.get(writable).writer !== null) throw new TypeError('ReadableStream.pipeThrough: the writable stream is locked');
      const promise = pipe(stream, slots.get(writable), flags);
      promise.catch(() => {});
      return readable;
    }
    pipeTo(destination, options = undefined) {
      let stream;
      let flags;
      try {
        stream = slot(this, 'readable', 'not a ReadableStream');
        if (!isKind(destination, 'writable')) throw new TypeError('ReadableStream.pipeTo: the destination must be a WritableStream');
        flags = pipeOptions(options, 'ReadableStream.pipeTo');
      } catch (error) {
        return rejected(error);
      }
      if (isLocked(stream)) return rejected(new TypeError('ReadableStream.pipeTo: the stream is locked'));
      const dest = slots.get(destination);
      if (dest.writer !== null) return rejected(new TypeError('ReadableStream.pipeTo: the destination is locked'));
      return pipe(stream, dest, flags);
    }
    tee() {
      const stream = slot(this, 'readable', 'not a ReadableStream');
      if (isLocked(stream)) throw new TypeError('ReadableStream.tee: the stream is locked');
      return stream.controller.type === 'bytes' ? byteTee(stream) : defaultTee(stream);
    }
    values(options = undefined) {
      const stream = slot(this, 'readable', 'not a ReadableStream');
      const preventCancel = Boolean(dictionary(options, 'ReadableStream.values').preventCancel);
      return makeAsyncIterator(stream, preventCancel);
    }
    static from(asyncIterable) { return streamFromIterable(asyncIterable); }
  }
  Object.defineProperty(ReadableStream.prototype, Symbol.asyncIterator, {
    value: ReadableStream.prototype.values, writable: true, configurable: true,
  });
  setTag(ReadableStream, 'ReadableStream');

  function initializeReadableStream(object) {
    const stream = {
      kind: 'readable', object, state: 'readable', reader: null, storedError: undefined, disturbed: false,
      controller: null,
    };
    slots.set(object, stream);
    return stream;
  }
  // A stream made by the platform itself, not through the constructor's argument parsing.
  function createReadableStream(start, pull, cancel, hwm = 1, size = () => 1) {
    const object = Object.create(ReadableStream.prototype);
    const stream = initializeReadableStream(object);
    setUpDefaultController(stream, start, pull, cancel, hwm, size);
    return stream;
  }
  function createByteStream(start, pull, cancel, hwm = 0, autoAllocateChunkSize = undefined) {
    const object = Object.create(ReadableStream.prototype);
    const stream = initializeReadableStream(object);
    setUpByteController(stream, start, pull, cancel, hwm, autoAllocateChunkSize);
    return stream;
  }
  const isLocked = (stream) => stream.reader !== null;

  function cancelStream(stream, reason) {
    stream.disturbed = true;
    if (stream.state === 'closed') return resolved(undefined);
    if (stream.state === 'errored') return rejected(stream.storedError);
    closeStream(stream);
    const reader = stream.reader;
    if (reader !== null && reader.type === 'byob') {
      const requests = reader.readIntoRequests;
      reader.readIntoRequests = [];
      for (const request of requests) request.close(undefined);
    }
    return stream.controller.cancelSteps(reason).then(() => undefined);
  }
  function closeStream(stream) {
    stream.state = 'closed';
    const reader = stream.reader;
    if (reader === null) return;
    reader.closed.resolve(undefined);
    if (reader.type === 'default') {
      const requests = reader.readRequests;
      reader.readRequests = [];
      for (const request of requests) request.close();
    }
  }
  function errorStream(stream, error) {
    stream.state = 'errored';
    stream.storedError = error;
    const reader = stream.reader;
    if (reader === null) return;
    reader.closed.reject(error);
    if (reader.type === 'default') {
      const requests = reader.readRequests;
      reader.readRequests = [];
      for (const request of requests) request.error(error);
    } else {
      const requests = reader.readIntoRequests;
      reader.readIntoRequests = [];
      for (const request of requests) request.error(error);
    }
  }
  function fulfillReadRequest(stream, chunk, done) {
    const request = stream.reader.readRequests.shift();
    if (done) request.close(); else request.chunk(chunk);
  }
  const numReadRequests = (stream) => stream.reader.readRequests.length;
  const numReadIntoRequests = (stream) => stream.reader.readIntoRequests.length;
  const hasDefaultReader = (stream) => stream.reader !== null && stream.reader.type === 'default';
  const hasBYOBReader = (stream) => stream.reader !== null && stream.reader.type === 'byob';

  // ---- readers ----
  function readerGenericInitialize(reader, stream) {
    reader.stream = stream;
    stream.reader = reader;
    reader.closed = handledDeferred();
    if (stream.state === 'closed') reader.closed.resolve(undefined);
    else if (stream.state === 'errored') reader.closed.reject(stream.storedError);
  }
  function readerGenericCancel(reader, reason) {
    return cancelStream(reader.stream, reason);
  }
  function readerGenericRelease(reader) {
    const stream = reader.stream;
    const error = new TypeError('The reader was released');
    if (stream.state === 'readable') reader.closed.reject(error);
    else {
      reader.closed = handledDeferred();
      reader.closed.reject(error);
    }
    stream.controller.releaseSteps();
    stream.reader = null;
    reader.stream = null;
  }
  function readerRead(reader, request) {
    const stream = reader.stream;
    stream.disturbed = true;
    if (stream.state === 'closed') request.close();
    else if (stream.state === 'errored') request.error(stream.storedError);
    else stream.controller.pullSteps(request);
  }
  function readRequestFor(deferredResult) {
    return {
      chunk: (value) => deferredResult.resolve({ value, done: false }),
      close: () => deferredResult.resolve({ value: undefined, done: true }),
      error: (error) => deferredResult.reject(error),
    };
  }
  function defaultReaderRelease(reader) {
    readerGenericRelease(reader);
    const error = new TypeError('The reader was released');
    const requests = reader.readRequests;
    reader.readRequests = [];
    for (const request of requests) request.error(error);
  }
  function byobReaderRelease(reader) {
    readerGenericRelease(reader);
    const error = new TypeError('The reader was released');
    const requests = reader.readIntoRequests;
    reader.readIntoRequests = [];
    for (const request of requests) request.error(error);
  }
  function acquireDefaultReader(stream) {
    const reader = { kind: 'defaultReader', type: 'default', stream: null, closed: null, readRequests: [] };
    if (isLocked(stream)) throw new TypeError('The stream is locked to a reader');
    readerGenericInitialize(reader, stream);
    return reader;
  }

  class ReadableStreamDefaultReader {
    constructor(stream) {
      const target = slot(stream, 'readable', 'ReadableStreamDefaultReader needs a ReadableStream');
      const reader = acquireDefaultReader(target);
      reader.object = this;
      slots.set(this, reader);
    }
    get closed() {
      try { return slot(this, 'defaultReader', 'not a ReadableStreamDefaultReader').closed.promise; }
      catch (error) { return rejected(error); }
    }
    cancel(reason = undefined) {
      let reader;
      try { reader = slot(this, 'defaultReader', 'not a ReadableStreamDefaultReader'); } catch (e) { return rejected(e); }
      if (reader.stream === null) return rejected(new TypeError('The reader has been released'));
      return readerGenericCancel(reader, reason);
    }
    read() {
      let reader;
      try { reader = slot(this, 'defaultReader', 'not a ReadableStreamDefaultReader'); } catch (e) { return rejected(e); }
      if (reader.stream === null) return rejected(new TypeError('The reader has been released'));
      const result = deferred();
      readerRead(reader, readRequestFor(result));
      return result.promise;
    }
    releaseLock() {
      const reader = slot(this, 'defaultReader', 'not a ReadableStreamDefaultReader');
      if (reader.stream !== null) defaultReaderRelease(reader);
    }
  }
  setTag(ReadableStreamDefaultReader, 'ReadableStreamDefaultReader');

  function acquireBYOBReader(stream) {
    if (isLocked(stream)) throw new TypeError('ReadableStreamBYOBReader: the stream is locked to a reader');
    if (stream.controller.type !== 'bytes') {
      throw new TypeError('ReadableStreamBYOBReader: the stream is not a byte stream');
    }
    const reader = { kind: 'byobReader', type: 'byob', stream: null, closed: null, readIntoRequests: [] };
    readerGenericInitialize(reader, stream);
    return reader;
  }

  class ReadableStreamBYOBReader {
    constructor(stream) {
      const reader = acquireBYOBReader(slot(stream, 'readable', 'ReadableStreamBYOBReader needs a ReadableStream'));
      reader.object = this;
      slots.set(this, reader);
    }
    get closed() {
      try { return slot(this, 'byobReader', 'not a ReadableStreamBYOBReader').closed.promise; }
      catch (error) { return rejected(error); }
    }
    cancel(reason = undefined) {
      let reader;
      try { reader = slot(this, 'byobReader', 'not a ReadableStreamBYOBReader'); } catch (e) { return rejected(e); }
      if (reader.stream === null) return rejected(new TypeError('The reader has been released'));
      return readerGenericCancel(reader, reason);
    }
    read(view, options = undefined) {
      let reader;
      let min;
      try {
        reader = slot(this, 'byobReader', 'not a ReadableStreamBYOBReader');
        if (!ArrayBuffer.isView(view)) throw new TypeError('ReadableStreamBYOBReader.read: the argument must be a view');
        if (view.byteLength === 0) throw new TypeError('ReadableStreamBYOBReader.read: the view is empty');
        if (view.buffer.byteLength === 0) throw new TypeError('ReadableStreamBYOBReader.read: the buffer is empty');
        if (isDetached(view.buffer)) throw new TypeError('ReadableStreamBYOBReader.read: the buffer is detached');
        const given = dictionary(options, 'ReadableStreamBYOBReader.read').min;
        min = given === undefined ? 1 : Number(given);
        if (!Number.isInteger(min) || min < 1 || min > Number.MAX_SAFE_INTEGER) {
          throw new TypeError('ReadableStreamBYOBReader.read: min must be a positive integer');
        }
        const length = view instanceof DataView ? view.byteLength : view.length;
        if (min > length) throw new RangeError('ReadableStreamBYOBReader.read: min is more than the view holds');
      } catch (error) {
        return rejected(error);
      }
      if (reader.stream === null) return rejected(new TypeError('The reader has been released'));
      const result = deferred();
      byobReaderRead(reader, view, min, {
        chunk: (value) => result.resolve({ value, done: false }),
        close: (value) => result.resolve({ value, done: true }),
        error: (error) => result.reject(error),
      });
      return result.promise;
    }
    releaseLock() {
      const reader = slot(this, 'byobReader', 'not a ReadableStreamBYOBReader');
      if (reader.stream !== null) byobReaderRelease(reader);
    }
  }
  setTag(ReadableStreamBYOBReader, 'ReadableStreamBYOBReader');

  function byobReaderRead(reader, view, min, request) {
    const stream = reader.stream;
    stream.disturbed = true;
    if (stream.state === 'errored') request.error(stream.storedError);
    else byteControllerPullInto(stream.controller, view, min, request);
  }

  // ---- the default controller ----
  class ReadableStreamDefaultController {
    constructor() { throw new TypeError('ReadableStreamDefaultController cannot be constructed'); }
    get desiredSize() { return defaultControllerDesiredSize(slot(this, 'defaultController', 'not a controller')); }
    close() {
      const controller = slot(this, 'defaultController', 'not a controller');
      if (!defaultControllerCanClose(controller)) throw new TypeError('The stream cannot be closed now');
      defaultControllerClose(controller);
    }
    enqueue(chunk = undefined) {
      const controller = slot(this, 'defaultController', 'not a controller');
      if (!defaultControllerCanClose(controller)) throw new TypeError('The stream cannot take chunks now');
      defaultControllerEnqueue(controller, chunk);
    }
    error(error = undefined) { defaultControllerError(slot(this, 'defaultController', 'not a controller'), error); }
  }
  setTag(ReadableStreamDefaultController, 'ReadableStreamDefaultController');

  function setUpDefaultControllerFromSource(stream, source, hwm, size) {
    const start = optionalFunction(source, 'start', 'ReadableStream');
    const pull = optionalFunction(source, 'pull', 'ReadableStream');
    const cancel = optionalFunction(source, 'cancel', 'ReadableStream');
    setUpDefaultController(stream, (c) => (start ? start.call(source, c) : undefined),
                           (c) => promiseCall(pull, source, c), (reason) => promiseCall(cancel, source, reason),
                           hwm, size);
  }
  function setUpDefaultController(stream, start, pull, cancel, hwm, size) {
    const object = Object.create(ReadableStreamDefaultController.prototype);
    const controller = {
      kind: 'defaultController', type: 'default', object, stream, queue: [], queueTotalSize: 0, started: false,
      closeRequested: false, pullAgain: false, pulling: false, strategySize: size, strategyHWM: hwm,
      pullAlgorithm: pull, cancelAlgorithm: cancel,
    };
    slots.set(object, controller);
    controller.cancelSteps = (reason) => {
      resetQueue(controller);
      const result = controller.cancelAlgorithm(reason);
      clearDefaultAlgorithms(controller);
      return result;
    };
    controller.pullSteps = (request) => {
      if (controller.queue.length > 0) {
        const chunk = dequeueValue(controller);
        if (controller.closeRequested && controller.queue.length === 0) {
          clearDefaultAlgorithms(controller);
          closeStream(stream);
        } else {
          defaultControllerCallPullIfNeeded(controller);
        }
        request.chunk(chunk);
      } else {
        stream.reader.readRequests.push(request);
        defaultControllerCallPullIfNeeded(controller);
      }
    };
    controller.releaseSteps = () => {};
    stream.controller = controller;
    const started = start(object);
    react(Promise.resolve(started), () => {
      controller.started = true;
      defaultControllerCallPullIfNeeded(controller);
    }, (error) => defaultControllerError(controller, error));
  }
  function defaultControllerCallPullIfNeeded(controller) {
    if (!defaultControllerShouldCallPull(controller)) return;
    if (controller.pulling) {
      controller.pullAgain = true;
      return;
    }
    controller.pulling = true;
    react(controller.pullAlgorithm(controller.object), () => {
      controller.pulling = false;
      if (controller.pullAgain) {
        controller.pullAgain = false;
        defaultControllerCallPullIfNeeded(controller);
      }
    }, (error) => defaultControllerError(controller, error));
  }
  function defaultControllerShouldCallPull(controller) {
    const stream = controller.stream;
    if (!defaultControllerCanClose(controller) || !controller.started) return false;
    if (isLocked(stream) && hasDefaultReader(stream) && numReadRequests(stream) > 0) return true;
    return defaultControllerDesiredSize(controller) > 0;
  }
  function clearDefaultAlgorithms(controller) {
    controller.pullAlgorithm = () => resolved(undefined);
    controller.cancelAlgorithm = () => resolved(undefined);
    controller.strategySize = () => 1;
  }
  function defaultControllerClose(controller) {
    if (!defaultControllerCanClose(controller)) return;
    controller.closeRequested = true;
    if (controller.queue.length === 0) {
      clearDefaultAlgorithms(controller);
      closeStream(controller.stream);
    }
  }
  function defaultControllerEnqueue(controller, chunk) {
    if (!defaultControllerCanClose(controller)) return;
    const stream = controller.stream;
    if (isLocked(stream) && hasDefaultReader(stream) && numReadRequests(stream) > 0) {
      fulfillReadRequest(stream, chunk, false);
    } else {
      let size;
      try {
        size = controller.strategySize(chunk);
        enqueueWithSize(controller, chunk, size);
      } catch (error) {
        defaultControllerError(controller, error);
        throw error;
      }
    }
    defaultControllerCallPullIfNeeded(controller);
  }
  function defaultControllerError(controller, error) {
    const stream = controller.stream;
    if (stream.state !== 'readable') return;
    resetQueue(controller);
    clearDefaultAlgorithms(controller);
    errorStream(stream, error);
  }
  function defaultControllerDesiredSize(controller) {
    const state = controller.stream.state;
    if (state === 'errored') return null;
    if (state === 'closed') return 0;
    return controller.strategyHWM - controller.queueTotalSize;
  }
  const defaultControllerHasBackpressure = (controller) => !defaultControllerShouldCallPull(controller);
  const defaultControllerCanClose = (controller) =>
    !controller.closeRequested && controller.stream.state === 'readable';

  // ---- the byte stream controller ----
  class ReadableByteStreamController {
    constructor() { throw new TypeError('ReadableByteStreamController cannot be constructed'); }
    get byobRequest() { return byteControllerGetBYOBRequest(slot(this, 'byteController', 'not a controller')); }
    get desiredSize() { return byteControllerDesiredSize(slot(this, 'byteController', 'not a controller')); }
    close() {
      const controller = slot(this, 'byteController', 'not a controller');
      if (controller.closeRequested) throw new TypeError('The stream is already closing');
      if (controller.stream.state !== 'readable') throw new TypeError('The stream cannot be closed now');
      byteControllerClose(controller);
    }
    enqueue(chunk) {
      const controller = slot(this, 'byteController', 'not a controller');
      viewOf(chunk, 'ReadableByteStreamController.enqueue');
      if (chunk.byteLength === 0) throw new TypeError('ReadableByteStreamController.enqueue: the chunk is empty');
      if (chunk.buffer.byteLength === 0) throw new TypeError('ReadableByteStreamController.enqueue: the buffer is empty');
      if (controller.closeRequested) throw new TypeError('The stream is closing');
      if (controller.stream.state !== 'readable') throw new TypeError('The stream cannot take chunks now');
      byteControllerEnqueue(controller, chunk);
    }
    error(error = undefined) { byteControllerError(slot(this, 'byteController', 'not a controller'), error); }
  }
  setTag(ReadableByteStreamController, 'ReadableByteStreamController');

  class ReadableStreamBYOBRequest {
    constructor() { throw new TypeError('ReadableStreamBYOBRequest cannot be constructed'); }
    get view() { return slot(this, 'byobRequest', 'not a ReadableStreamBYOBRequest').view; }
    respond(bytesWritten) {
      const request = slot(this, 'byobRequest', 'not a ReadableStreamBYOBRequest');
      const written = Number(bytesWritten);
      if (!Number.isInteger(written) || written < 0) throw new TypeError('respond: bytesWritten must be a non-negative integer');
      if (request.controller === null) throw new TypeError('respond: the request has been answered');
      if (isDetached(request.view.buffer)) throw new TypeError('respond: the view\'s buffer is detached');
      byteControllerRespond(request.controller, written);
    }
    respondWithNewView(view) {
      const request = slot(this, 'byobRequest', 'not a ReadableStreamBYOBRequest');
      viewOf(view, 'respondWithNewView');
      if (request.controller === null) throw new TypeError('respondWithNewView: the request has been answered');
      byteControllerRespondWithNewView(request.controller, view);
    }
  }
  setTag(ReadableStreamBYOBRequest, 'ReadableStreamBYOBRequest');

  function setUpByteControllerFromSource(stream, source, hwm) {
    const start = optionalFunction(source, 'start', 'ReadableStream');
    const pull = optionalFunction(source, 'pull', 'ReadableStream');
    const cancel = optionalFunction(source, 'cancel', 'ReadableStream');
    let chunkSize = source.autoAllocateChunkSize;
    if (chunkSize !== undefined) {
      chunkSize = Number(chunkSize);
      if (!Number.isInteger(chunkSize) || chunkSize <= 0) {
        throw new TypeError('ReadableStream: autoAllocateChunkSize must be a positive integer');
      }
      if (chunkSize > maxBytes) throw new RangeError('ReadableStream: autoAllocateChunkSize is over the 256 MiB limit');
    }
    setUpByteController(stream, (c) => (start ? start.call(source, c) : undefined),
                        (c) => promiseCall(pull, source, c), (reason) => promiseCall(cancel, source, reason),
                        hwm, chunkSize);
  }
  function setUpByteController(stream, start, pull, cancel, hwm, autoAllocateChunkSize) {
    const object = Object.create(ReadableByteStreamController.prototype);
    const controller = {
      kind: 'byteController', type: 'bytes', object, stream, queue: [], queueTotalSize: 0, started: false,
      closeRequested: false, pullAgain: false, pulling: false, strategyHWM: hwm, pullAlgorithm: pull,
      cancelAlgorithm: cancel, autoAllocateChunkSize, pendingPullIntos: [], byobRequest: null,
    };
    slots.set(object, controller);
    controller.cancelSteps = (reason) => {
      byteControllerClearPendingPullIntos(controller);
      resetQueue(controller);
      const result = controller.cancelAlgorithm(reason);
      clearByteAlgorithms(controller);
      return result;
    };
    controller.pullSteps = (request) => {
      if (controller.queueTotalSize > 0) {
        byteControllerFillReadRequestFromQueue(controller, request);
        return;
      }
      if (controller.autoAllocateChunkSize !== undefined) {
        let buffer;
        try {
          buffer = new ArrayBuffer(controller.autoAllocateChunkSize);
        } catch (error) {
          request.error(error);
          return;
        }
        controller.pendingPullIntos.push({
          buffer, bufferByteLength: buffer.byteLength, byteOffset: 0, byteLength: buffer.byteLength,
          bytesFilled: 0, minimumFill: 1, elementSize: 1, viewConstructor: Uint8Array, readerType: 'default',
        });
      }
      stream.reader.readRequests.push(request);
      byteControllerCallPullIfNeeded(controller);
    };
    controller.releaseSteps = () => {
      if (controller.pendingPullIntos.length > 0) {
        const first = controller.pendingPullIntos[0];
        first.readerType = 'none';
        controller.pendingPullIntos = [first];
      }
    };
    stream.controller = controller;
    const started = start(object);
    react(Promise.resolve(started), () => {
      controller.started = true;
      byteControllerCallPullIfNeeded(controller);
    }, (error) => byteControllerError(controller, error));
  }
  function clearByteAlgorithms(controller) {
    controller.pullAlgorithm = () => resolved(undefined);
    controller.cancelAlgorithm = () => resolved(undefined);
  }
  function byteControllerShouldCallPull(controller) {
    const stream = controller.stream;
    if (stream.state !== 'readable' || controller.closeRequested || !controller.started) return false;
    if (hasDefaultReader(stream) && numReadRequests(stream) > 0) return true;
    if (hasBYOBReader(stream) && numReadIntoRequests(stream) > 0) return true;
    return byteControllerDesiredSize(controller) > 0;
  }
  function byteControllerCallPullIfNeeded(controller) {
    if (!byteControllerShouldCallPull(controller)) return;
    if (controller.pulling) {
      controller.pullAgain = true;
      return;
    }
    controller.pulling = true;
    react(controller.pullAlgorithm(controller.object), () => {
      controller.pulling = false;
      if (controller.pullAgain) {
        controller.pullAgain = false;
        byteControllerCallPullIfNeeded(controller);
      }
    }, (error) => byteControllerError(controller, error));
  }
  function byteControllerDesiredSize(controller) {
    const state = controller.stream.state;
    if (state === 'errored') return null;
    if (state === 'closed') return 0;
    return controller.strategyHWM - controller.queueTotalSize;
  }
  function byteControllerInvalidateBYOBRequest(controller) {
    if (controller.byobRequest === null) return;
    const request = slots.get(controller.byobRequest);
    request.controller = null;
    request.view = null;
    controller.byobRequest = null;
  }
  function byteControllerClearPendingPullIntos(controller) {
    byteControllerInvalidateBYOBRequest(controller);
    controller.pendingPullIntos = [];
  }
  function byteControllerError(controller, error) {
    const stream = controller.stream;
    if (stream.state !== 'readable') return;
    byteControllerClearPendingPullIntos(controller);
    resetQueue(controller);
    clearByteAlgorithms(controller);
    errorStream(stream, error);
  }
  function byteControllerClose(controller) {
    const stream = controller.stream;
    if (controller.closeRequested || stream.state !== 'readable') return;
    if (controller.queueTotalSize > 0) {
      controller.closeRequested = true;
      return;
    }
    if (controller.pendingPullIntos.length > 0) {
      const first = controller.pendingPullIntos[0];
      if (first.bytesFilled % first.elementSize !== 0) {
        const error = new TypeError('The stream closed in the middle of an element');
        byteControllerError(controller, error);
        throw error;
      }
    }
    clearByteAlgorithms(controller);
    closeStream(stream);
  }
  function byteControllerEnqueue(controller, chunk) {
    const stream = controller.stream;
    if (controller.closeRequested || stream.state !== 'readable') return;
    if (controller.queueTotalSize + chunk.byteLength > maxBytes) {
      throw new RangeError('ReadableByteStreamController.enqueue: the queue would pass the 256 MiB limit');
    }
    const { buffer, byteOffset, byteLength } = chunk;
    const transferred = transfer(buffer);
    if (controller.pendingPullIntos.length > 0) {
      const first = controller.pendingPullIntos[0];
      if (isDetached(first.buffer)) throw new TypeError('The pending read\'s buffer is detached');
      byteControllerInvalidateBYOBRequest(controller);
      first.buffer = transfer(first.buffer);
      if (first.readerType === 'none') byteControllerEnqueueDetachedPullIntoToQueue(controller, first);
    }
    if (hasDefaultReader(stream)) {
      byteControllerProcessReadRequestsUsingQueue(controller);
      if (numReadRequests(stream) === 0) {
        byteControllerEnqueueChunkToQueue(controller, transferred, byteOffset, byteLength);
      } else {
        if (controller.pendingPullIntos.length > 0) byteControllerShiftPendingPullInto(controller);
        fulfillReadRequest(stream, new Uint8Array(transferred, byteOffset, byteLength), false);
      }
    } else if (hasBYOBReader(stream)) {
      byteControllerEnqueueChunkToQueue(controller, transferred, byteOffset, byteLength);
      byteControllerProcessPullIntosUsingQueue(controller);
    } else {
      byteControllerEnqueueChunkToQueue(controller, transferred, byteOffset, byteLength);
    }
    byteControllerCallPullIfNeeded(controller);
  }
  function byteControllerEnqueueChunkToQueue(controller, buffer, byteOffset, byteLength) {
    controller.queue.push({ buffer, byteOffset, byteLength });
    controller.queueTotalSize += byteLength;
  }
  function byteControllerEnqueueClonedChunkToQueue(controller, buffer, byteOffset, byteLength) {
    let clone;
    try {
      clone = copyBytes(buffer, byteOffset, byteLength);
    } catch (error) {
      byteControllerError(controller, error);
      throw error;
    }
    byteControllerEnqueueChunkToQueue(controller, clone, 0, byteLength);
  }
  function byteControllerEnqueueDetachedPullIntoToQueue(controller, pullInto) {
    if (pullInto.bytesFilled > 0) {
      byteControllerEnqueueClonedChunkToQueue(controller, pullInto.buffer, pullInto.byteOffset, pullInto.bytesFilled);
    }
    byteControllerShiftPendingPullInto(controller);
  }
  function byteControllerFillPullIntoFromQueue(controller, pullInto) {
    const maxBytesToCopy = Math.min(controller.queueTotalSize, pullInto.byteLength - pullInto.bytesFilled);
    const maxBytesFilled = pullInto.bytesFilled + maxBytesToCopy;
    let totalBytesToCopyRemaining = maxBytesToCopy;
    let ready = false;
    const remainderBytes = maxBytesFilled % pullInto.elementSize;
    const maxAlignedBytes = maxBytesFilled - remainderBytes;
    if (maxAlignedBytes >= pullInto.minimumFill) {
      totalBytesToCopyRemaining = maxAlignedBytes - pullInto.bytesFilled;
      ready = true;
    }
    const queue = controller.queue;
    while (totalBytesToCopyRemaining > 0) {
      const head = queue[0];
      const bytesToCopy = Math.min(totalBytesToCopyRemaining, head.byteLength);
      const destStart = pullInto.byteOffset + pullInto.bytesFilled;
      new Uint8Array(pullInto.buffer, destStart, bytesToCopy)
          .set(new Uint8Array(head.buffer, head.byteOffset, bytesToCopy));
      if (head.byteLength === bytesToCopy) queue.shift();
      else {
        head.byteOffset += bytesToCopy;
        head.byteLength -= bytesToCopy;
      }
      controller.queueTotalSize -= bytesToCopy;
      byteControllerFillHeadPullInto(pullInto, bytesToCopy);
      totalBytesToCopyRemaining -= bytesToCopy;
    }
    return ready;
  }
  function byteControllerFillHeadPullInto(pullInto, size) {
    pullInto.bytesFilled += size;
  }
  function byteControllerFillReadRequestFromQueue(controller, request) {
    const entry = controller.queue.shift();
    controller.queueTotalSize -= entry.byteLength;
    byteControllerHandleQueueDrain(controller);
    request.chunk(new Uint8Array(entry.buffer, entry.byteOffset, entry.byteLength));
  }
  function byteControllerHandleQueueDrain(controller) {
    if (controller.queueTotalSize === 0 && controller.closeRequested) {
      clearByteAlgorithms(controller);
      closeStream(controller.stream);
    } else {
      byteControllerCallPullIfNeeded(controller);
    }
  }
  function byteControllerProcessReadRequestsUsingQueue(controller) {
    const reader = controller.stream.reader;
    while (reader.readRequests.length > 0) {
      if (controller.queueTotalSize === 0) return;
      byteControllerFillReadRequestFromQueue(controller, reader.readRequests.shift());
    }
  }
  function byteControllerProcessPullIntosUsingQueue(controller) {
    while (controller.pendingPullIntos.length > 0) {
      if (controller.queueTotalSize === 0) return;
      const pullInto = controller.pendingPullIntos[0];
      if (byteControllerFillPullIntoFromQueue(controller, pullInto)) {
        byteControllerShiftPendingPullInto(controller);
        byteControllerCommitPullInto(controller.stream, pullInto);
      }
    }
  }
  function byteControllerShiftPendingPullInto(controller) {
    return controller.pendingPullIntos.shift();
  }
  function byteControllerConvertPullInto(pullInto) {
    return makeView(pullInto.viewConstructor, pullInto.buffer, pullInto.byteOffset, pullInto.bytesFilled);
  }
  function byteControllerCommitPullInto(stream, pullInto) {
    let done = false;
    if (stream.state === 'closed') done = true;
    const filled = byteControllerConvertPullInto(pullInto);
    if (pullInto.readerType === 'default') {
      fulfillReadRequest(stream, filled, done);
    } else {
      const request = stream.reader.readIntoRequests.shift();
      if (done) request.close(filled); else request.chunk(filled);
    }
  }
  function byteControllerPullInto(controller, view, min, request) {
    const stream = controller.stream;
    const size = elementSize(view);
    const viewConstructor = view.constructor === DataView ? DataView : Object.getPrototypeOf(view).constructor;
    const minimumFill = min * size;
    // The view reads as empty once its buffer is transferred.
    const { byteOffset, byteLength } = view;
    let buffer;
    try {
      buffer = transfer(view.buffer);
    } catch (error) {
      request.error(error);
      return;
    }
    const pullInto = {
      buffer, bufferByteLength: buffer.byteLength, byteOffset, byteLength,
      bytesFilled: 0, minimumFill, elementSize: size, viewConstructor, readerType: 'byob',
    };
    if (controller.pendingPullIntos.length > 0) {
      controller.pendingPullIntos.push(pullInto);
      stream.reader.readIntoRequests.push(request);
      return;
    }
    if (stream.state === 'closed') {
      request.close(makeView(viewConstructor, pullInto.buffer, pullInto.byteOffset, 0));
      return;
    }
    if (controller.queueTotalSize > 0) {
      if (byteControllerFillPullIntoFromQueue(controller, pullInto)) {
        const filled = byteControllerConvertPullInto(pullInto);
        byteControllerHandleQueueDrain(controller);
        request.chunk(filled);
        return;
      }
      if (controller.closeRequested) {
        const error = new TypeError('The stream closed in the middle of an element');
        byteControllerError(controller, error);
        request.error(error);
        return;
      }
    }
    controller.pendingPullIntos.push(pullInto);
    stream.reader.readIntoRequests.push(request);
    byteControllerCallPullIfNeeded(controller);
  }
  function byteControllerRespondInClosedState(controller, first) {
    if (first.readerType === 'none') byteControllerShiftPendingPullInto(controller);
    const stream = controller.stream;
    if (hasBYOBReader(stream)) {
      while (numReadIntoRequests(stream) > 0) {
        byteControllerCommitPullInto(stream, byteControllerShiftPendingPullInto(controller));
      }
    }
  }
  function byteControllerRespondInReadableState(controller, bytesWritten, pullInto) {
    byteControllerFillHeadPullInto(pullInto, bytesWritten);
    if (pullInto.readerType === 'none') {
      byteControllerEnqueueDetachedPullIntoToQueue(controller, pullInto);
      byteControllerProcessPullIntosUsingQueue(controller);
      return;
    }
    if (pullInto.bytesFilled < pullInto.minimumFill) return;
    byteControllerShiftPendingPullInto(controller);
    const remainderSize = pullInto.bytesFilled % pullInto.elementSize;
    if (remainderSize > 0) {
      const end = pullInto.byteOffset + pullInto.bytesFilled;
      byteControllerEnqueueClonedChunkToQueue(controller, pullInto.buffer, end - remainderSize, remainderSize);
    }
    pullInto.bytesFilled -= remainderSize;
    byteControllerCommitPullInto(controller.stream, pullInto);
    byteControllerProcessPullIntosUsingQueue(controller);
  }
  function byteControllerRespondInternal(controller, bytesWritten) {
    const first = controller.pendingPullIntos[0];
    byteControllerInvalidateBYOBRequest(controller);
    if (controller.stream.state === 'closed') byteControllerRespondInClosedState(controller, first);
    else byteControllerRespondInReadableState(controller, bytesWritten, first);
    byteControllerCallPullIfNeeded(controller);
  }
  function byteControllerRespond(controller, bytesWritten) {
    const first = controller.pendingPullIntos[0];
    if (controller.stream.state === 'closed') {
      if (bytesWritten !== 0) throw new TypeError('respond: a closed stream takes 0 bytes');
    } else {
      if (bytesWritten === 0) throw new TypeError('respond: a readable stream takes more than 0 bytes');
      if (first.bytesFilled + bytesWritten > first.byteLength) throw new RangeError('respond: more bytes than the view holds');
    }
    first.buffer = transfer(first.buffer);
    byteControllerRespondInternal(controller, bytesWritten);
  }
  function byteControllerRespondWithNewView(controller, view) {
    const first = controller.pendingPullIntos[0];
    const state = controller.stream.state;
    if (state === 'closed') {
      if (view.byteLength !== 0) throw new TypeError('respondWithNewView: a closed stream takes an empty view');
    } else if (view.byteLength === 0) {
      throw new TypeError('respondWithNewView: a readable stream takes a view that is not empty');
    }
    if (first.byteOffset + first.bytesFilled !== view.byteOffset) throw new RangeError('respondWithNewView: the offset differs');
    if (first.bufferByteLength !== view.buffer.byteLength) throw new RangeError('respondWithNewView: the buffer size differs');
    if (first.bytesFilled + view.byteLength > first.byteLength) throw new RangeError('respondWithNewView: the view is too long');
    const viewByteLength = view.byteLength;
    first.buffer = transfer(view.buffer);
    byteControllerRespondInternal(controller, viewByteLength);
  }
  function byteControllerGetBYOBRequest(controller) {
    if (controller.byobRequest === null && controller.pendingPullIntos.length > 0) {
      const first = controller.pendingPullIntos[0];
      const view = new Uint8Array(first.buffer, first.byteOffset + first.bytesFilled, first.byteLength - first.bytesFilled);
      const object = Object.create(ReadableStreamBYOBRequest.prototype);
      slots.set(object, { kind: 'byobRequest', controller, view });
      controller.byobRequest = object;
    }
    return controller.byobRequest;
  }

  // ---- tee ----
  function defaultTee(stream) {
    const reader = acquireDefaultReader(stream);
    let reading = false;
    let readAgain = false;
    let canceled1 = false;
    let canceled2 = false;
    let reason1;
    let reason2;
    let branch1;
    let branch2;
    const cancelPromise = deferred();
    const pull = () => {
      if (reading) {
        readAgain = true;
        return resolved(undefined);
      }
      reading = true;
      readerRead(reader, {
        chunk: (chunk) => queueMicrotask(() => {
          readAgain = false;
          if (!canceled1) defaultControllerEnqueue(branch1.controller, chunk);
          if (!canceled2) defaultControllerEnqueue(branch2.controller, chunk);
          reading = false;
          if (readAgain) pull();
        }),
        close: () => {
          reading = false;
          if (!canceled1) defaultControllerClose(branch1.controller);
          if (!canceled2) defaultControllerClose(branch2.controller);
          if (!canceled1 || !canceled2) cancelPromise.resolve(undefined);
        },
        error: () => { reading = false; },
      });
      return resolved(undefined);
    };
    const cancelBoth = () => {
      react(cancelStream(stream, [reason1, reason2]), cancelPromise.resolve, cancelPromise.reject);
    };
    branch1 = createReadableStream(() => {}, pull, (reason) => {
      canceled1 = true;
      reason1 = reason;
      if (canceled2) cancelBoth();
      return cancelPromise.promise;
    });
    branch2 = createReadableStream(() => {}, pull, (reason) => {
      canceled2 = true;
      reason2 = reason;
      if (canceled1) cancelBoth();
      return cancelPromise.promise;
    });
    react(reader.closed.promise, () => {}, (error) => {
      defaultControllerError(branch1.controller, error);
      defaultControllerError(branch2.controller, error);
      if (!canceled1 || !canceled2) cancelPromise.resolve(undefined);
    });
    return [branch1.object, branch2.object];
  }

  // A byte stream's tee: a branch read with a BYOB reader has the source fill its buffer, and the
  // other branch gets a copy; otherwise both get copies of what a default reader reads.
  function byteTee(stream) {
    let reader = acquireDefaultReader(stream);
    let reading = false;
    let readAgainForBranch1 = false;
    let readAgainForBranch2 = false;
    let canceled1 = false;
    let canceled2 = false;
    let reason1;
    let reason2;
    let branch1;
    let branch2;
    const cancelPromise = deferred();
    const cloneAsUint8Array = (view) => new Uint8Array(view.buffer.slice(view.byteOffset, view.byteOffset + view.byteLength));
    const forwardReaderError = (thisReader) => {
      react(thisReader.closed.promise, () => {}, (error) => {
        if (thisReader !== reader) return;
        byteControllerError(branch1.controller, error);
        byteControllerError(branch2.controller, error);
        if (!canceled1 || !canceled2) cancelPromise.resolve(undefined);
      });
    };
    const failBoth = (error) => {
      byteControllerError(branch1.controller, error);
      byteControllerError(branch2.controller, error);
      react(cancelStream(stream, error), cancelPromise.resolve, cancelPromise.reject);
    };
    const pullAgain = () => {
      if (readAgainForBranch1) pull1();
      else if (readAgainForBranch2) pull2();
    };
    const pullWithDefaultReader = () => {
      if (reader.type === 'byob') {
        byobReaderRelease(reader);
        reader = acquireDefaultReader(stream);
        forwardReaderError(reader);
      }
      readerRead(reader, {
        chunk: (chunk) => queueMicrotask(() => {
          readAgainForBranch1 = false;
          readAgainForBranch2 = false;
          let chunk2 = chunk;
          if (!canceled1 && !canceled2) {
            try {
              chunk2 = cloneAsUint8Array(chunk);
            } catch (error) {
              failBoth(error);
              return;
            }
          }
          if (!canceled1) byteControllerEnqueue(branch1.controller, chunk);
          if (!canceled2) byteControllerEnqueue(branch2.controller, chunk2);
          reading = false;
          pullAgain();
        }),
        close: () => {
          reading = false;
          if (!canceled1) byteControllerClose(branch1.controller);
          if (!canceled2) byteControllerClose(branch2.controller);
          if (branch1.controller.pendingPullIntos.length > 0) byteControllerRespond(branch1.controller, 0);
          if (branch2.controller.pendingPullIntos.length > 0) byteControllerRespond(branch2.controller, 0);
          if (!canceled1 || !canceled2) cancelPromise.resolve(undefined);
        },
        error: () => { reading = false; },
      });
    };
    const pullWithBYOBReader = (view, forBranch2) => {
      if (reader.type === 'default') {
        defaultReaderRelease(reader);
        reader = acquireBYOBReader(stream);
        forwardReaderError(reader);
      }
      const byobBranch = forBranch2 ? branch2 : branch1;
      const otherBranch = forBranch2 ? branch1 : branch2;
      byobReaderRead(reader, view, 1, {
        chunk: (chunk) => queueMicrotask(() => {
          readAgainForBranch1 = false;
          readAgainForBranch2 = false;
          const byobCanceled = forBranch2 ? canceled2 : canceled1;
          const otherCanceled = forBranch2 ? canceled1 : canceled2;
          if (!otherCanceled) {
            let cloned;
            try {
              cloned = cloneAsUint8Array(chunk);
            } catch (error) {
              failBoth(error);
              return;
            }
            if (!byobCanceled) byteControllerRespondWithNewView(byobBranch.controller, chunk);
            byteControllerEnqueue(otherBranch.controller, cloned);
          } else if (!byobCanceled) {
            byteControllerRespondWithNewView(byobBranch.controller, chunk);
          }
          reading = false;
          pullAgain();
        }),
        close: (chunk) => {
          reading = false;
          const byobCanceled = forBranch2 ? canceled2 : canceled1;
          const otherCanceled = forBranch2 ? canceled1 : canceled2;
          if (!byobCanceled) byteControllerClose(byobBranch.controller);
          if (!otherCanceled) byteControllerClose(otherBranch.controller);
          if (chunk !== undefined) {
            if (!byobCanceled) byteControllerRespondWithNewView(byobBranch.controller, chunk);
            if (!otherCanceled && otherBranch.controller.pendingPullIntos.length > 0) {
              byteControllerRespond(otherBranch.controller, 0);
            }
          }
          if (!byobCanceled || !otherCanceled) cancelPromise.resolve(undefined);
        },
        error: () => { reading = false; },
      });
    };
    const pullFor = (forBranch2) => {
      if (reading) {
        if (forBranch2) readAgainForBranch2 = true; else readAgainForBranch1 = true;
        return resolved(undefined);
      }
      reading = true;
      const request = byteControllerGetBYOBRequest((forBranch2 ? branch2 : branch1).controller);
      if (request === null) pullWithDefaultReader();
      else pullWithBYOBReader(slots.get(request).view, forBranch2);
      return resolved(undefined);
    };
    const pull1 = () => pullFor(false);
    const pull2 = () => pullFor(true);
    const cancelBoth = () => {
      react(cancelStream(stream, [reason1, reason2]), cancelPromise.resolve, cancelPromise.reject);
    };
    branch1 = createByteStream(() => {}, pull1, (reason) => {
      canceled1 = true;
      reason1 = reason;
      if (canceled2) cancelBoth();
      return cancelPromise.promise;
    });
    branch2 = createByteStream(() => {}, pull2, (reason) => {
      canceled2 = true;
      reason2 = reason;
      if (canceled1) cancelBoth();
      return cancelPromise.promise;
    });
    forwardReaderError(reader);
    return [branch1.object, branch2.object];
  }

  // ---- async iteration and from ----
  const asyncIteratorPrototype = Object.getPrototypeOf(Object.getPrototypeOf(async function* () {}).prototype);
  const streamIteratorPrototype = Object.create(asyncIteratorPrototype, {
    next: {
      writable: true, configurable: true,
      value() {
        const state = slots.get(this);
        if (state === undefined || state.kind !== 'iterator') return rejected(new TypeError('Illegal invocation'));
        const run = () => {
          if (state.finished) return resolved({ value: undefined, done: true });
          const result = deferred();
          readerRead(state.reader, {
            chunk: (value) => result.resolve({ value, done: false }),
            close: () => {
              state.finished = true;
              defaultReaderRelease(state.reader);
              result.resolve({ value: undefined, done: true });
            },
            error: (error) => {
              state.finished = true;
              defaultReaderRelease(state.reader);
              result.reject(error);
            },
          });
          return result.promise;
        };
        state.ongoing = state.ongoing ? state.ongoing.then(run, run) : run();
        return state.ongoing;
      },
    },
    return: {
      writable: true, configurable: true,
      value(value = undefined) {
        const state = slots.get(this);
        if (state === undefined || state.kind !== 'iterator') return rejected(new TypeError('Illegal invocation'));
        const run = () => {
          if (state.finished) return resolved({ value, done: true });
          state.finished = true;
          const reader = state.reader;
          if (!state.preventCancel) {
            const result = readerGenericCancel(reader, value);
            defaultReaderRelease(reader);
            return result.then(() => ({ value, done: true }));
          }
          defaultReaderRelease(reader);
          return resolved({ value, done: true });
        };
        state.ongoing = state.ongoing ? state.ongoing.then(run, run) : run();
        return state.ongoing;
      },
    },
  });
  Object.defineProperty(streamIteratorPrototype, Symbol.toStringTag, {
    value: 'ReadableStream AsyncIterator', configurable: true,
  });
  function makeAsyncIterator(stream, preventCancel) {
    const reader = acquireDefaultReader(stream);
    const iterator = Object.create(streamIteratorPrototype);
    slots.set(iterator, { kind: 'iterator', reader, preventCancel, finished: false, ongoing: null });
    return iterator;
  }

  function streamFromIterable(value) {
    if (value === null || (typeof value !== 'object' && typeof value !== 'function' && typeof value !== 'string')) {
      throw new TypeError('ReadableStream.from: the argument must be iterable');
    }
    let method = value[Symbol.asyncIterator];
    let sync = false;
    if (method === undefined || method === null) {
      method = value[Symbol.iterator];
      sync = true;
    }
    if (typeof method !== 'function') throw new TypeError('ReadableStream.from: the argument must be iterable');
    const iterator = method.call(value);
    if (iterator === null || typeof iterator !== 'object') {
      throw new TypeError('ReadableStream.from: the iterator must be an object');
    }
    const nextMethod = iterator.next;
    const step = async (fn, ...args) => {
      const result = await fn.apply(iterator, args);
      if (result === null || typeof result !== 'object') throw new TypeError('ReadableStream.from: the iterator result must be an object');
      return { done: Boolean(result.done), value: sync ? await result.value : result.value };
    };
    let stream;
    stream = createReadableStream(() => {}, () => {
      return step(nextMethod).then(({ done, value: chunk }) => {
        if (done) defaultControllerClose(stream.controller);
        else defaultControllerEnqueue(stream.controller, chunk);
      });
    }, async (reason) => {
      const returnMethod = iterator.return;
      if (returnMethod === undefined || returnMethod === null) return;
      if (typeof returnMethod !== 'function') throw new TypeError('ReadableStream.from: return must be a function');
      const result = await returnMethod.call(iterator, reason);
      if (result === null || typeof result !== 'object') throw new TypeError('ReadableStream.from: the return result must be an object');
    }, 0);
    return stream.object;
  }

  // ---- pipes ----
  function pipeOptions(options, what) {
    const init = dictionary(options, what);
    const signal = init.signal;
    if (signal !== undefined && !load('dom').isSignal(signal)) throw new TypeError(`${what}: the signal must be an AbortSignal`);
    return {
      preventAbort: Boolean(init.preventAbort), preventCancel: Boolean(init.preventCancel),
      preventClose: Boolean(init.preventClose), signal,
    };
  }
  function pipe(source, dest, { preventClose, preventAbort, preventCancel, signal }) {
    const reader = acquireDefaultReader(source);
    const writer = acquireWriter(dest);
    source.disturbed = true;
    let shuttingDown = false;
    let currentWrite = resolved(undefined);
    const result = deferred();
    let removeAbort = () => {};

    const finalize = (isError, error) => {
      writerRelease(writer);
      defaultReaderRelease(reader);
      removeAbort();
      if (isError) result.reject(error); else result.resolve(undefined);
    };
    const waitForWrites = () => {
      const old = currentWrite;
      return old.then(() => (old !== currentWrite ? waitForWrites() : undefined));
    };
    const shutdownWithAction = (action, originalIsError, originalError) => {
      if (shuttingDown) return;
      shuttingDown = true;
      const doAction = () => react(action(), () => finalize(originalIsError, originalError),
                                   (error) => finalize(true, error));
      if (dest.state === 'writable' && !writableStreamCloseQueuedOrInFlight(dest)) {
        react(waitForWrites(), doAction, doAction);
      } else {
        doAction();
      }
    };
    const shutdown = (isError, error) => {
      if (shuttingDown) return;
      shuttingDown = true;
      if (dest.state === 'writable' && !writableStreamCloseQueuedOrInFlight(dest)) {
        react(waitForWrites(), () => finalize(isError, error), () => finalize(isError, error));
      } else {
        finalize(isError, error);
      }
    };

    if (signal !== undefined) {
      const abortAlgorithm = () => {
        const error = signal.reason;
        const actions = [];
        if (!preventAbort) {
          actions.push(() => (dest.state === 'writable' ? writableStreamAbort(dest, error) : resolved(undefined)));
        }
        if (!preventCancel) {
          actions.push(() => (source.state === 'readable' ? cancelStream(source, error) : resolved(undefined)));
        }
        shutdownWithAction(() => Promise.all(actions.map((action) => action())), true, error);
      };
      if (signal.aborted) {
        abortAlgorithm();
        return result.promise;
      }
      removeAbort = load('dom').addAbortAlgorithm(signal, abortAlgorithm);
    }

    // Errors and closings, checked now and whenever either side changes.
    const checkStates = () => {
      if (source.state === 'errored') {
        if (!preventAbort) shutdownWithAction(() => writableStreamAbort(dest, source.storedError), true, source.storedError);
        else shutdown(true, source.storedError);
        return true;
      }
      if (dest.state === 'errored' || dest.state === 'erroring') {
        if (!preventCancel) shutdownWithAction(() => cancelStream(source, dest.storedError), true, dest.storedError);
        else shutdown(true, dest.storedError);
        return true;
      }
      if (source.state === 'closed') {
        if (!preventClose) shutdownWithAction(() => writerCloseWithErrorPropagation(writer), false);
        else shutdown(false);
        return true;
      }
      if (writableStreamCloseQueuedOrInFlight(dest) || dest.state === 'closed') {
        const error = new TypeError('The destination is closed');
        if (!preventCancel) shutdownWithAction(() => cancelStream(source, error), true, error);
        else shutdown(true, error);
        return true;
      }
      return false;
    };
    react(reader.closed.promise, checkStates, checkStates);
    react(writer.closed.promise, checkStates, checkStates);

    const loop = () => {
      if (shuttingDown || checkStates()) return;
      react(writer.ready.promise, () => {
        if (shuttingDown) return;
        readerRead(reader, {
          chunk: (chunk) => {
            // A read that ends after the pipe has begun to shut down writes nothing more.
            if (shuttingDown) return;
            currentWrite = writerWrite(writer, chunk);
            currentWrite.catch(() => {});
            loop();
          },
          close: () => checkStates(),
          error: () => checkStates(),
        });
      }, () => checkStates());
    };
    queueMicrotask(loop);
    return result.promise;
  }

  // ======== WritableStream ========

  class WritableStream {
    constructor(underlyingSink = undefined, strategy = undefined) {
      const sink = underlyingSink === null ? {} : dictionary(underlyingSink, 'WritableStream');
      const options = dictionary(strategy, 'WritableStream');
      if (sink.type !== undefined) throw new RangeError('WritableStream: there are no sink types');
      const stream = initializeWritableStream(this);
      const start = optionalFunction(sink, 'start', 'WritableStream');
      const write = optionalFunction(sink, 'write', 'WritableStream');
      const close = optionalFunction(sink, 'close', 'WritableStream');
      const abort = optionalFunction(sink, 'abort', 'WritableStream');
      setUpWritableController(stream, (c) => (start ? start.call(sink, c) : undefined),
                              (chunk, c) => promiseCall(write, sink, chunk, c), () => promiseCall(close, sink),
                              (reason) => promiseCall(abort, sink, reason), highWaterMark(options, 1),
                              sizeAlgorithm(options));
    }
    get locked() { return slot(this, 'writable', 'not a WritableStream').writer !== null; }
    abort(reason = undefined) {
      let stream;
      try { stream = slot(this, 'writable', 'not a WritableStream'); } catch (e) { return rejected(e); }
      if (stream.writer !== null) return rejected(new TypeError('WritableStream.abort: the stream is locked'));
      return writableStreamAbort(stream, reason);
    }
    close() {
      let stream;
      try { stream = slot(this, 'writable', 'not a WritableStream'); } catch (e) { return rejected(e); }
      if (stream.writer !== null) return rejected(new TypeError('WritableStream.close: the stream is locked'));
      if (writableStreamCloseQueuedOrInFlight(stream)) return rejected(new TypeError('WritableStream.close: already closing'));
      return writableStreamClose(stream);
    }
    getWriter() { return new WritableStreamDefaultWriter(this); }
  }
  setTag(WritableStream, 'WritableStream');

  function initializeWritableStream(object) {
    const stream = {
      kind: 'writable', object, state: 'writable', storedError: undefined, writer: null, controller: null,
      writeRequests: [], inFlightWriteRequest: null, closeRequest: null, inFlightCloseRequest: null,
      pendingAbortRequest: null, backpressure: false,
    };
    slots.set(object, stream);
    return stream;
  }
  function createWritableStream(start, write, close, abort, hwm = 1, size = () => 1) {
    const object = Object.create(WritableStream.prototype);
    const stream = initializeWritableStream(object);
    setUpWritableController(stream, start, write, close, abort, hwm, size);
    return stream;
  }
  function writableStreamAbort(stream, reason) {
    if (stream.state === 'closed' || stream.state === 'errored') return resolved(undefined);
    stream.controller.abortController.abort(reason);
    const state = stream.state;
    if (state === 'closed' || state === 'errored') return resolved(undefined);
    if (stream.pendingAbortRequest !== null) return stream.pendingAbortRequest.deferred.promise;
    let wasAlreadyErroring = false;
    if (state === 'erroring') {
      wasAlreadyErroring = true;
      reason = undefined;
    }
    const request = { deferred: deferred(), reason, wasAlreadyErroring };
    stream.pendingAbortRequest = request;
    if (!wasAlreadyErroring) writableStreamStartErroring(stream, reason);
    return request.deferred.promise;
  }
  function writableStreamClose(stream) {
    const state = stream.state;
    if (state === 'closed' || state === 'errored') {
      return rejected(new TypeError('The stream is closed or errored'));
    }
    const request = deferred();
    stream.closeRequest = request;
    const writer = stream.writer;
    if (writer !== null && stream.backpressure && state === 'writable') writer.ready.resolve(undefined);
    writableControllerClose(stream.controller);
    return request.promise;
  }
  function writableStreamAddWriteRequest(stream) {
    const request = deferred();
    stream.writeRequests.push(request);
    return request.promise;
  }
  function writableStreamDealWithRejection(stream, error) {
    if (stream.state === 'writable') {
      writableStreamStartErroring(stream, error);
      return;
    }
    writableStreamFinishErroring(stream);
  }
  function writableStreamStartErroring(stream, reason) {
    const controller = stream.controller;
    stream.state = 'erroring';
    stream.storedError = reason;
    const writer = stream.writer;
    if (writer !== null) writerEnsureReadyPromiseRejected(writer, reason);
    if (!writableStreamHasOperationMarkedInFlight(stream) && controller.started) writableStreamFinishErroring(stream);
  }
  function writableStreamFinishErroring(stream) {
    stream.state = 'errored';
    stream.controller.errorSteps();
    const storedError = stream.storedError;
    for (const request of stream.writeRequests) request.reject(storedError);
    stream.writeRequests = [];
    if (stream.pendingAbortRequest === null) {
      writableStreamRejectCloseAndClosedPromiseIfNeeded(stream);
      return;
    }
    const abortRequest = stream.pendingAbortRequest;
    stream.pendingAbortRequest = null;
    if (abortRequest.wasAlreadyErroring) {
      abortRequest.deferred.reject(storedError);
      writableStreamRejectCloseAndClosedPromiseIfNeeded(stream);
      return;
    }
    react(stream.controller.abortSteps(abortRequest.reason), () => {
      abortRequest.deferred.resolve(undefined);
      writableStreamRejectCloseAndClosedPromiseIfNeeded(stream);
    }, (error) => {
      abortRequest.deferred.reject(error);
      writableStreamRejectCloseAndClosedPromiseIfNeeded(stream);
    });
  }
  function writableStreamFinishInFlightWrite(stream) {
    stream.inFlightWriteRequest.resolve(undefined);
    stream.inFlightWriteRequest = null;
  }
  function writableStreamFinishInFlightWriteWithError(stream, error) {
    stream.inFlightWriteRequest.reject(error);
    stream.inFlightWriteRequest = null;
    writableStreamDealWithRejection(stream, error);
  }
  function writableStreamFinishInFlightClose(stream) {
    stream.inFlightCloseRequest.resolve(undefined);
    stream.inFlightCloseRequest = null;
    if (stream.state === 'erroring') {
      stream.storedError = undefined;
      if (stream.pendingAbortRequest !== null) {
        stream.pendingAbortRequest.deferred.resolve(undefined);
        stream.pendingAbortRequest = null;
      }
    }
    stream.state = 'closed';
    if (stream.writer !== null) stream.writer.closed.resolve(undefined);
  }
  function writableStreamFinishInFlightCloseWithError(stream, error) {
    stream.inFlightCloseRequest.reject(error);
    stream.inFlightCloseRequest = null;
    if (stream.pendingAbortRequest !== null) {
      stream.pendingAbortRequest.deferred.reject(error);
      stream.pendingAbortRequest = null;
    }
    writableStreamDealWithRejection(stream, error);
  }
  const writableStreamCloseQueuedOrInFlight = (stream) =>
    stream.closeRequest !== null || stream.inFlightCloseRequest !== null;
  const writableStreamHasOperationMarkedInFlight = (stream) =>
    stream.inFlightWriteRequest !== null || stream.inFlightCloseRequest !== null;
  function writableStreamMarkCloseRequestInFlight(stream) {
    stream.inFlightCloseRequest = stream.closeRequest;
    stream.closeRequest = null;
  }
  function writableStreamMarkFirstWriteRequestInFlight(stream) {
    stream.inFlightWriteRequest = stream.writeRequests.shift();
  }
  function writableStreamRejectCloseAndClosedPromiseIfNeeded(stream) {
    if (stream.closeRequest !== null) {
      stream.closeRequest.reject(stream.storedError);
      stream.closeRequest = null;
    }
    if (stream.writer !== null) stream.writer.closed.reject(stream.storedError);
  }
  function writableStreamUpdateBackpressure(stream, backpressure) {
    const writer = stream.writer;
    if (writer !== null && backpressure !== stream.backpressure) {
      if (backpressure) writer.ready = handledDeferred();
      else writer.ready.resolve(undefined);
    }
    stream.backpressure = backpressure;
  }

  // ---- the writer ----
  function acquireWriter(stream) {
    if (stream.writer !== null) throw new TypeError('The stream is locked to a writer');
    const writer = { kind: 'writer', stream, ready: handledDeferred(), closed: handledDeferred() };
    stream.writer = writer;
    const state = stream.state;
    if (state === 'writable') {
      if (!writableStreamCloseQueuedOrInFlight(stream) && stream.backpressure) {
        // ready stays pending
      } else {
        writer.ready.resolve(undefined);
      }
    } else if (state === 'erroring') {
      writer.ready.reject(stream.storedError);
    } else if (state === 'closed') {
      writer.ready.resolve(undefined);
      writer.closed.resolve(undefined);
    } else {
      writer.ready.reject(stream.storedError);
      writer.closed.reject(stream.storedError);
    }
    return writer;
  }
  function writerEnsureReadyPromiseRejected(writer, error) {
    writer.ready.reject(error);
    writer.ready = handledDeferred();
    writer.ready.reject(error);
  }
  function writerEnsureClosedPromiseRejected(writer, error) {
    writer.closed.reject(error);
    writer.closed = handledDeferred();
    writer.closed.reject(error);
  }
  function writerRelease(writer) {
    const stream = writer.stream;
    const error = new TypeError('The writer was released');
    writerEnsureReadyPromiseRejected(writer, error);
    writerEnsureClosedPromiseRejected(writer, error);
    stream.writer = null;
    writer.stream = null;
  }
  function writerWrite(writer, chunk) {
    const stream = writer.stream;
    const controller = stream.controller;
    const chunkSize = writableControllerGetChunkSize(controller, chunk);
    if (stream !== writer.stream) return rejected(new TypeError('The writer was released'));
    const state = stream.state;
    if (state === 'errored') return rejected(stream.storedError);
    if (writableStreamCloseQueuedOrInFlight(stream) || state === 'closed') {
      return rejected(new TypeError('The stream is closing or closed'));
    }
    if (state === 'erroring') return rejected(stream.storedError);
    const promise = writableStreamAddWriteRequest(stream);
    writableControllerWrite(controller, chunk, chunkSize);
    return promise;
  }
  function writerCloseWithErrorPropagation(writer) {
    const stream = writer.stream;
    const state = stream.state;
    if (writableStreamCloseQueuedOrInFlight(stream) || state === 'closed') return resolved(undefined);
    if (state === 'errored') return rejected(stream.storedError);
    return writableStreamClose(stream);
  }
  function writerDesiredSize(writer) {
    const state = writer.stream.state;
    if (state === 'errored' || state === 'erroring') return null;
    if (state === 'closed') return 0;
    const controller = writer.stream.controller;
    return controller.strategyHWM - controller.queueTotalSize;
  }

  class WritableStreamDefaultWriter {
    constructor(stream) {
      const target = slot(stream, 'writable', 'WritableStreamDefaultWriter needs a WritableStream');
      const writer = acquireWriter(target);
      writer.object = this;
      slots.set(this, writer);
    }
    get closed() {
      try { return slot(this, 'writer', 'not a WritableStreamDefaultWriter').closed.promise; }
      catch (e) { return rejected(e); }
    }
    get ready() {
      try { return slot(this, 'writer', 'not a WritableStreamDefaultWriter').ready.promise; }
      catch (e) { return rejected(e); }
    }
    get desiredSize() {
      const writer = slot(this, 'writer', 'not a WritableStreamDefaultWriter');
      if (writer.stream === null) throw new TypeError('The writer has been released');
      return writerDesiredSize(writer);
    }
    abort(reason = undefined) {
      let writer;
      try { writer = slot(this, 'writer', 'not a WritableStreamDefaultWriter'); } catch (e) { return rejected(e); }
      if (writer.stream === null) return rejected(new TypeError('The writer has been released'));
      return writableStreamAbort(writer.stream, reason);
    }
    close() {
      let writer;
      try { writer = slot(this, 'writer', 'not a WritableStreamDefaultWriter'); } catch (e) { return rejected(e); }
      const stream = writer.stream;
      if (stream === null) return rejected(new TypeError('The writer has been released'));
      if (writableStreamCloseQueuedOrInFlight(stream)) return rejected(new TypeError('The stream is already closing'));
      return writableStreamClose(stream);
    }
    releaseLock() {
      const writer = slot(this, 'writer', 'not a WritableStreamDefaultWriter');
      if (writer.stream !== null) writerRelease(writer);
    }
    write(chunk = undefined) {
      let writer;
      try { writer = slot(this, 'writer', 'not a WritableStreamDefaultWriter'); } catch (e) { return rejected(e); }
      if (writer.stream === null) return rejected(new TypeError('The writer has been released'));
      return writerWrite(writer, chunk);
    }
  }
  setTag(WritableStreamDefaultWriter, 'WritableStreamDefaultWriter');

  // ---- the writable controller ----
  const closeSentinel = {};
  class WritableStreamDefaultController {
    constructor() { throw new TypeError('WritableStreamDefaultController cannot be constructed'); }
    get signal() { return slot(this, 'writableController', 'not a controller').abortController.signal; }
    error(error = undefined) {
      const controller = slot(this, 'writableController', 'not a controller');
      if (controller.stream.state !== 'writable') return;
      writableControllerError(controller, error);
    }
  }
  setTag(WritableStreamDefaultController, 'WritableStreamDefaultController');

  function setUpWritableController(stream, start, write, close, abort, hwm, size) {
    const object = Object.create(WritableStreamDefaultController.prototype);
    const { AbortController } = load('dom');
    const controller = {
      kind: 'writableController', object, stream, queue: [], queueTotalSize: 0, started: false,
      strategySize: size, strategyHWM: hwm, writeAlgorithm: write, closeAlgorithm: close, abortAlgorithm: abort,
      abortController: new AbortController(),
    };
    slots.set(object, controller);
    controller.abortSteps = (reason) => {
      const result = controller.abortAlgorithm(reason);
      clearWritableAlgorithms(controller);
      return result;
    };
    controller.errorSteps = () => resetQueue(controller);
    stream.controller = controller;
    writableStreamUpdateBackpressure(stream, writableControllerGetBackpressure(controller));
    // A start that throws makes the constructor throw, as the standard says.
    const started = start(object);
    react(Promise.resolve(started), () => {
      controller.started = true;
      writableControllerAdvanceQueueIfNeeded(controller);
    }, (error) => {
      controller.started = true;
      writableStreamDealWithRejection(stream, error);
    });
  }
  function clearWritableAlgorithms(controller) {
    controller.writeAlgorithm = () => resolved(undefined);
    controller.closeAlgorithm = () => resolved(undefined);
    controller.abortAlgorithm = () => resolved(undefined);
    controller.strategySize = () => 1;
  }
  function writableControllerClose(controller) {
    enqueueWithSize(controller, closeSentinel, 0);
    writableControllerAdvanceQueueIfNeeded(controller);
  }
  function writableControllerGetChunkSize(controller, chunk) {
    try {
      return controller.strategySize(chunk);
    } catch (error) {
      writableControllerErrorIfNeeded(controller, error);
      return 1;
    }
  }
  const writableControllerGetDesiredSize = (controller) => controller.strategyHWM - controller.queueTotalSize;
  const writableControllerGetBackpressure = (controller) => writableControllerGetDesiredSize(controller) <= 0;
  function writableControllerWrite(controller, chunk, chunkSize) {
    try {
      enqueueWithSize(controller, chunk, chunkSize);
    } catch (error) {
      writableControllerErrorIfNeeded(controller, error);
      return;
    }
    const stream = controller.stream;
    if (!writableStreamCloseQueuedOrInFlight(stream) && stream.state === 'writable') {
      writableStreamUpdateBackpressure(stream, writableControllerGetBackpressure(controller));
    }
    writableControllerAdvanceQueueIfNeeded(controller);
  }
  function writableControllerAdvanceQueueIfNeeded(controller) {
    const stream = controller.stream;
    if (!controller.started || stream.inFlightWriteRequest !== null) return;
    if (stream.state === 'erroring') {
      writableStreamFinishErroring(stream);
      return;
    }
    if (controller.queue.length === 0) return;
    const value = controller.queue[0].value;
    if (value === closeSentinel) writableControllerProcessClose(controller);
    else writableControllerProcessWrite(controller, value);
  }
  function writableControllerErrorIfNeeded(controller, error) {
    if (controller.stream.state === 'writable') writableControllerError(controller, error);
  }
  function writableControllerProcessClose(controller) {
    const stream = controller.stream;
    writableStreamMarkCloseRequestInFlight(stream);
    dequeueValue(controller);
    const sinkClosePromise = controller.closeAlgorithm();
    clearWritableAlgorithms(controller);
    react(sinkClosePromise, () => writableStreamFinishInFlightClose(stream),
          (error) => writableStreamFinishInFlightCloseWithError(stream, error));
  }
  function writableControllerProcessWrite(controller, chunk) {
    const stream = controller.stream;
    writableStreamMarkFirstWriteRequestInFlight(stream);
    react(controller.writeAlgorithm(chunk, controller.object), () => {
      writableStreamFinishInFlightWrite(stream);
      const state = stream.state;
      dequeueValue(controller);
      if (!writableStreamCloseQueuedOrInFlight(stream) && state === 'writable') {
        writableStreamUpdateBackpressure(stream, writableControllerGetBackpressure(controller));
      }
      writableControllerAdvanceQueueIfNeeded(controller);
    }, (error) => {
      if (stream.state === 'writable') clearWritableAlgorithms(controller);
      writableStreamFinishInFlightWriteWithError(stream, error);
    });
  }
  function writableControllerError(controller, error) {
    clearWritableAlgorithms(controller);
    writableStreamStartErroring(controller.stream, error);
  }

  // ======== TransformStream ========

  class TransformStream {
    constructor(transformer = undefined, writableStrategy = undefined, readableStrategy = undefined) {
      const source = transformer === null ? {} : dictionary(transformer, 'TransformStream');
      const writableOptions = dictionary(writableStrategy, 'TransformStream');
      const readableOptions = dictionary(readableStrategy, 'TransformStream');
      if (source.readableType !== undefined) throw new RangeError('TransformStream: there are no readable types');
      if (source.writableType !== undefined) throw new RangeError('TransformStream: there are no writable types');
      const readableHWM = highWaterMark(readableOptions, 0);
      const readableSize = sizeAlgorithm(readableOptions);
      const writableHWM = highWaterMark(writableOptions, 1);
      const writableSize = sizeAlgorithm(writableOptions);
      const start = optionalFunction(source, 'start', 'TransformStream');
      const transform = optionalFunction(source, 'transform', 'TransformStream');
      const flush = optionalFunction(source, 'flush', 'TransformStream');
      const cancel = optionalFunction(source, 'cancel', 'TransformStream');
      const startPromise = deferred();
      const stream = initializeTransformStream(this, startPromise.promise, writableHWM, writableSize, readableHWM,
                                               readableSize);
      setUpTransformController(stream,
                               transform ? (chunk, c) => promiseCall(transform, source, chunk, c) : undefined,
                               (c) => promiseCall(flush, source, c), (reason) => promiseCall(cancel, source, reason));
      if (start) startPromise.resolve(start.call(source, stream.controller.object));
      else startPromise.resolve(undefined);
    }
    get readable() { return slot(this, 'transform', 'not a TransformStream').readable.object; }
    get writable() { return slot(this, 'transform', 'not a TransformStream').writable.object; }
  }
  setTag(TransformStream, 'TransformStream');

  function initializeTransformStream(object, startPromise, writableHWM, writableSize, readableHWM, readableSize) {
    const stream = {
      kind: 'transform', object, readable: null, writable: null, backpressure: undefined,
      backpressureChange: null, controller: null,
    };
    slots.set(object, stream);
    stream.writable = createWritableStream(() => startPromise, (chunk) => transformSinkWrite(stream, chunk),
                                           () => transformSinkClose(stream),
                                           (reason) => transformSinkAbort(stream, reason), writableHWM, writableSize);
    stream.readable = createReadableStream(() => startPromise, () => transformSourcePull(stream),
                                           (reason) => transformSourceCancel(stream, reason), readableHWM,
                                           readableSize);
    transformSetBackpressure(stream, true);
    return stream;
  }
  // A transform made by the platform (the text and compression streams).
  function createTransformStream(transform, flush, cancel = () => resolved(undefined)) {
    const object = Object.create(TransformStream.prototype);
    const stream = initializeTransformStream(object, resolved(undefined), 1, () => 1, 0, () => 1);
    setUpTransformController(stream, transform, flush, cancel);
    return stream;
  }
  function transformError(stream, error) {
    defaultControllerError(stream.readable.controller, error);
    transformErrorWritableAndUnblockWrite(stream, error);
  }
  function transformErrorWritableAndUnblockWrite(stream, error) {
    clearTransformAlgorithms(stream.controller);
    writableControllerErrorIfNeeded(stream.writable.controller, error);
    transformUnblockWrite(stream);
  }
  function transformUnblockWrite(stream) {
    if (stream.backpressure) transformSetBackpressure(stream, false);
  }
  function transformSetBackpressure(stream, backpressure) {
    if (stream.backpressureChange !== null) stream.backpressureChange.resolve(undefined);
    stream.backpressureChange = deferred();
    stream.backpressure = backpressure;
  }

  class TransformStreamDefaultController {
    constructor() { throw new TypeError('TransformStreamDefaultController cannot be constructed'); }
    get desiredSize() {
      const controller = slot(this, 'transformController', 'not a controller');
      return defaultControllerDesiredSize(controller.stream.readable.controller);
    }
    enqueue(chunk = undefined) { transformControllerEnqueue(slot(this, 'transformController', 'not a controller'), chunk); }
    error(reason = undefined) { transformError(slot(this, 'transformController', 'not a controller').stream, reason); }
    terminate() { transformControllerTerminate(slot(this, 'transformController', 'not a controller')); }
  }
  setTag(TransformStreamDefaultController, 'TransformStreamDefaultController');

  function setUpTransformController(stream, transform, flush, cancel) {
    const object = Object.create(TransformStreamDefaultController.prototype);
    const controller = {
      kind: 'transformController', object, stream, transformAlgorithm: null, flushAlgorithm: flush,
      cancelAlgorithm: cancel, finish: null,
    };
    controller.transformAlgorithm = transform || ((chunk) => {
      try {
        transformControllerEnqueue(controller, chunk);
        return resolved(undefined);
      } catch (error) {
        return rejected(error);
      }
    });
    slots.set(object, controller);
    stream.controller = controller;
  }
  function clearTransformAlgorithms(controller) {
    controller.transformAlgorithm = () => resolved(undefined);
    controller.flushAlgorithm = () => resolved(undefined);
    controller.cancelAlgorithm = () => resolved(undefined);
  }
  function transformControllerEnqueue(controller, chunk) {
    const stream = controller.stream;
    const readable = stream.readable.controller;
    if (!defaultControllerCanClose(readable)) throw new TypeError('The readable side cannot take chunks now');
    try {
      defaultControllerEnqueue(readable, chunk);
    } catch (error) {
      transformErrorWritableAndUnblockWrite(stream, error);
      throw stream.readable.storedError;
    }
    const backpressure = defaultControllerHasBackpressure(readable);
    if (backpressure !== stream.backpressure) transformSetBackpressure(stream, true);
  }
  function transformControllerTerminate(controller) {
    const stream = controller.stream;
    defaultControllerClose(stream.readable.controller);
    transformErrorWritableAndUnblockWrite(stream, new TypeError('The transform stream was terminated'));
  }
  function transformPerform(controller, chunk) {
    return controller.transformAlgorithm(chunk, controller.object).catch((error) => {
      transformError(controller.stream, error);
      throw error;
    });
  }
  function transformSinkWrite(stream, chunk) {
    const controller = stream.controller;
    if (stream.backpressure) {
      return stream.backpressureChange.promise.then(() => {
        const writable = stream.writable;
        if (writable.state === 'erroring') throw writable.storedError;
        return transformPerform(controller, chunk);
      });
    }
    return transformPerform(controller, chunk);
  }
  function transformSinkAbort(stream, reason) {
    const controller = stream.controller;
    if (controller.finish !== null) return controller.finish.promise;
    const readable = stream.readable;
    controller.finish = deferred();
    const cancelPromise = controller.cancelAlgorithm(reason);
    clearTransformAlgorithms(controller);
    react(cancelPromise, () => {
      if (readable.state === 'errored') controller.finish.reject(readable.storedError);
      else {
        defaultControllerError(readable.controller, reason);
        controller.finish.resolve(undefined);
      }
    }, (error) => {
      defaultControllerError(readable.controller, error);
      controller.finish.reject(error);
    });
    return controller.finish.promise;
  }
  function transformSinkClose(stream) {
    const controller = stream.controller;
    if (controller.finish !== null) return controller.finish.promise;
    const readable = stream.readable;
    controller.finish = deferred();
    const flushPromise = controller.flushAlgorithm(controller.object);
    clearTransformAlgorithms(controller);
    react(flushPromise, () => {
      if (readable.state === 'errored') controller.finish.reject(readable.storedError);
      else {
        defaultControllerClose(readable.controller);
        controller.finish.resolve(undefined);
      }
    }, (error) => {
      defaultControllerError(readable.controller, error);
      controller.finish.reject(error);
    });
    return controller.finish.promise;
  }
  function transformSourcePull(stream) {
    transformSetBackpressure(stream, false);
    return stream.backpressureChange.promise;
  }
  function transformSourceCancel(stream, reason) {
    const controller = stream.controller;
    if (controller.finish !== null) return controller.finish.promise;
    const writable = stream.writable;
    controller.finish = deferred();
    const cancelPromise = controller.cancelAlgorithm(reason);
    clearTransformAlgorithms(controller);
    react(cancelPromise, () => {
      if (writable.state === 'errored') controller.finish.reject(writable.storedError);
      else {
        writableControllerErrorIfNeeded(writable.controller, reason);
        transformUnblockWrite(stream);
        controller.finish.resolve(undefined);
      }
    }, (error) => {
      writableControllerErrorIfNeeded(writable.controller, error);
      transformUnblockWrite(stream);
      controller.finish.reject(error);
    });
    return controller.finish.promise;
  }

  // ======== for the other groups ========

  // A byte stream over whole bytes, handed out in pieces so a reader of any kind gets them.
  function streamOfBytes(bytes) {
    let offset = 0;
    const piece = 65536;
    return createByteStream(() => {}, (object) => {
      const controller = slots.get(object);
      if (offset >= bytes.byteLength) {
        byteControllerClose(controller);
        if (controller.pendingPullIntos.length > 0) byteControllerRespond(controller, 0);
        return resolved(undefined);
      }
      const end = Math.min(bytes.byteLength, offset + piece);
      const request = byteControllerGetBYOBRequest(controller);
      if (request !== null) {
        const view = slots.get(request).view;
        const count = Math.min(view.byteLength, end - offset);
        view.set(bytes.subarray(offset, offset + count));
        offset += count;
        byteControllerRespond(controller, count);
      } else {
        byteControllerEnqueue(controller, bytes.slice(offset, end));
        offset = end;
      }
      return resolved(undefined);
    }, () => resolved(undefined)).object;
  }
  // Every byte of a stream of byte chunks, refused past `limit`: the stream is cancelled then.
  async function readAllBytes(object, limit = maxBytes) {
    const stream = slot(object, 'readable', 'not a ReadableStream');
    const reader = acquireDefaultReader(stream);
    const chunks = [];
    let total = 0;
    try {
      for (;;) {
        const result = deferred();
        readerRead(reader, readRequestFor(result));
        const { value, done } = await result.promise;
        if (done) break;
        if (!(value instanceof Uint8Array)) throw new TypeError('The body stream gave a chunk that is not a Uint8Array');
        total += value.byteLength;
        if (total > limit) {
          const error = new RangeError('The body is larger than the 256 MiB limit');
          readerGenericCancel(reader, error).catch(() => {});
          throw error;
        }
        chunks.push(value);
      }
    } finally {
      if (reader.stream !== null) defaultReaderRelease(reader);
    }
    if (chunks.length === 1) return chunks[0].slice();
    const out = new Uint8Array(total);
    let offset = 0;
    for (const chunk of chunks) {
      out.set(chunk, offset);
      offset += chunk.byteLength;
    }
    return out;
  }
  function transformPair(transform, flush) {
    const stream = createTransformStream((chunk) => {
      try {
        transform(chunk, (out) => transformControllerEnqueue(stream.controller, out));
        return resolved(undefined);
      } catch (error) {
        return rejected(error);
      }
    }, () => {
      try {
        flush((out) => transformControllerEnqueue(stream.controller, out));
        return resolved(undefined);
      } catch (error) {
        return rejected(error);
      }
    });
    return { readable: stream.readable.object, writable: stream.writable.object };
  }
  const internals = {
    streamOfBytes,
    readAllBytes,
    transformPair,
    isReadableStream: (value) => isKind(value, 'readable'),
    isDisturbed: (object) => slot(object, 'readable', 'not a ReadableStream').disturbed,
    isLocked: (object) => isLocked(slot(object, 'readable', 'not a ReadableStream')),
    tee: (object) => ReadableStream.prototype.tee.call(object),
    // A closed stream that reads as already used: the body of something read whole before.
    usedStream() {
      const stream = createReadableStream(() => {}, () => resolved(undefined), () => resolved(undefined), 0);
      defaultControllerClose(stream.controller);
      stream.disturbed = true;
      return stream.object;
    },
  };

  return {
    ReadableStream, ReadableStreamDefaultReader, ReadableStreamBYOBReader, ReadableStreamDefaultController,
    ReadableByteStreamController, ReadableStreamBYOBRequest, WritableStream, WritableStreamDefaultWriter,
    WritableStreamDefaultController, TransformStream, TransformStreamDefaultController, ByteLengthQueuingStrategy,
    CountQueuingStrategy, internals,
  };
})
