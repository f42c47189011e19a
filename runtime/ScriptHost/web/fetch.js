// fetch with Headers, Request and Response over the Fetch module: its limits hold (http and
// https, redirects followed up to 5, 30 s, bodies up to 16 MiB), and whole bodies are held in
// memory, since there are no streams here.
(function fetchGroup(native, load, captured) {
  'use strict';
  const dom = load('dom');
  const basics = load('basics');
  const { encode } = native;

  const toText = (value) => `${value}`;
  function dictionary(value, what) {
    if (value === undefined || value === null) return {};
    if (typeof value !== 'object' && typeof value !== 'function') {
      throw new TypeError(`${what}: the options must be an object`);
    }
    return value;
  }
  function internal(map, self, what) {
    const state = map.get(self);
    if (state === undefined) throw new TypeError(`Illegal invocation: not a ${what}`);
    return state;
  }
  function setTag(constructor, name) {
    Object.defineProperty(constructor.prototype, Symbol.toStringTag, { value: name, configurable: true });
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
    for (const key of Object.keys(init)) appendHeader(state, key, init[key], 'Headers');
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
      for (const [name, value] of sortedAndCombined(state.list)) callback.call(thisArg, value, name, this);
    }
    *entries() { yield* sortedAndCombined(internal(headersState, this, 'Headers').list); }
    *keys() { for (const [name] of this.entries()) yield name; }
    *values() { for (const [, value] of this.entries()) yield value; }
    [Symbol.iterator]() { return this.entries(); }
  }
  setTag(Headers, 'Headers');

  // ---- bodies ----
  // Request or Response -> { bytes: Uint8Array | null, used, shared }; `shared` once a clone
  // holds the same bytes, which then are copied when read.
  const bodyState = new WeakMap();

  function isURLSearchParams(value) {
    return Object.prototype.toString.call(value) === '[object URLSearchParams]' &&
        value instanceof load('url').URLSearchParams;
  }
  // The bytes of a body and the Content-Type it implies; the bytes are copied, so a later change
  // to the caller's buffer does not reach the request.
  function extractBody(body) {
    if (typeof body === 'string') return { bytes: encode(body), type: 'text/plain;charset=UTF-8' };
    if (body instanceof ArrayBuffer) return { bytes: new Uint8Array(body.slice(0)), type: null };
    if (ArrayBuffer.isView(body)) {
      return { bytes: new Uint8Array(basics.bytesOf(body, 'body')), type: null };
    }
    if (isURLSearchParams(body)) {
      return { bytes: encode(body.toString()), type: 'application/x-www-form-urlencoded;charset=UTF-8' };
    }
    return { bytes: encode(toText(body)), type: 'text/plain;charset=UTF-8' };
  }

  function consume(self, what) {
    const state = bodyState.get(self);
    if (state === undefined) return Promise.reject(new TypeError(`Illegal invocation: ${what}`));
    if (state.used) return Promise.reject(new TypeError(`${what}: the body has already been read`));
    if (state.bytes === null) return Promise.resolve(new Uint8Array(0));
    state.used = true;
    return Promise.resolve(state.bytes);
  }
  // Bytes no other body holds become the reader's as they are: a large body is then copied once,
  // as it arrives, and never again.
  function ownBytes(self) {
    const state = bodyState.get(self);
    return state !== undefined && !state.shared;
  }
  function wholeBuffer(bytes) {
    return bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
  }

  const bodyMethods = {
    get body() { internal(bodyState, this, 'Request or Response'); return null; },
    get bodyUsed() { return internal(bodyState, this, 'Request or Response').used; },
    arrayBuffer() {
      const own = ownBytes(this);
      return consume(this, 'arrayBuffer').then((bytes) => (own && wholeBuffer(bytes) ? bytes.buffer
        : bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)));
    },
    bytes() {
      const own = ownBytes(this);
      return consume(this, 'bytes').then((bytes) => (own ? bytes : new Uint8Array(bytes)));
    },
    text() { return consume(this, 'text').then((bytes) => new basics.TextDecoder().decode(bytes)); },
    json() {
      return consume(this, 'json').then((bytes) => JSON.parse(new basics.TextDecoder().decode(bytes)));
    },
    blob() { return Promise.reject(new TypeError('blob: there is no Blob here; use arrayBuffer()')); },
    formData() { return Promise.reject(new TypeError('formData: there is no FormData here; use text()')); },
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
      const hasInitBody = options.body !== undefined && options.body !== null;
      if ((hasInitBody || (inputBody && inputBody.bytes !== null)) && (method === 'GET' || method === 'HEAD')) {
        throw new TypeError(`Request: a ${method} request cannot have a body`);
      }
      let bytes = null;
      if (hasInitBody) {
        const extracted = extractBody(options.body);
        bytes = extracted.bytes;
        const headerList = headersState.get(headers);
        if (extracted.type && !headerList.list.some(([n]) => n === 'content-type')) {
          headerList.list.push(['content-type', extracted.type]);
        }
      } else if (inputBody && inputBody.bytes !== null) {
        if (inputBody.used) throw new TypeError('Request: the body of the given request has already been read');
        bytes = inputBody.bytes;
        inputBody.used = true;
      }
      requestState.set(this, { url, protocol, method, headers, signal: followingSignal(signal), redirect });
      bodyState.set(this, { bytes, used: false, shared: !hasInitBody && Boolean(inputBody && inputBody.shared) });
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
    clone() {
      const state = internal(requestState, this, 'Request');
      const body = bodyState.get(this);
      if (body.used) throw new TypeError('Request.clone: the body has already been read');
      const copy = Object.create(Request.prototype);
      requestState.set(copy, {
        ...state,
        headers: makeHeaders(headersState.get(state.headers).list.slice(), 'request'),
        signal: followingSignal(state.signal),
      });
      body.shared = true;
      bodyState.set(copy, { bytes: body.bytes, used: false, shared: true });
      return copy;
    }
  }
  addBodyMethods(Request);
  setTag(Request, 'Request');

  // ---- Response ----
  const responseState = new WeakMap();
  const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);
  const redirectStatuses = new Set([301, 302, 303, 307, 308]);
  const reasonPhrase = /^[\t !-~\x80-\xFF]*$/;

  function makeResponse(fields, bytes) {
    const response = Object.create(Response.prototype);
    responseState.set(response, fields);
    bodyState.set(response, { bytes, used: false });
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
      bodyState.set(this, { bytes: extracted && extracted.bytes, used: false });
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
      const body = bodyState.get(this);
      if (body.used) throw new TypeError('Response.clone: the body has already been read');
      const { guard, list } = headersState.get(state.headers);
      body.shared = true;
      const copy = makeResponse({ ...state, headers: makeHeaders(list.slice(), guard) }, body.bytes);
      bodyState.get(copy).shared = true;
      return copy;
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
    return makeResponse({
      type: 'basic', url, redirected: Boolean(result.redirected), status: result.status,
      statusText: result.statusText || '', headers: makeHeaders(list, 'immutable'),
    }, bytes);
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
    if (state.protocol !== 'http:' && state.protocol !== 'https:') {
      return Promise.reject(new TypeError(`fetch: ${state.protocol} URLs are not supported; only http and https are`));
    }
    if (state.redirect !== 'follow') {
      return Promise.reject(new TypeError(`fetch: the redirect mode "${state.redirect}" is not supported; redirects are always followed`));
    }
    const module = captured.fetchModule;
    if (module === undefined) return Promise.reject(new TypeError('fetch: there is no network module in this shell'));

    const headers = Object.create(null);
    for (const [name, value] of headersState.get(state.headers).list) {
      headers[name] = headers[name] === undefined ? value : `${headers[name]}, ${value}`;
    }
    const body = bodyState.get(request);
    const bytes = body.bytes;
    if (bytes !== null) body.used = true;
    const id = `fetch-${nextRequestId++}`;

    return new Promise((resolve, reject) => {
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
    });
  }

  return { fetch, Headers, Request, Response };
})
