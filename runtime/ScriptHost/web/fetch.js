// fetch with Headers, Request and Response over the Fetch module: its limits hold (http and
// https, redirects followed up to 5, 30 s, bodies up to 16 MiB). The module hands bodies over
// whole, so a body is kept as bytes until a script reads it as a stream; a request's stream is
// read whole before it is sent.
(function fetchGroup(native, load, captured) {
  'use strict';
  const dom = load('dom');
  const { dictionary, setTag } = dom;
  const basics = load('basics');
  const { encode } = native;

  const toText = (value) => `${value}`;
  function internal(map, self, what) {
    const state = map.get(self);
    if (state === undefined) throw new TypeError(`Illegal invocation: not a ${what}`);
    return state;
  }

  // ---- Headers ----
  const forbiddenMethods = new Set(['CONNECT', 'TRACE', 'TRACK']);
  const token = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;
  const edgeWhitespace = /^[\t\n\r ]+|[\t\n\r ]+$/g;
  const forbiddenInValue = /[\0\r\n]|[^\0-\xFF]/;
  const headersState = new WeakMap();  // Headers -> { list: [[lower-case name, value]], guard }

  function headerName(name, what) {
    const text = toText(name);
    if (!token.test(text)) throw new TypeError(`${what}: "${text}" is not a valid header name`);
    return text.toLowerCase();
  }
  function headerValue(value, what) {
    const text = toText(value).replace(edgeWhitespace, '');
    if (forbiddenInValue.test(text)) throw new TypeError(`${what}: the header value is not valid`);
    return text;
  }
  function writable(state, what) {
    if (state.guard === 'immutable') throw new TypeError(`${what}: these headers cannot be changed`);
  }
  // What a request may not set: the user agent's own framing, host, cookies and the like.
  const forbiddenRequestHeaders = new Set([
    'accept-charset', 'accept-encoding', 'access-control-request-headers', 'access-control-request-method',
    'connection', 'content-length', 'cookie', 'cookie2', 'date', 'dnt', 'expect', 'host', 'keep-alive', 'origin',
    'referer', 'set-cookie', 'te', 'trailer', 'transfer-encoding', 'upgrade', 'via',
  ]);
  const methodOverrides = new Set(['x-http-method', 'x-http-method-override', 'x-method-override']);
  function isForbiddenRequestHeader(lower, value) {
    if (forbiddenRequestHeaders.has(lower) || lower.startsWith('proxy-') || lower.startsWith('sec-')) return true;
    return methodOverrides.has(lower) &&
        value.split(',').some((method) => forbiddenMethods.has(method.trim().toUpperCase()));
  }
  // A request's headers drop the forbidden ones silently, as the standard's request guard does.
  function ignored(state, lower, value) {
    return state.guard === 'request' && isForbiddenRequestHeader(lower, value);
  }
  function appendHeader(state, name, value, what) {
    const lower = headerName(name, what);
    const normalized = headerValue(value, what);
    writable(state, what);
    if (ignored(state, lower, normalized)) return;
    state.list.push([lower, normalized]);
  }
  function fillHeaders(state, init) {
    if (init === undefined || init === null) {
      if (init === null) throw new TypeError('Headers: the init must be an object');
      return;
    }
    if (typeof init !== 'object' && typeof init !== 'function') {
      throw new TypeError('Headers: the init must be an object, an array of pairs or Headers');
    }
    if (headersState.has(init)) {
      for (const [name, value] of headersState.get(init).list) {
        if (!ignored(state, name, value)) state.list.push([name, value]);
      }
      return;
    }
    if (typeof init[Symbol.iterator] === 'function') {
      for (const pair of init) {
        const items = typeof pair === 'string' ? null : [...pair];
        if (items === null || items.length !== 2) {
          throw new TypeError('Headers: each item of the init must be a pair of name and value');
        }
        appendHeader(state, items[0], items[1], 'Headers');
      }
      return;
    }
    // WebIDL's record conversion: every own key in order, each one's descriptor then its value;
    // a symbol key that is enumerable cannot become a header name.
    for (const key of Reflect.ownKeys(init)) {
      const descriptor = Reflect.getOwnPropertyDescriptor(init, key);
      if (descriptor === undefined || !descriptor.enumerable) continue;
      if (typeof key === 'symbol') throw new TypeError('Headers: a header name cannot be a symbol');
      appendHeader(state, key, init[key], 'Headers');
    }
  }
  // Names sorted, values of the same name combined, Set-Cookie kept apart: what iteration shows.
  function sortedAndCombined(list) {
    const names = [...new Set(list.map(([name]) => name))].sort();
    const out = [];
    for (const name of names) {
      const values = list.filter(([n]) => n === name).map(([, v]) => v);
      if (name === 'set-cookie') {
        for (const value of values) out.push([name, value]);
      } else {
        out.push([name, values.join(', ')]);
      }
    }
    return out;
  }
  // A WebIDL pair iterator: each step reads the list as it is then, so changes made while
  // iterating are seen.
  const HeadersIteratorPrototype = Object.create(Object.getPrototypeOf(Object.getPrototypeOf([][Symbol.iterator]())));
  const iteratorState = new WeakMap();
  Object.defineProperty(HeadersIteratorPrototype, 'next', {
    writable: true, enumerable: true, configurable: true,
    value: function next() {
      const state = iteratorState.get(this);
      if (state === undefined) throw new TypeError('Illegal invocation: not a Headers iterator');
      const pairs = sortedAndCombined(headersState.get(state.target).list);
      if (state.index >= pairs.length) return { value: undefined, done: true };
      const [name, value] = pairs[state.index++];
      return { value: state.kind === 'key' ? name : state.kind === 'value' ? value : [name, value], done: false };
    },
  });
  Object.defineProperty(HeadersIteratorPrototype, Symbol.toStringTag, { value: 'Headers Iterator', configurable: true });
  function headersIterator(target, kind) {
    internal(headersState, target, 'Headers');
    const iterator = Object.create(HeadersIteratorPrototype);
    iteratorState.set(iterator, { target, kind, index: 0 });
    return iterator;
  }
  function makeHeaders(list, guard) {
    const headers = Object.create(Headers.prototype);
    headersState.set(headers, { list, guard });
    return headers;
  }

  class Headers {
    constructor(init = undefined) {
      const state = { list: [], guard: 'none' };
      headersState.set(this, state);
      if (init !== undefined) fillHeaders(state, init);
    }
    append(name, value) {
      appendHeader(internal(headersState, this, 'Headers'), name, value, 'Headers.append');
    }
    delete(name) {
      const state = internal(headersState, this, 'Headers');
      const lower = headerName(name, 'Headers.delete');
      writable(state, 'Headers.delete');
      state.list = state.list.filter(([n]) => n !== lower);
    }
    get(name) {
      const state = internal(headersState, this, 'Headers');
      const lower = headerName(name, 'Headers.get');
      const values = state.list.filter(([n]) => n === lower).map(([, v]) => v);
      return values.length ? values.join(', ') : null;
    }
    getSetCookie() {
      return internal(headersState, this, 'Headers').list.filter(([n]) => n === 'set-cookie').map(([, v]) => v);
    }
    has(name) {
      const state = internal(headersState, this, 'Headers');
      const lower = headerName(name, 'Headers.has');
      return state.list.some(([n]) => n === lower);
    }
    set(name, value) {
      const state = internal(headersState, this, 'Headers');
      const lower = headerName(name, 'Headers.set');
      const normalized = headerValue(value, 'Headers.set');
      writable(state, 'Headers.set');
      if (ignored(state, lower, normalized)) return;
      const index = state.list.findIndex(([n]) => n === lower);
      if (index < 0) {
        state.list.push([lower, normalized]);
      } else {
        state.list[index] = [lower, normalized];
        state.list = state.list.filter(([n], i) => i <= index || n !== lower);
      }
    }
    forEach(callback, thisArg = undefined) {
      const state = internal(headersState, this, 'Headers');
      if (typeof callback !== 'function') throw new TypeError('Headers.forEach: the callback must be a function');
      // As WebIDL's forEach does, the list is read again at each step.
      for (let i = 0; ; i++) {
        const pairs = sortedAndCombined(state.list);
        if (i >= pairs.length) break;
        callback.call(thisArg, pairs[i][1], pairs[i][0], this);
      }
    }
    entries() { return headersIterator(this, 'key+value'); }
    keys() { return headersIterator(this, 'key'); }
    values() { return headersIterator(this, 'value'); }
    [Symbol.iterator]() { return this.entries(); }
  }
  setTag(Headers, 'Headers');

  // ---- bodies ----
  // Request or Response -> { bytes: Uint8Array | null, stream: ReadableStream | null, used, owned }:
  // the bytes until someone asks for the stream, which then is the body; `used` marks bytes read
  // whole; `owned` marks bytes that arrived from the network and that nothing else holds (no clone,
  // no Blob), which are then handed to their reader as they are.
  const bodyState = new WeakMap();
  const blobs = () => load('blob');
  const streams = () => load('streams');

  function isURLSearchParams(value) {
    return Object.prototype.toString.call(value) === '[object URLSearchParams]' &&
        value instanceof load('url').URLSearchParams;
  }
  // The bytes (or stream) of a body and the Content-Type it implies; the bytes are copied, so a
  // later change to the caller's buffer does not reach the request.
  function extractBody(body) {
    if (typeof body === 'string') return { bytes: encode(body), type: 'text/plain;charset=UTF-8' };
    if (typeof body === 'object' && body !== null) {
      const { internals } = blobs();
      if (internals.isBlob(body)) return { bytes: internals.bytesOf(body), type: body.type || null };
      if (internals.isFormData(body)) return internals.encodeMultipart(body);
      const { isReadableStream, isDisturbed, isLocked } = streams().internals;
      if (isReadableStream(body)) {
        if (isDisturbed(body) || isLocked(body)) throw new TypeError('The body stream has been read or is locked');
        return { bytes: null, stream: body, type: null };
      }
    }
    if (body instanceof ArrayBuffer) return { bytes: new Uint8Array(body.slice(0)), type: null };
    if (ArrayBuffer.isView(body)) {
      return { bytes: new Uint8Array(basics.bytesOf(body, 'body')), type: null };
    }
    if (isURLSearchParams(body)) {
      return { bytes: encode(body.toString()), type: 'application/x-www-form-urlencoded;charset=UTF-8' };
    }
    return { bytes: encode(toText(body)), type: 'text/plain;charset=UTF-8' };
  }

  function isUsed(state) {
    return state.used || (state.stream !== null && streams().internals.isDisturbed(state.stream));
  }
  // The whole body, once: bytes kept are handed over as they are, a stream is read to its end.
  function consume(self, what) {
    const state = bodyState.get(self);
    if (state === undefined) return Promise.reject(new TypeError(`Illegal invocation: ${what}`));
    if (isUsed(state)) return Promise.reject(new TypeError(`${what}: the body has already been read`));
    if (state.stream !== null) {
      if (streams().internals.isLocked(state.stream)) {
        return Promise.reject(new TypeError(`${what}: the body stream is locked to a reader`));
      }
      return streams().internals.readAllBytes(state.stream);
    }
    if (state.bytes === null) return Promise.resolve(new Uint8Array(0));
    state.used = true;
    return Promise.resolve(state.bytes);
  }
  // Owned bytes go to their reader as they are: a large body is copied once, as it arrives.
  function ownedBytes(self) {
    const state = bodyState.get(self);
    return state !== undefined && state.stream === null && state.owned === true;
  }
  function wholeBuffer(bytes) {
    return bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
  }
  function contentTypeOf(self) {
    const headers = (requestState.get(self) || responseState.get(self)).headers;
    return headers.get('content-type');
  }

  const bodyMethods = {
    get body() {
      const state = internal(bodyState, this, 'Request or Response');
      if (state.stream === null && state.bytes !== null) {
        state.stream = state.used ? streams().internals.usedStream() : streams().internals.streamOfBytes(state.bytes);
        state.bytes = null;
      }
      return state.stream;
    },
    get bodyUsed() { return isUsed(internal(bodyState, this, 'Request or Response')); },
    arrayBuffer() {
      const owned = ownedBytes(this);
      return consume(this, 'arrayBuffer').then((bytes) => (owned && wholeBuffer(bytes) ? bytes.buffer
        : bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)));
    },
    bytes() {
      const owned = ownedBytes(this);
      return consume(this, 'bytes').then((bytes) => (owned ? bytes : new Uint8Array(bytes)));
    },
    text() { return consume(this, 'text').then((bytes) => new basics.TextDecoder().decode(bytes)); },
    json() {
      return consume(this, 'json').then((bytes) => JSON.parse(new basics.TextDecoder().decode(bytes)));
    },
    blob() {
      return consume(this, 'blob').then((bytes) => {
        const { internals } = blobs();
        const mime = internals.parseMimeType(contentTypeOf(this) || '');
        return internals.blobFrom(bytes, mime === null ? '' : internals.normalizeType(internals.serializeMimeType(mime)));
      });
    },
    formData() {
      return consume(this, 'formData').then((bytes) => blobs().internals.parseForm(bytes, contentTypeOf(this), 'formData'));
    },
  };
  function addBodyMethods(constructor) {
    for (const key of Object.keys(Object.getOwnPropertyDescriptors(bodyMethods))) {
      const descriptor = Object.getOwnPropertyDescriptor(bodyMethods, key);
      descriptor.enumerable = false;
      Object.defineProperty(constructor.prototype, key, descriptor);
    }
  }

  // ---- Request ----
  const requestState = new WeakMap();
  const normalizedMethods = new Set(['DELETE', 'GET', 'HEAD', 'OPTIONS', 'POST', 'PUT']);
  const redirectModes = new Set(['follow', 'error', 'manual']);

  function parseRequestURL(input) {
    const { URL } = load('url');
    let url;
    try {
      url = new URL(input);
    } catch (_) {
      throw new TypeError('Request: the URL is not a valid absolute URL');
    }
    if (url.username !== '' || url.password !== '') {
      throw new TypeError('Request: the URL must not include credentials; send them in a header');
    }
    return url;
  }

  // A signal that aborts when `parent` does, so aborting the request does not touch the caller's.
  function followingSignal(parent) {
    return parent ? dom.AbortSignal.any([parent]) : new dom.AbortController().signal;
  }

  class Request {
    constructor(input, init = undefined) {
      if (arguments.length === 0) throw new TypeError('Request: 1 argument required');
      const options = dictionary(init, 'Request');
      const from = requestState.get(input);
      let url;
      let protocol;
      let method = 'GET';
      let signal = null;
      let redirect = 'follow';
      if (from !== undefined) {
        ({ url, protocol, method, redirect } = from);
        signal = from.signal;
      } else {
        const parsed = parseRequestURL(toText(input));
        url = parsed.href;
        protocol = parsed.protocol;
      }
      if (options.method !== undefined) {
        const text = toText(options.method);
        if (!token.test(text)) throw new TypeError(`Request: "${text}" is not a valid method`);
        const upper = text.toUpperCase();
        if (forbiddenMethods.has(upper)) throw new TypeError(`Request: the method ${upper} is not allowed`);
        method = normalizedMethods.has(upper) ? upper : text;
      }
      if (options.signal !== undefined) {
        if (options.signal !== null && !dom.isSignal(options.signal)) {
          throw new TypeError('Request: the signal must be an AbortSignal');
        }
        signal = options.signal;
      }
      if (options.redirect !== undefined) {
        redirect = toText(options.redirect);
        if (!redirectModes.has(redirect)) throw new TypeError(`Request: "${redirect}" is not a redirect mode`);
      }
      const headers = makeHeaders([], 'request');
      if (options.headers !== undefined) {
        fillHeaders(headersState.get(headers), options.headers);
      } else if (from !== undefined) {
        fillHeaders(headersState.get(headers), from.headers);
      }
      const inputBody = from !== undefined ? bodyState.get(input) : null;
      const inputHasBody = inputBody !== null && (inputBody.bytes !== null || inputBody.stream !== null);
      const hasInitBody = options.body !== undefined && options.body !== null;
      if (!hasInitBody && inputBody !== null && isUsed(inputBody)) {
        throw new TypeError('Request: the body of the given request has already been read');
      }
      if ((hasInitBody || inputHasBody) && (method === 'GET' || method === 'HEAD')) {
        throw new TypeError(`Request: a ${method} request cannot have a body`);
      }
      let bytes = null;
      let stream = null;
      if (hasInitBody) {
        const extracted = extractBody(options.body);
        bytes = extracted.bytes;
        stream = extracted.stream || null;
        if (stream !== null && (options.duplex === undefined || `${options.duplex}` !== 'half')) {
          throw new TypeError('Request: a stream body needs duplex: "half"');
        }
        const headerList = headersState.get(headers);
        if (extracted.type && !headerList.list.some(([n]) => n === 'content-type')) {
          headerList.list.push(['content-type', extracted.type]);
        }
      } else if (inputHasBody) {
        if (inputBody.stream !== null && streams().internals.isLocked(inputBody.stream)) {
          throw new TypeError('Request: the body of the given request is locked');
        }
        // The body moves to the new request; the given one reads as used from now on.
        ({ bytes, stream } = inputBody);
        inputBody.bytes = null;
        inputBody.stream = null;
        inputBody.used = true;
      }
      requestState.set(this, { url, protocol, method, headers, signal: followingSignal(signal), redirect });
      bodyState.set(this, { bytes, stream, used: false });
    }
    get method() { return internal(requestState, this, 'Request').method; }
    get url() { return internal(requestState, this, 'Request').url; }
    get headers() { return internal(requestState, this, 'Request').headers; }
    get signal() { return internal(requestState, this, 'Request').signal; }
    get redirect() { return internal(requestState, this, 'Request').redirect; }
    get cache() { internal(requestState, this, 'Request'); return 'default'; }
    get credentials() { internal(requestState, this, 'Request'); return 'same-origin'; }
    get mode() { internal(requestState, this, 'Request'); return 'cors'; }
    get destination() { internal(requestState, this, 'Request'); return ''; }
    get referrer() { internal(requestState, this, 'Request'); return 'about:client'; }
    get referrerPolicy() { internal(requestState, this, 'Request'); return ''; }
    get integrity() { internal(requestState, this, 'Request'); return ''; }
    get keepalive() { internal(requestState, this, 'Request'); return false; }
    get duplex() { internal(requestState, this, 'Request'); return 'half'; }
    clone() {
      const state = internal(requestState, this, 'Request');
      const copy = Object.create(Request.prototype);
      const body = cloneBody(bodyState.get(this), 'Request.clone');
      requestState.set(copy, {
        ...state,
        headers: makeHeaders(headersState.get(state.headers).list.slice(), 'request'),
        signal: followingSignal(state.signal),
      });
      bodyState.set(copy, body);
      return copy;
    }
  }
  addBodyMethods(Request);
  setTag(Request, 'Request');

  // The body of a clone: kept bytes are shared, a stream is teed between the two.
  function cloneBody(body, what) {
    if (isUsed(body)) throw new TypeError(`${what}: the body has already been read`);
    if (body.stream === null) {
      body.owned = false;  // the clone holds the same bytes
      return { bytes: body.bytes, stream: null, used: false };
    }
    if (streams().internals.isLocked(body.stream)) throw new TypeError(`${what}: the body stream is locked`);
    const [mine, theirs] = streams().internals.tee(body.stream);
    body.stream = mine;
    return { bytes: null, stream: theirs, used: false };
  }

  // ---- Response ----
  const responseState = new WeakMap();
  const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);
  const redirectStatuses = new Set([301, 302, 303, 307, 308]);
  const reasonPhrase = /^[\t !-~\x80-\xFF]*$/;

  function makeResponse(fields, bytes, stream = null) {
    const response = Object.create(Response.prototype);
    responseState.set(response, fields);
    bodyState.set(response, { bytes, stream, used: false });
    return response;
  }

  // The steps the constructor and Response.json share: status, text, headers, then the body
  // with the Content-Type it implies unless one is given.
  function initializeResponse(init, extracted, what) {
    const options = dictionary(init, what);
    const status = options.status === undefined ? 200 : Number(options.status);
    if (!Number.isInteger(status) || status < 200 || status > 599) {
      throw new RangeError(`${what}: the status must be an integer from 200 to 599`);
    }
    const statusText = options.statusText === undefined ? '' : toText(options.statusText);
    if (!reasonPhrase.test(statusText)) throw new TypeError(`${what}: the status text is not valid`);
    const headers = makeHeaders([], 'response');
    const list = headersState.get(headers);
    if (options.headers !== undefined) fillHeaders(list, options.headers);
    if (extracted !== null) {
      if (nullBodyStatuses.has(status)) throw new TypeError(`${what}: a ${status} response cannot have a body`);
      if (extracted.type && !list.list.some(([n]) => n === 'content-type')) {
        list.list.push(['content-type', extracted.type]);
      }
    }
    return { type: 'default', url: '', redirected: false, status, statusText, headers };
  }

  class Response {
    constructor(body = null, init = undefined) {
      const extracted = body === null || body === undefined ? null : extractBody(body);
      responseState.set(this, initializeResponse(init, extracted, 'Response'));
      bodyState.set(this, { bytes: extracted && extracted.bytes, stream: (extracted && extracted.stream) || null, used: false });
    }
    static error() {
      return makeResponse({
        type: 'error', url: '', redirected: false, status: 0, statusText: '', headers: makeHeaders([], 'immutable'),
      }, null);
    }
    static redirect(url, status = 302) {
      const { URL } = load('url');
      let parsed;
      try {
        parsed = new URL(toText(url));
      } catch (_) {
        throw new TypeError('Response.redirect: the URL is not a valid absolute URL');
      }
      const code = Number(status);
      if (!redirectStatuses.has(code)) throw new RangeError('Response.redirect: the status must be 301, 302, 303, 307 or 308');
      return makeResponse({
        type: 'default', url: '', redirected: false, status: code, statusText: '',
        headers: makeHeaders([['location', parsed.href]], 'immutable'),
      }, null);
    }
    static json(data, init = undefined) {
      const text = JSON.stringify(data);
      if (text === undefined) throw new TypeError('Response.json: the data cannot be turned into JSON');
      const extracted = { bytes: encode(text), type: 'application/json' };
      return makeResponse(initializeResponse(init, extracted, 'Response.json'), extracted.bytes);
    }
    get type() { return internal(responseState, this, 'Response').type; }
    get url() { return internal(responseState, this, 'Response').url; }
    get redirected() { return internal(responseState, this, 'Response').redirected; }
    get status() { return internal(responseState, this, 'Response').status; }
    get ok() {
      const { status } = internal(responseState, this, 'Response');
      return status >= 200 && status <= 299;
    }
    get statusText() { return internal(responseState, this, 'Response').statusText; }
    get headers() { return internal(responseState, this, 'Response').headers; }
    clone() {
      const state = internal(responseState, this, 'Response');
      const body = cloneBody(bodyState.get(this), 'Response.clone');
      const { guard, list } = headersState.get(state.headers);
      return makeResponse({ ...state, headers: makeHeaders(list.slice(), guard) }, body.bytes, body.stream);
    }
  }
  addBodyMethods(Response);
  setTag(Response, 'Response');

  // ---- fetch ----
  let nextRequestId = 1;

  function responseFrom(result, request) {
    // The module names headers in lower case and has already joined repeated ones.
    const list = Object.keys(result.headers).map((name) => [name, result.headers[name]]);
    let url = request.url;
    if (result.redirected) {
      try {
        url = new (load('url').URL)(result.url).href;
      } catch (_) {
        url = result.url;
      }
    }
    // A response's URL leaves the fragment out; in a serialized URL the first "#" starts it.
    const hash = url.indexOf('#');
    if (hash >= 0) url = url.slice(0, hash);
    const bytes = request.method === 'HEAD' || nullBodyStatuses.has(result.status) ? null : result.body;
    const response = makeResponse({
      type: 'basic', url, redirected: Boolean(result.redirected), status: result.status,
      statusText: result.statusText || '', headers: makeHeaders(list, 'immutable'),
    }, bytes);
    bodyState.get(response).owned = true;
    return response;
  }

  function networkError(error) {
    const failure = new TypeError(`fetch failed: ${error && error.message}`);
    if (error && error.code !== undefined) failure.code = error.code;
    failure.cause = error;
    return failure;
  }

  function fetch(input, init = undefined) {
    let request;
    try {
      if (arguments.length === 0) throw new TypeError('fetch: 1 argument required');
      request = new Request(input, init);
    } catch (error) {
      return Promise.reject(error);
    }
    const state = requestState.get(request);
    const signal = state.signal;
    if (signal.aborted) return Promise.reject(signal.reason);
    if (state.protocol === 'data:') {
      const body = bodyState.get(request);
      if (body.bytes !== null || body.stream !== null) body.used = true;
      try {
        return Promise.resolve(dataResponse(state.url));
      } catch (error) {
        return Promise.reject(error);
      }
    }
    if (state.protocol !== 'http:' && state.protocol !== 'https:') {
      return Promise.reject(new TypeError(`fetch: ${state.protocol} URLs are not supported; only http, https and data are`));
    }
    if (state.redirect !== 'follow') {
      return Promise.reject(new TypeError(`fetch: the redirect mode "${state.redirect}" is not supported; redirects are always followed`));
    }
    const module = captured.fetchModuleGetter === undefined ? undefined : captured.fetchModuleGetter();
    if (module === undefined) return Promise.reject(new TypeError('fetch: there is no network module in this shell'));

    const headers = Object.create(null);
    for (const [name, value] of headersState.get(state.headers).list) {
      headers[name] = headers[name] === undefined ? value : `${headers[name]}, ${value}`;
    }
    const body = bodyState.get(request);
    const id = `fetch-${nextRequestId++}`;
    // A stream body is read whole first: the module sends whole bodies.
    let collected;
    if (body.stream !== null) {
      // A stream that never ends must not keep an aborted fetch waiting.
      const reading = consume(request, 'fetch');
      collected = new Promise((resolve, reject) => {
        const removeAbort = dom.addAbortAlgorithm(signal, () => reject(signal.reason));
        reading.then((bytes) => { removeAbort(); resolve(bytes); }, (error) => { removeAbort(); reject(error); });
      });
    } else {
      collected = Promise.resolve(body.bytes);
      if (body.bytes !== null) body.used = true;
    }

    return collected.then((bytes) => new Promise((resolve, reject) => {
      if (signal.aborted) {
        reject(signal.reason);
        return;
      }
      let settled = false;
      const removeAbort = dom.addAbortAlgorithm(signal, () => {
        if (settled) return;
        settled = true;
        reject(signal.reason);
        if (typeof module.cancel === 'function') module.cancel(id).catch(() => {});
      });
      module.request(state.url, state.method, headers, bytes, id).then((result) => {
        if (settled) return;
        settled = true;
        removeAbort();
        resolve(responseFrom(result, state));
      }, (error) => {
        if (settled) return;
        settled = true;
        removeAbort();
        reject(networkError(error));
      });
    }));
  }

  // The Fetch standard's data: URL processor: the media type before the comma, the body after
  // it, percent-decoded and, with ";base64", forgiving-Base64-decoded.
  function dataResponse(href) {
    const failure = () => new TypeError('fetch failed: the data: URL is not valid');
    const hash = href.indexOf('#');
    const input = (hash < 0 ? href : href.slice(0, hash)).slice('data:'.length);
    const comma = input.indexOf(',');
    if (comma < 0) throw failure();
    let mimeType = input.slice(0, comma).replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, '');
    let bytes = percentDecode(input.slice(comma + 1));
    const base64 = /;[\x20]*base64$/i.exec(mimeType);
    if (base64 !== null) {
      let decoded;
      try {
        decoded = basics.atob(blobs().internals.latin1(bytes));
      } catch (_) {
        throw failure();
      }
      bytes = Uint8Array.from(decoded, (c) => c.charCodeAt(0));
      mimeType = mimeType.slice(0, base64.index);
    }
    if (mimeType.startsWith(';')) mimeType = `text/plain${mimeType}`;
    const { internals } = blobs();
    const parsed = internals.parseMimeType(mimeType);
    const type = parsed === null ? 'text/plain;charset=US-ASCII' : internals.serializeMimeType(parsed);
    return makeResponse({
      type: 'basic', url: hash < 0 ? href : href.slice(0, hash), redirected: false, status: 200, statusText: 'OK',
      headers: makeHeaders([['content-type', type]], 'immutable'),
    }, bytes);
  }
  function percentDecode(text) {
    const bytes = encode(text);
    const out = new Uint8Array(bytes.length);
    const hex = (b) => (b >= 0x30 && b <= 0x39) || (b >= 0x41 && b <= 0x46) || (b >= 0x61 && b <= 0x66);
    let length = 0;
    for (let i = 0; i < bytes.length; i++) {
      if (bytes[i] === 0x25 && hex(bytes[i + 1]) && hex(bytes[i + 2])) {
        out[length++] = parseInt(String.fromCharCode(bytes[i + 1], bytes[i + 2]), 16);
        i += 2;
      } else {
        out[length++] = bytes[i];
      }
    }
    return out.slice(0, length);
  }

  return { fetch, Headers, Request, Response };
})
