// Blob, File and FormData, with the body formats a form travels in: multipart/form-data (written
// with a random boundary) and application/x-www-form-urlencoded. A Blob's bytes are copied once,
// when it is made, and shared by its slices, since no one can change them.
(function blob(native, load) {
  'use strict';
  const { encode, fillRandom } = native;
  const basics = load('basics');
  const { dictionary, setTag } = load('dom');
  const maxBytes = 256 * 1024 * 1024;

  const toText = (value) => `${value}`;
  // WebIDL's USVString: lone surrogates become U+FFFD.
  const toUSV = (value) => toText(value).toWellFormed();
  const decodeUTF8 = (bytes) => new basics.TextDecoder().decode(bytes);

  // ---- Blob ----
  const blobState = new WeakMap();  // Blob -> { bytes: Uint8Array, type }
  function blobOf(self, what) {
    const state = blobState.get(self);
    if (state === undefined) throw new TypeError(`Illegal invocation: ${what}`);
    return state;
  }
  // A type outside printable ASCII is no type at all; otherwise it is kept in lower case.
  function normalizeType(type) {
    const text = toText(type);
    return /^[\x20-\x7E]*$/.test(text) ? text.toLowerCase() : '';
  }
  const lineBreaks = /\r\n|\r|\n/g;

  // WebIDL's conversion of the parts: each a Blob, a buffer or view, or a USVString.
  function convertParts(parts, what) {
    if (parts === null || (typeof parts !== 'object' && typeof parts !== 'function') ||
        typeof parts[Symbol.iterator] !== 'function') {
      throw new TypeError(`${what}: the parts must be a sequence`);
    }
    const out = [];
    for (const part of parts) {
      if (blobState.has(part)) out.push(blobState.get(part).bytes);
      else if (part instanceof ArrayBuffer || ArrayBuffer.isView(part)) out.push(basics.bytesOf(part, what));
      else out.push(toUSV(part));
    }
    return out;
  }
  // The bytes of the parts, checked against the limit before they are joined.
  function processParts(parts, endings, what) {
    const pieces = [];
    let total = 0;
    for (const part of parts) {
      let bytes = part;
      if (typeof part === 'string') bytes = encode(endings === 'native' ? part.replace(lineBreaks, '\n') : part);
      total += bytes.byteLength;
      if (total > maxBytes) throw new RangeError(`${what}: the parts come to more than the 256 MiB limit`);
      pieces.push(bytes);
    }
    return joinPieces(pieces);
  }
  function readOptions(options, what) {
    const init = dictionary(options, what);
    const endings = init.endings === undefined ? 'transparent' : toText(init.endings);
    if (endings !== 'transparent' && endings !== 'native') {
      throw new TypeError(`${what}: "${endings}" is not a kind of line endings`);
    }
    const type = init.type === undefined ? '' : normalizeType(init.type);
    return { init, endings, type };
  }
  function joinPieces(pieces) {
    const total = pieces.reduce((sum, piece) => sum + piece.byteLength, 0);
    const out = new Uint8Array(total);
    let offset = 0;
    for (const piece of pieces) {
      out.set(piece, offset);
      offset += piece.byteLength;
    }
    return out;
  }
  function makeBlob(bytes, type) {
    const made = Object.create(Blob.prototype);
    blobState.set(made, { bytes, type });
    return made;
  }

  class Blob {
    constructor(blobParts = undefined, options = undefined) {
      const parts = blobParts === undefined ? [] : convertParts(blobParts, 'Blob');
      const { endings, type } = readOptions(options, 'Blob');
      blobState.set(this, { bytes: processParts(parts, endings, 'Blob'), type });
    }
    get size() { return blobOf(this, 'Blob.size').bytes.byteLength; }
    get type() { return blobOf(this, 'Blob.type').type; }
    slice(start = undefined, end = undefined, contentType = undefined) {
      const { bytes } = blobOf(this, 'Blob.slice');
      const size = bytes.byteLength;
      const clamp = (value, fallback) => {
        if (value === undefined) return fallback;
        const n = Math.trunc(Number(value)) || 0;
        return n < 0 ? Math.max(size + n, 0) : Math.min(n, size);
      };
      const from = clamp(start, 0);
      const to = clamp(end, size);
      const type = contentType === undefined ? '' : normalizeType(contentType);
      return makeBlob(bytes.subarray(from, Math.max(from, to)), type);
    }
    stream() { return load('streams').internals.streamOfBytes(blobOf(this, 'Blob.stream').bytes); }
    text() {
      try { return Promise.resolve(decodeUTF8(blobOf(this, 'Blob.text').bytes)); }
      catch (error) { return Promise.reject(error); }
    }
    arrayBuffer() {
      try { return Promise.resolve(blobOf(this, 'Blob.arrayBuffer').bytes.slice().buffer); }
      catch (error) { return Promise.reject(error); }
    }
    bytes() {
      try { return Promise.resolve(blobOf(this, 'Blob.bytes').bytes.slice()); }
      catch (error) { return Promise.reject(error); }
    }
  }
  setTag(Blob, 'Blob');

  const fileState = new WeakMap();  // File -> { name, lastModified }
  function fileOf(self, what) {
    const state = fileState.get(self);
    if (state === undefined) throw new TypeError(`Illegal invocation: ${what}`);
    return state;
  }
  class File extends Blob {
    constructor(fileBits, fileName, options = undefined) {
      if (arguments.length < 2) throw new TypeError('File: 2 arguments required');
      super(fileBits, options);
      const init = dictionary(options, 'File');
      const name = toUSV(fileName);
      let lastModified = Date.now();
      if (init.lastModified !== undefined) {
        // WebIDL's long long: whole milliseconds, wrapped as the conversion does.
        const value = Number(init.lastModified);
        lastModified = Number.isFinite(value) ? Math.trunc(value) : 0;
      }
      fileState.set(this, { name, lastModified });
    }
    get name() { return fileOf(this, 'File.name').name; }
    get lastModified() { return fileOf(this, 'File.lastModified').lastModified; }
  }
  setTag(File, 'File');
  function makeFile(bytes, type, name, lastModified) {
    const made = Object.create(File.prototype);
    blobState.set(made, { bytes, type });
    fileState.set(made, { name, lastModified });
    return made;
  }

  // ---- FormData ----
  const formState = new WeakMap();  // FormData -> { list: [[name, string | File]] }
  function formOf(self, what) {
    const state = formState.get(self);
    if (state === undefined) throw new TypeError(`Illegal invocation: ${what}`);
    return state;
  }
  // An entry's value: a string, or a File (a Blob becomes one, named "blob" unless it has a name).
  function entryValue(value, filename, argumentCount, what) {
    if (blobState.has(value)) {
      if (fileState.has(value) && filename === undefined) return value;
      const name = filename !== undefined ? toUSV(filename) : fileState.has(value) ? fileState.get(value).name : 'blob';
      const { bytes, type } = blobState.get(value);
      const lastModified = fileState.has(value) ? fileState.get(value).lastModified : Date.now();
      return makeFile(bytes, type, name, lastModified);
    }
    if (argumentCount > 2) throw new TypeError(`${what}: a file name goes only with a Blob`);
    return toUSV(value);
  }
  function requireArguments(count, actual, what) {
    if (actual < count) throw new TypeError(`${what}: ${count} argument${count > 1 ? 's' : ''} required`);
  }

  class FormData {
    constructor(form = undefined) {
      if (form !== undefined) throw new TypeError('FormData: there are no HTML forms here; make it empty');
      formState.set(this, { list: [] });
    }
    append(name, value, filename = undefined) {
      const state = formOf(this, 'FormData.append');
      requireArguments(2, arguments.length, 'FormData.append');
      state.list.push([toUSV(name), entryValue(value, filename, arguments.length, 'FormData.append')]);
    }
    delete(name) {
      const state = formOf(this, 'FormData.delete');
      requireArguments(1, arguments.length, 'FormData.delete');
      const key = toUSV(name);
      state.list = state.list.filter(([n]) => n !== key);
    }
    get(name) {
      const state = formOf(this, 'FormData.get');
      requireArguments(1, arguments.length, 'FormData.get');
      const key = toUSV(name);
      const found = state.list.find(([n]) => n === key);
      return found === undefined ? null : found[1];
    }
    getAll(name) {
      const state = formOf(this, 'FormData.getAll');
      requireArguments(1, arguments.length, 'FormData.getAll');
      const key = toUSV(name);
      return state.list.filter(([n]) => n === key).map(([, v]) => v);
    }
    has(name) {
      const state = formOf(this, 'FormData.has');
      requireArguments(1, arguments.length, 'FormData.has');
      const key = toUSV(name);
      return state.list.some(([n]) => n === key);
    }
    set(name, value, filename = undefined) {
      const state = formOf(this, 'FormData.set');
      requireArguments(2, arguments.length, 'FormData.set');
      const key = toUSV(name);
      const entry = [key, entryValue(value, filename, arguments.length, 'FormData.set')];
      const index = state.list.findIndex(([n]) => n === key);
      if (index < 0) state.list.push(entry);
      else state.list = [...state.list.slice(0, index), entry, ...state.list.slice(index + 1).filter(([n]) => n !== key)];
    }
    forEach(callback, thisArg = undefined) {
      const state = formOf(this, 'FormData.forEach');
      if (typeof callback !== 'function') throw new TypeError('FormData.forEach: the callback must be a function');
      for (let i = 0; i < state.list.length; i++) callback.call(thisArg, state.list[i][1], state.list[i][0], this);
    }
    entries() { return formIterator(this, 'entries'); }
    keys() { return formIterator(this, 'keys'); }
    values() { return formIterator(this, 'values'); }
  }
  Object.defineProperty(FormData.prototype, Symbol.iterator, {
    value: FormData.prototype.entries, writable: true, configurable: true,
  });
  setTag(FormData, 'FormData');

  // A pair iterator: it walks the list as it is at each step, so it sees changes made meanwhile.
  const iteratorPrototype = Object.getPrototypeOf(Object.getPrototypeOf([][Symbol.iterator]()));
  const formIteratorState = new WeakMap();
  const formIteratorPrototype = Object.create(iteratorPrototype, {
    next: {
      writable: true, configurable: true,
      value() {
        const state = formIteratorState.get(this);
        if (state === undefined) throw new TypeError('Illegal invocation: not a FormData iterator');
        const list = formState.get(state.form).list;
        if (state.index >= list.length) return { value: undefined, done: true };
        const [name, value] = list[state.index++];
        const out = state.kind === 'keys' ? name : state.kind === 'values' ? value : [name, value];
        return { value: out, done: false };
      },
    },
  });
  Object.defineProperty(formIteratorPrototype, Symbol.toStringTag, { value: 'FormData Iterator', configurable: true });
  function formIterator(form, kind) {
    formOf(form, `FormData.${kind}`);
    const iterator = Object.create(formIteratorPrototype);
    formIteratorState.set(iterator, { form, kind, index: 0 });
    return iterator;
  }

  // ---- MIME types, as the MIME Sniffing standard parses and serializes them ----
  const httpToken = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;
  const quotedStringCode = /^[\t\x20-\x7E\x80-\xFF]*$/;
  const httpWhitespace = /^[\t\n\r ]+|[\t\n\r ]+$/g;
  // { type, subtype, parameters: Map } or null.
  function parseMimeType(input) {
    const text = toText(input).replace(httpWhitespace, '');
    let position = text.indexOf('/');
    if (position < 0) return null;
    const type = text.slice(0, position);
    if (!httpToken.test(type)) return null;
    let end = text.indexOf(';', position + 1);
    if (end < 0) end = text.length;
    const subtype = text.slice(position + 1, end).replace(/[\t\n\r ]+$/, '');
    if (!httpToken.test(subtype)) return null;
    const parameters = new Map();
    position = end;
    while (position < text.length) {
      position++;  // the ";"
      while (position < text.length && /[\t\n\r ]/.test(text[position])) position++;
      let nameEnd = position;
      while (nameEnd < text.length && text[nameEnd] !== ';' && text[nameEnd] !== '=') nameEnd++;
      const name = text.slice(position, nameEnd).toLowerCase();
      position = nameEnd;
      if (position < text.length && text[position] === ';') continue;
      if (position >= text.length) break;
      position++;  // the "="
      let value;
      if (text[position] === '"') {
        value = '';
        position++;
        while (position < text.length && text[position] !== '"') {
          if (text[position] === '\\' && position + 1 < text.length) position++;
          value += text[position++];
        }
        while (position < text.length && text[position] !== ';') position++;
      } else {
        let valueEnd = text.indexOf(';', position);
        if (valueEnd < 0) valueEnd = text.length;
        value = text.slice(position, valueEnd).replace(/[\t\n\r ]+$/, '');
        position = valueEnd;
        if (value === '') continue;
      }
      if (name !== '' && httpToken.test(name) && quotedStringCode.test(value) && !parameters.has(name)) {
        parameters.set(name, value);
      }
    }
    return { type: type.toLowerCase(), subtype: subtype.toLowerCase(), parameters };
  }
  function serializeMimeType(mime) {
    let out = `${mime.type}/${mime.subtype}`;
    for (const [name, value] of mime.parameters) {
      const plain = value !== '' && httpToken.test(value);
      out += `;${name}=${plain ? value : `"${value.replace(/["\\]/g, '\\$&')}"`}`;
    }
    return out;
  }

  // ---- multipart/form-data ----
  const crlfNormalized = (text) => text.replace(/\r\n|\r|\n/g, '\r\n');
  const escapeName = (text) => text.replace(/\n/g, '%0A').replace(/\r/g, '%0D').replace(/"/g, '%22');
  function randomBoundary() {
    const random = new Uint8Array(16);
    fillRandom(random);
    return `----orvanta-form-${Array.from(random, (b) => b.toString(16).padStart(2, '0')).join('')}`;
  }
  // The body of a form and its Content-Type, with a boundary no one can guess.
  function encodeMultipart(form) {
    const boundary = randomBoundary();
    const pieces = [];
    let total = 0;
    const add = (bytes) => {
      total += bytes.byteLength;
      if (total > maxBytes) throw new RangeError('The form comes to more than the 256 MiB limit');
      pieces.push(bytes);
    };
    for (const [name, value] of formOf(form, 'FormData').list) {
      let head = `--${boundary}\r\nContent-Disposition: form-data; name="${escapeName(crlfNormalized(name))}"`;
      if (typeof value === 'string') {
        add(encode(`${head}\r\n\r\n${crlfNormalized(value)}\r\n`));
        continue;
      }
      const { bytes, type } = blobState.get(value);
      head += `; filename="${escapeName(fileState.get(value).name)}"\r\nContent-Type: ${type || 'application/octet-stream'}`;
      add(encode(`${head}\r\n\r\n`));
      add(bytes);
      add(encode('\r\n'));
    }
    add(encode(`--${boundary}--\r\n`));
    return { bytes: joinPieces(pieces), type: `multipart/form-data; boundary=${boundary}` };
  }

  const latin1 = (bytes) => {
    let out = '';
    for (let i = 0; i < bytes.length; i += 8192) out += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return out;
  };
  function indexOfBytes(haystack, needle, from) {
    const first = needle[0];
    const last = haystack.length - needle.length;
    for (let i = haystack.indexOf(first, from); i !== -1 && i <= last; i = haystack.indexOf(first, i + 1)) {
      let j = 1;
      while (j < needle.length && haystack[i + j] === needle[j]) j++;
      if (j === needle.length) return i;
    }
    return -1;
  }
  const unescapeName = (text) => text.replace(/%0A/g, '\n').replace(/%0D/g, '\r').replace(/%22/g, '"');
  // A Content-Disposition's quoted or bare parameter, from the header's raw text.
  function dispositionParameter(header, name) {
    const pattern = new RegExp(`;\\s*${name}=(?:"([^"]*)"|([^;\\s]*))`, 'i');
    const match = pattern.exec(header);
    if (match === null) return undefined;
    return unescapeName(match[1] !== undefined ? match[1] : match[2]);
  }
  function decodeMultipart(bytes, boundary, what) {
    const fail = (why) => new TypeError(`${what}: the multipart body is not valid: ${why}`);
    const delimiter = encode(`--${boundary}`);
    const form = new FormData();
    const list = formState.get(form).list;
    let position = indexOfBytes(bytes, delimiter, 0);
    if (position !== 0) throw fail('it does not start with the boundary');
    position += delimiter.length;
    const next = encode(`\r\n--${boundary}`);
    for (;;) {
      if (bytes[position] === 0x2D && bytes[position + 1] === 0x2D) return form;  // "--": the end
      if (bytes[position] !== 0x0D || bytes[position + 1] !== 0x0A) throw fail('a boundary is not followed by a line break');
      position += 2;
      const headEnd = indexOfBytes(bytes, encode('\r\n\r\n'), position);
      if (headEnd < 0) throw fail('a part has no end to its headers');
      const headers = decodeUTF8(bytes.subarray(position, headEnd)).split('\r\n');
      let disposition;
      let type = 'text/plain';
      for (const line of headers) {
        const colon = line.indexOf(':');
        if (colon < 0) throw fail('a header has no colon');
        const headerName = line.slice(0, colon).trim().toLowerCase();
        const headerValue = line.slice(colon + 1).trim();
        if (headerName === 'content-disposition') disposition = headerValue;
        else if (headerName === 'content-type') type = headerValue;
      }
      if (disposition === undefined || !/^form-data(;|$)/i.test(disposition)) {
        throw fail('a part has no form-data Content-Disposition');
      }
      const name = dispositionParameter(disposition, 'name');
      if (name === undefined) throw fail('a part has no name');
      const filename = dispositionParameter(disposition, 'filename');
      const bodyStart = headEnd + 4;
      const bodyEnd = indexOfBytes(bytes, next, bodyStart);
      if (bodyEnd < 0) throw fail('a part does not end with the boundary');
      const content = bytes.subarray(bodyStart, bodyEnd);
      if (filename === undefined) list.push([name, decodeUTF8(content)]);
      else list.push([name, makeFile(content.slice(), normalizeType(type), filename, Date.now())]);
      position = bodyEnd + next.length;
    }
  }

  // What a body's formData() gives, by its Content-Type.
  function parseForm(bytes, contentType, what) {
    const mime = contentType === null ? null : parseMimeType(contentType);
    const essence = mime === null ? '' : `${mime.type}/${mime.subtype}`;
    if (essence === 'multipart/form-data') {
      const boundary = mime.parameters.get('boundary');
      if (boundary === undefined || boundary === '') throw new TypeError(`${what}: the multipart body has no boundary`);
      return decodeMultipart(bytes, boundary, what);
    }
    if (essence === 'application/x-www-form-urlencoded') {
      const form = new FormData();
      const list = formState.get(form).list;
      for (const [name, value] of new (load('url').URLSearchParams)(latin1ToUTF8(bytes))) list.push([name, value]);
      return form;
    }
    throw new TypeError(`${what}: the body is neither multipart/form-data nor application/x-www-form-urlencoded`);
  }
  // URLSearchParams takes a string; the bytes of a form body are UTF-8 once percent-decoded, so
  // they are read as UTF-8 here (without a BOM check, as the urlencoded parser does).
  const latin1ToUTF8 = (bytes) => new basics.TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);

  const internals = {
    isBlob: (value) => blobState.has(value),
    isFile: (value) => fileState.has(value),
    isFormData: (value) => formState.has(value),
    bytesOf: (value) => blobState.get(value).bytes,
    blobFrom: makeBlob,
    fileFrom: makeFile,
    blobClone(value) {
      const { bytes, type } = blobState.get(value);
      if (!fileState.has(value)) return makeBlob(bytes, type);
      const { name, lastModified } = fileState.get(value);
      return makeFile(bytes, type, name, lastModified);
    },
    normalizeType,
    parseMimeType,
    serializeMimeType,
    encodeMultipart,
    parseForm,
    latin1,
  };

  return { Blob, File, FormData, internals };
})
