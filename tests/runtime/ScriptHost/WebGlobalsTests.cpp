// The web platform's globals in the script host, each checked against tables of the standards'
// own cases. Every test runs one script that collects the cases it failed.

#include "WebGlobalsFixture.h"

namespace orvanta {
namespace {

TEST_F(WebGlobalsTest, GlobalsAreLazyUntilReadThenPlainPropertiesAScriptCanReplace) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const names = ['TextEncoder', 'TextDecoder', 'atob', 'btoa', 'crypto', 'performance', 'DOMException',
                   'Event', 'EventTarget', 'CustomEvent', 'AbortController', 'AbortSignal', 'structuredClone',
                   'URL', 'URLSearchParams', 'fetch', 'Headers', 'Request', 'Response'];
    for (const name of names) {
      const before = Object.getOwnPropertyDescriptor(globalThis, name);
      check(name + ' is not compiled before it is read', typeof before.get === 'function');
      check(name + ' is not enumerable', !before.enumerable && !Object.keys(globalThis).includes(name));
    }
    check('URL is a function', typeof URL === 'function');
    const after = Object.getOwnPropertyDescriptor(globalThis, 'URL');
    check('once read, URL is a writable data property', after.writable && after.configurable && !after.get);
    check('reading URL leaves fetch lazy', typeof Object.getOwnPropertyDescriptor(globalThis, 'fetch').get === 'function');
    globalThis.atob = 'replaced';
    same('assigning before reading replaces', atob, 'replaced');
    check('self is the global object', self === globalThis);
  )JS"));
}

TEST_F(WebGlobalsTest, TextEncoderAndDecoderFollowTheEncodingStandard) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const encoder = new TextEncoder();
    same('encoding', encoder.encoding, 'utf-8');
    const encodeCases = [
      ['', []], ['a', [0x61]], ['\u00e9', [0xC3, 0xA9]], ['\u00ff', [0xC3, 0xBF]], ['\u20ac', [0xE2, 0x82, 0xAC]],
      ['\u{1F642}', [0xF0, 0x9F, 0x99, 0x82]], ['a\u0000b', [0x61, 0, 0x62]],
      ['\uD800', [0xEF, 0xBF, 0xBD]], ['x\uDC00\uD800y', [0x78, 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD, 0x79]],
    ];
    for (const [text, expected] of encodeCases) {
      const out = encoder.encode(text);
      check('encode gives a Uint8Array for ' + show(text), out instanceof Uint8Array);
      same('encode ' + show(text), Array.from(out), expected);
    }
    same('encode() is empty', encoder.encode().length, 0);
    same('encode of a long Latin-1 string', encoder.encode('\u00e9'.repeat(1000)).length, 2000);

    const intoCases = [
      ['a\u{1F642}', 3, { read: 1, written: 1 }],
      ['a\u{1F642}', 5, { read: 3, written: 5 }],
      ['\u00e9\u00e9\u00e9', 5, { read: 2, written: 4 }],
      ['\uD800x', 4, { read: 2, written: 4 }],
      ['abc', 0, { read: 0, written: 0 }],
    ];
    for (const [text, size, expected] of intoCases) {
      same('encodeInto ' + show(text) + ' into ' + size, encoder.encodeInto(text, new Uint8Array(size)), expected);
    }
    const target = new Uint8Array(6);
    encoder.encodeInto('hi', target.subarray(2));
    same('encodeInto writes into the view, not the buffer start', Array.from(target), [0, 0, 104, 105, 0, 0]);
    throws('encodeInto a plain array', () => encoder.encodeInto('a', []), 'TypeError');

    const decodeCases = [
      [[0xEF, 0xBB, 0xBF, 0x61], 'a', '\uFEFFa'],
      [[0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF], '\uFEFF', '\uFEFF\uFEFF'],
      [[0x61, 0x80, 0x62], 'a\uFFFDb', null],
      [[0xF0, 0x9F, 0x98], '\uFFFD', null],
      [[0xF0, 0x9F, 0x98, 0x41], '\uFFFDA', null],
      [[0xC0, 0x80], '\uFFFD\uFFFD', null],
      [[0xED, 0xA0, 0x80], '\uFFFD\uFFFD\uFFFD', null],
      [[0xF4, 0x90, 0x80, 0x80], '\uFFFD\uFFFD\uFFFD\uFFFD', null],
      [[0xE0, 0x80, 0x80], '\uFFFD\uFFFD\uFFFD', null],
      [[0xFF], '\uFFFD', null],
      [[0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x99, 0x82], '\u20ac\u{1F642}', '\u20ac\u{1F642}'],
      [[0x61, 0x00, 0x62], 'a\u0000b', 'a\u0000b'],
    ];
    for (const [input, loose, valid] of decodeCases) {
      const name = 'decode [' + input.map((b) => b.toString(16)).join(' ') + ']';
      same(name, new TextDecoder().decode(new Uint8Array(input)), loose);
      if (valid === null) {
        throws(name + ' with fatal', () => new TextDecoder('utf-8', { fatal: true }).decode(new Uint8Array(input)), 'TypeError');
      } else {
        same(name + ' with ignoreBOM', new TextDecoder('utf-8', { ignoreBOM: true, fatal: true }).decode(new Uint8Array(input)), valid);
      }
    }

    const streaming = new TextDecoder();
    same('a stream holds back a split character', streaming.decode(bytes(0xEF, 0xBB), { stream: true }), '');
    same('the BOM split across chunks is still dropped', streaming.decode(bytes(0xBF, 0xF0, 0x9F), { stream: true }), '');
    same('the rest completes the character', streaming.decode(bytes(0x98, 0x82)), '\u{1F602}');
    same('a finished stream starts afresh', streaming.decode(bytes(0xEF, 0xBB, 0xBF, 0x62)), 'b');
    const truncated = new TextDecoder();
    truncated.decode(bytes(0xE2, 0x82), { stream: true });
    same('the end of a stream flushes an incomplete character', truncated.decode(), '\uFFFD');

    const buffer = new Uint8Array([0, 0x68, 0x69, 0]).buffer;
    same('decode an ArrayBuffer', new TextDecoder().decode(buffer), '\u0000hi\u0000');
    same('decode a DataView', new TextDecoder().decode(new DataView(buffer, 1, 2)), 'hi');
    same('decode a subarray', new TextDecoder().decode(new Uint8Array(buffer).subarray(1, 3)), 'hi');
    same('decode() is empty', new TextDecoder().decode(), '');
    throws('decode a string', () => new TextDecoder().decode('abc'), 'TypeError');

    same('labels are trimmed and case-blind', new TextDecoder(' UTF8\n').encoding, 'utf-8');
    throws('a label of no encoding', () => new TextDecoder('utf-7'), 'RangeError');
    same('fatal and ignoreBOM show', [new TextDecoder('utf-8', { fatal: 1 }).fatal, new TextDecoder().ignoreBOM], [true, false]);
  )JS"));
}


// The encoder takes sixteen characters a step while they are ASCII and one at a time in a block
// that is not, reading one-byte strings (Latin-1) and two-byte strings each in their own loop:
// every kind of character at each place around a block's edges, in strings of both kinds,
// against the standard's encoder written plainly, and encodeInto cut at every size.
TEST_F(WebGlobalsTest, TextEncoderAgreesWithThePlainEncoderAtEveryBlockEdge) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    // The code points of `text` as [units, bytes] pairs, lone surrogates as U+FFFD.
    function pieces(text) {
      const out = [];
      for (let i = 0; i < text.length;) {
        let c = text.charCodeAt(i), units = 1;
        const next = text.charCodeAt(i + 1);
        if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
          units = 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
          c = 0xFFFD;
        }
        out.push([units, c < 0x80 ? [c]
          : c < 0x800 ? [0xC0 | c >> 6, 0x80 | c & 63]
          : c < 0x10000 ? [0xE0 | c >> 12, 0x80 | c >> 6 & 63, 0x80 | c & 63]
          : [0xF0 | c >> 18, 0x80 | c >> 12 & 63, 0x80 | c >> 6 & 63, 0x80 | c & 63]]);
        i += units;
      }
      return out;
    }
    function plainInto(list, size) {
      let read = 0, written = 0;
      for (const [units, b] of list) {
        if (written + b.length > size) break;
        read += units;
        written += b.length;
      }
      return { read, written };
    }
    // One-byte strings: ASCII with Latin-1 at the ends of blocks. Two-byte strings: every other
    // kind of character, and the same texts cut out of one that holds a character past Latin-1,
    // which the engine keeps two bytes a character (JSStringUnitsTests checks it does).
    const latin1 = ['\u0080', '\u00e9', '\u00ff'];
    const wide = ['\u0100', '\u07ff', '\u0800', '\u20ac', '\uffff', '\u{1F642}', '\u{10FFFF}',
                  '\uD800', '\uDBFF', '\uDC00', '\uDFFF', '\uDC00\uD800'];
    const ascii = 'The quick brown fox jumps over the lazy dog, 0123456789 {"a":[1,2]}\n';
    const twoByte = (text) => ('\u0100' + text).replace('\u0100', '');
    const cases = [['empty', ''], ['empty two-byte', twoByte('')]];
    for (const length of [1, 15, 16, 17, 31, 32, 33, 64, 65]) {
      const base = ascii.repeat(2).slice(0, length);
      cases.push(['ascii ' + length, base], ['two-byte ascii ' + length, twoByte(base)]);
      for (const at of new Set([0, 1, 14, 15, 16, 17, 31, 32, length - 1, length])) {
        if (at > length) continue;
        for (const c of [...latin1, ...wide]) {
          const text = base.slice(0, at) + c + base.slice(at);
          cases.push([show(c) + ' at ' + at + ' of ' + length, text]);
          if (latin1.includes(c)) cases.push(['two-byte ' + show(c) + ' at ' + at + ' of ' + length, twoByte(text)]);
        }
      }
    }
    cases.push(['only Latin-1', '\u00e9'.repeat(40)], ['only astral', '\u{1F642}'.repeat(20)],
               ['only lone highs', '\uD800'.repeat(20)], ['a pair cut by the end', 'a'.repeat(15) + '\uD83D']);
    const encoder = new TextEncoder();
    for (const [name, text] of cases) {
      const list = pieces(text);
      const expected = list.flatMap(([, b]) => b);
      same('encode ' + name, Array.from(encoder.encode(text)), expected);
      for (let size = 0; size <= expected.length + 1; size++) {
        const target = new Uint8Array(size + 2).fill(0xAA);
        const counts = encoder.encodeInto(text, target.subarray(1, size + 1));
        const wanted = plainInto(list, size);
        same('encodeInto ' + name + ' into ' + size, counts, wanted);
        const written = Array.from(target.subarray(1, 1 + counts.written));
        if (show(written) !== show(expected.slice(0, wanted.written)) ||
            target[0] !== 0xAA || target.subarray(1 + counts.written).some((b) => b !== 0xAA)) {
          failures.push('encodeInto ' + name + ' into ' + size + ' wrote ' + show(Array.from(target)));
        }
      }
    }
  )JS"));
}
TEST_F(WebGlobalsTest, AtobAndBtoaAreForgivingBase64) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const atobCases = [
      ['', ''], ['YQ==', 'a'], ['YQ', 'a'], ['YR==', 'a'], ['YWI=', 'ab'], ['YWJj', 'abc'],
      [' Y W\tJ\nj\f\r', 'abc'], ['YQ==\n', 'a'], ['/+8=', '\u00ff\u00ef'], ['AA==', '\u0000'],
      ['YQ=', null], ['YQ===', null], ['Y', null], ['YWJjZ', null], ['ab=c', null], ['YQ==YQ==', null],
      ['YW\u00a0Jj', null], ['YW-_', null], ['=', null], ['==', null],
    ];
    for (const [input, expected] of atobCases) {
      if (expected === null) {
        throws('atob ' + show(input), () => atob(input), 'InvalidCharacterError');
      } else {
        same('atob ' + show(input), atob(input), expected);
      }
    }
    const btoaCases = [['', ''], ['a', 'YQ=='], ['ab', 'YWI='], ['abc', 'YWJj'], ['\u00ff\u00fe', '//4='],
                       ['\u0000\u0001\u0002', 'AAEC']];
    for (const [input, expected] of btoaCases) same('btoa ' + show(input), btoa(input), expected);
    try {
      btoa('\u0100');
      check('btoa outside Latin-1 throws', false);
    } catch (e) {
      check('btoa outside Latin-1 throws an InvalidCharacterError DOMException',
            e instanceof DOMException && e instanceof Error && e.name === 'InvalidCharacterError' && e.code === 5);
    }
    same('atob takes its argument as a string', atob(null), '\u009e\u00e9e');
    throws('atob with no argument', () => atob(), 'TypeError');
  )JS"));
}

TEST_F(WebGlobalsTest, GetRandomValuesFillsIntegerArraysWithinItsQuota) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const integerTypes = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array,
                          BigInt64Array, BigUint64Array];
    for (const Type of integerTypes) {
      const array = new Type(64);
      check(Type.name + ' is returned as passed', crypto.getRandomValues(array) === array);
      check(Type.name + ' is filled', Array.from(array).some((v) => v != 0));
    }
    const refused = [
      ['Float32Array', () => new Float32Array(4), 'TypeMismatchError'],
      ['Float64Array', () => new Float64Array(4), 'TypeMismatchError'],
      ['DataView', () => new DataView(new ArrayBuffer(4)), 'TypeMismatchError'],
      ['ArrayBuffer', () => new ArrayBuffer(4), 'TypeError'],
      ['an array', () => [0, 0], 'TypeError'],
      ['65537 bytes', () => new Uint8Array(65537), 'QuotaExceededError'],
      ['16385 Uint32', () => new Uint32Array(16385), 'QuotaExceededError'],
    ];
    for (const [name, make, error] of refused) throws('getRandomValues of ' + name, () => crypto.getRandomValues(make()), error);
    check('65536 bytes are allowed', crypto.getRandomValues(new Uint8Array(65536)).length === 65536);
    check('as are 16384 Uint32', crypto.getRandomValues(new Uint32Array(16384)).length === 16384);
    check('an empty array is fine', crypto.getRandomValues(new Uint8Array(0)).length === 0);
    const whole = new Uint8Array(48);
    crypto.getRandomValues(whole.subarray(16, 32));
    check('only the view is filled', whole.slice(0, 16).every((b) => b === 0) && whole.slice(32).every((b) => b === 0) &&
                                     whole.slice(16, 32).some((b) => b !== 0));
    const quota = (() => { try { crypto.getRandomValues(new Uint8Array(70000)); } catch (e) { return e; } })();
    check('the quota error is a DOMException with code 22', quota instanceof DOMException && quota.code === 22);

    const uuids = new Set();
    for (let i = 0; i < 100; i++) {
      const id = crypto.randomUUID();
      check('randomUUID is version 4 ' + id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(id));
      uuids.add(id);
    }
    same('randomUUIDs differ', uuids.size, 100);
  )JS"));
}

TEST_F(WebGlobalsTest, PerformanceNowIsMonotonicAndFinerThanAMillisecond) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const samples = [];
    for (let i = 0; i < 2000; i++) samples.push(performance.now());
    check('now never goes back', samples.every((v, i) => i === 0 || v >= samples[i - 1]));
    check('now has a fraction of a millisecond', samples.some((v) => v !== Math.floor(v)));
    check('now starts near zero', samples[0] >= 0 && samples[0] < 10000);
    await new Promise((resolve) => setTimeout(resolve, 20));
    check('now follows a timer', performance.now() - samples[samples.length - 1] >= 19);
    check('timeOrigin plus now is the wall clock', Math.abs(performance.timeOrigin + performance.now() - Date.now()) < 100);
    same('toJSON', Object.keys(performance.toJSON()), ['timeOrigin']);
  )JS"));
}

TEST_F(WebGlobalsTest, StructuredCloneKeepsCyclesAndSharingAndRefusesWhatItCannotClone) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const shared = { n: 1 };
    const buffer = new ArrayBuffer(8);
    class Point { constructor() { this.x = 1; } get y() { return 2; } }
    const original = {
      shared, again: shared, list: [1, , 'three', shared], date: new Date(86400000), regexp: /a+b/gi,
      map: new Map([[shared, 'value'], ['k', new Set([1, shared])]]),
      bytes: new Uint8Array(buffer, 2, 4), words: new Uint16Array(buffer), view: new DataView(buffer, 4),
      big: 12345678901234567890n, negativeZero: -0, wrapped: Object('text'), point: new Point(),
      error: new RangeError('out'), exception: new DOMException('gone', 'AbortError'), undef: undefined,
      ['__proto__']: 'own',
    };
    original.self = original;
    original.list.push(original.list);
    original.regexp.lastIndex = 3;
    new Uint8Array(buffer).set([1, 2, 3, 4, 5, 6, 7, 8]);
    const copy = structuredClone(original);

    check('a new object', copy !== original && copy.shared !== shared);
    check('a cycle stays a cycle', copy.self === copy && copy.list[4] === copy.list);
    check('shared objects stay shared', copy.shared === copy.again && copy.list[3] === copy.shared &&
                                        copy.map.keys().next().value === copy.shared);
    check('holes stay holes', !(1 in copy.list) && copy.list.length === 5);
    check('a Date', copy.date instanceof Date && copy.date.getTime() === 86400000);
    check('a RegExp without its lastIndex', copy.regexp instanceof RegExp && copy.regexp.source === 'a+b' &&
                                            copy.regexp.flags === 'gi' && copy.regexp.lastIndex === 0);
    check('a Set inside a Map', copy.map.get('k') instanceof Set && copy.map.get('k').has(copy.shared));
    check('views of one buffer share the cloned buffer', copy.bytes.buffer === copy.words.buffer &&
                                                         copy.view.buffer === copy.words.buffer &&
                                                         copy.bytes.buffer !== buffer);
    same('view offsets and contents', [copy.bytes.byteOffset, Array.from(copy.bytes), copy.view.getUint8(0)], [2, [3, 4, 5, 6], 5]);
    new Uint8Array(buffer)[2] = 99;
    check('the clone does not follow the original buffer', copy.bytes[0] === 3);
    check('a BigInt and -0', copy.big === 12345678901234567890n && Object.is(copy.negativeZero, -0));
    check('a String object', typeof copy.wrapped === 'object' && copy.wrapped.valueOf() === 'text');
    check('a class instance becomes a plain object of its own properties',
          Object.getPrototypeOf(copy.point) === Object.prototype && copy.point.x === 1 && !('y' in copy.point));
    check('an Error keeps its type and message', copy.error instanceof RangeError && copy.error.message === 'out');
    check('a DOMException keeps name and message', copy.exception instanceof DOMException &&
                                                   copy.exception.name === 'AbortError' && copy.exception.message === 'gone');
    check('undefined is kept', 'undef' in copy && copy.undef === undefined);
    check('a "__proto__" key stays an own key', Object.getPrototypeOf(copy) === Object.prototype &&
                                                Object.getOwnPropertyDescriptor(copy, '__proto__').value === 'own');

    const uncloneable = [
      ['a function', () => {}], ['a nested function', { deep: [{ f() {} }] }], ['a symbol', Symbol('s')],
      ['a WeakMap', new WeakMap()], ['a Promise', Promise.resolve()], ['an AbortController', new AbortController()],
      ['a URL', new URL('http://example.com/')],
    ];
    for (const [name, value] of uncloneable) throws('cloning ' + name, () => structuredClone(value), 'DataCloneError');
    let reads = 0;
    structuredClone({ get counted() { reads++; return 1; } });
    same('getters are read once', reads, 1);

    const moved = new ArrayBuffer(4);
    new Uint8Array(moved)[0] = 7;
    const transferred = structuredClone({ view: new Uint8Array(moved) }, { transfer: [moved] });
    check('a transferred buffer arrives whole', transferred.view[0] === 7 && transferred.view.buffer.byteLength === 4);
    check('and leaves the original detached', moved.detached === true && moved.byteLength === 0);
    const kept = new ArrayBuffer(4);
    throws('a failed clone', () => structuredClone({ f() {} }, { transfer: [kept] }), 'DataCloneError');
    check('does not transfer', kept.detached === false);
    throws('a transfer of a view', () => structuredClone(1, { transfer: [new Uint8Array(1)] }), 'DataCloneError');
    throws('a buffer listed twice', () => structuredClone(1, { transfer: [kept, kept] }), 'DataCloneError');
    throws('no argument', () => structuredClone(), 'TypeError');
  )JS"));
}

TEST_F(WebGlobalsTest, EventTargetDispatchesInOrderAndSurvivesItsListeners) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const target = new EventTarget();
    const seen = [];
    const twice = () => seen.push('twice');
    target.addEventListener('ping', () => seen.push('bubble'));
    target.addEventListener('ping', () => seen.push('capture'), { capture: true });
    target.addEventListener('ping', twice);
    target.addEventListener('ping', twice);
    target.addEventListener('ping', { handleEvent(e) { seen.push('object:' + (this !== target)); } });
    target.addEventListener('ping', () => seen.push('once'), { once: true });
    target.addEventListener('ping', () => { throw new Error('a listener failed'); });
    target.addEventListener('ping', (e) => seen.push('after a failure:' + (e.target === target) + ':' + e.eventPhase));
    check('dispatch returns true when not cancelled', target.dispatchEvent(new Event('ping')));
    same('first dispatch', seen.splice(0), ['capture', 'bubble', 'twice', 'object:true', 'once', 'after a failure:true:2']);
    target.dispatchEvent(new Event('ping'));
    same('second dispatch: the once listener is gone', seen.splice(0), ['capture', 'bubble', 'twice', 'object:true', 'after a failure:true:2']);

    const stopper = new EventTarget();
    stopper.addEventListener('x', (e) => { seen.push(1); e.stopImmediatePropagation(); });
    stopper.addEventListener('x', () => seen.push(2));
    stopper.dispatchEvent(new Event('x'));
    same('stopImmediatePropagation stops the rest', seen.splice(0), [1]);

    const cancel = new EventTarget();
    cancel.addEventListener('c', (e) => e.preventDefault());
    check('a cancelable event can be cancelled', !cancel.dispatchEvent(new Event('c', { cancelable: true })));
    check('another cannot', cancel.dispatchEvent(new Event('c')));
    const passive = new EventTarget();
    passive.addEventListener('c', (e) => e.preventDefault(), { passive: true });
    check('a passive listener cannot cancel', passive.dispatchEvent(new Event('c', { cancelable: true })));

    const removing = new EventTarget();
    const later = () => seen.push('later');
    removing.addEventListener('r', () => { seen.push('first'); removing.removeEventListener('r', later); });
    removing.addEventListener('r', later);
    removing.dispatchEvent(new Event('r'));
    same('a listener removed during dispatch does not run', seen.splice(0), ['first']);

    const controller = new AbortController();
    const signalled = new EventTarget();
    signalled.addEventListener('s', () => seen.push('s'), { signal: controller.signal });
    controller.abort();
    signalled.dispatchEvent(new Event('s'));
    same('a listener added with a signal goes when it aborts', seen.splice(0), []);

    const event = new Event('again');
    target.addEventListener('again', () => throws('dispatching an event twice at once', () => target.dispatchEvent(event), 'InvalidStateError'));
    target.dispatchEvent(event);
    const custom = new CustomEvent('custom', { detail: { a: 1 } });
    check('CustomEvent carries its detail', custom.detail.a === 1 && custom instanceof Event && new CustomEvent('x').detail === null);
    throws('Event needs a type', () => new Event(), 'TypeError');
    throws('a listener that is not callable', () => target.addEventListener('x', 5), 'TypeError');
    await new Promise((resolve) => setTimeout(resolve, 0));
  )JS"));
}

TEST_F(WebGlobalsTest, AbortControllersAndSignalsAbortOnceWithTheirReasons) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const controller = new AbortController();
    const { signal } = controller;
    const events = [];
    signal.addEventListener('abort', (e) => events.push('listener:' + e.type));
    signal.onabort = () => events.push('onabort');
    check('not aborted at first', !signal.aborted && signal.reason === undefined);
    signal.throwIfAborted();
    controller.abort();
    controller.abort('again');
    same('abort fires once, in order', events, ['listener:abort', 'onabort']);
    const reason = signal.reason;
    check('the default reason is an AbortError DOMException', reason instanceof DOMException && reason.name === 'AbortError' &&
                                                              reason.code === 20 && String(reason).startsWith('AbortError: '));
    throws('throwIfAborted throws the reason', () => signal.throwIfAborted(), 'AbortError');
    const custom = new AbortController();
    custom.abort(42);
    same('a reason of the caller', custom.signal.reason, 42);
    check('AbortSignal.abort is aborted at once', AbortSignal.abort('r').aborted && AbortSignal.abort('r').reason === 'r');
    throws('AbortSignal cannot be constructed', () => new AbortSignal(), 'TypeError');

    const timed = AbortSignal.timeout(10);
    check('a timeout signal waits', !timed.aborted);
    await new Promise((resolve) => timed.addEventListener('abort', resolve));
    same('a timeout aborts with a TimeoutError', [timed.reason.name, timed.reason.code], ['TimeoutError', 23]);
    throws('a negative timeout', () => AbortSignal.timeout(-1), 'TypeError');

    const a = new AbortController();
    const b = new AbortController();
    const any = AbortSignal.any([a.signal, b.signal]);
    const anyEvents = [];
    any.addEventListener('abort', () => anyEvents.push(any.reason));
    b.abort('from b');
    a.abort('from a');
    same('any follows the first of its signals to abort', [any.aborted, any.reason, anyEvents], [true, 'from b', ['from b']]);
    same('any of an aborted signal is aborted', AbortSignal.any([AbortSignal.abort('early')]).reason, 'early');
    check('any of nothing never aborts', !AbortSignal.any([]).aborted);
    throws('any of something else', () => AbortSignal.any([{}]), 'TypeError');

    const plain = new DOMException('m');
    same('a DOMException without a name', [plain.name, plain.message, plain.code, plain instanceof Error], ['Error', 'm', 0, true]);
    same('legacy constants', [DOMException.ABORT_ERR, DOMException.DATA_CLONE_ERR, new DOMException().INDEX_SIZE_ERR], [20, 25, 1]);
    same('a cause', new DOMException('m', { name: 'DataError', cause: 7 }).cause, 7);
  )JS"));
}

TEST_F(WebGlobalsTest, URLParsesAsTheURLStandardSays) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    // [input, base, expected href or null for a failure]
    const cases = [
      ['http://example.com/a/./b/../c', undefined, 'http://example.com/a/c'],
      ['HTTP://EXAMPLE.COM:80/', undefined, 'http://example.com/'],
      ['https://example.com:443/', undefined, 'https://example.com/'],
      ['http://example.com:8080', undefined, 'http://example.com:8080/'],
      ['http://example.com:65536/', undefined, null],
      ['http:/example.com/', undefined, 'http://example.com/'],
      ['http:\\\\example.com\\a\\b', undefined, 'http://example.com/a/b'],
      ['  \u0000http://example.com/ ', undefined, 'http://example.com/'],
      ['http://ex\tam\nple.com/', undefined, 'http://example.com/'],
      ['http://example.com/\u00e4?\u00e4#\u00e4', undefined, 'http://example.com/%C3%A4?%C3%A4#%C3%A4'],
      ['http://example.com/a b?c d#e f', undefined, 'http://example.com/a%20b?c%20d#e%20f'],
      ["http://example.com/?a'b", undefined, 'http://example.com/?a%27b'],
      ["foo://example.com/?a'b", undefined, "foo://example.com/?a'b"],
      ['http://example.com/%2e%2E/a', undefined, 'http://example.com/a'],
      ['http://[::1]/', undefined, 'http://[::1]/'],
      ['http://[0:0:0:0:0:0:0:1]:8080/', undefined, 'http://[::1]:8080/'],
      ['http://[2001:DB8:0:0:1:0:0:1]/', undefined, 'http://[2001:db8::1:0:0:1]/'],
      ['http://[::ffff:192.168.0.1]/', undefined, 'http://[::ffff:c0a8:1]/'],
      ['http://[::1/', undefined, null],
      ['http://[1:2:3:4:5:6:7:8:9]/', undefined, null],
      ['http://[::1]x/', undefined, null],
      ['http://0x7f.0.0.1/', undefined, 'http://127.0.0.1/'],
      ['http://2130706433/', undefined, 'http://127.0.0.1/'],
      ['http://127.1/', undefined, 'http://127.0.0.1/'],
      ['http://0177.0.0.1/', undefined, 'http://127.0.0.1/'],
      ['http://256.256.256.256/', undefined, null],
      ['http://1.2.3.4.5/', undefined, null],
      ['http://1.2.3.foo/', undefined, 'http://1.2.3.foo/'],
      ['foo://1.2.3.4.5/', undefined, 'foo://1.2.3.4.5/'],
      ['http://ExAmPlE.CoM/', undefined, 'http://example.com/'],
      ['http://m\u00fcnchen.de/', undefined, 'http://xn--mnchen-3ya.de/'],
      ['http://fa\u00df.de/', undefined, 'http://xn--fa-hia.de/'],
      ['http://\uff25\uff38\uff21\uff2d\uff30\uff2c\uff25.com/', undefined, 'http://example.com/'],
      ['http://xn--mnchen-3ya.de/', undefined, 'http://xn--mnchen-3ya.de/'],
      ['http://\u00ad/', undefined, null],
      ['http://a<b/', undefined, null],
      ['http://%41.com/', undefined, 'http://a.com/'],
      ['http://%zz/', undefined, null],
      ['http://user:pa ss@host/', undefined, 'http://user:pa%20ss@host/'],
      ['http://@host/', undefined, 'http://host/'],
      ['http://', undefined, null],
      ['http://user@/', undefined, null],
      ['non-special://host/path?q', undefined, 'non-special://host/path?q'],
      ['mailto:someone@example.com', undefined, 'mailto:someone@example.com'],
      ['file:///C:/a/../../b', undefined, 'file:///C:/b'],
      ['file://localhost/etc/hosts', undefined, 'file:///etc/hosts'],
      ['../c', 'http://a/b/d/e', 'http://a/b/c'],
      ['?q', 'http://a/b?x#y', 'http://a/b?q'],
      ['#f', 'http://a/b?x', 'http://a/b?x#f'],
      ['//other/x', 'https://a/b', 'https://other/x'],
      ['/x', 'mailto:a@b', null],
      ['x', undefined, null],
      ['', 'http://a/b?c#d', 'http://a/b?c'],
    ];
    for (const [input, base, expected] of cases) {
      const name = 'URL ' + show(input) + (base ? ' against ' + base : '');
      if (expected === null) {
        throws(name, () => new URL(input, base), 'TypeError');
        check('canParse ' + name, !URL.canParse(input, base) && URL.parse(input, base) === null);
      } else {
        try { same(name, new URL(input, base).href, expected); } catch (e) { check(name + ': ' + e.message, false); }
      }
    }

    const url = new URL('https://user:pw@example.com:8443/p/a?x=1&y=2#frag');
    same('parts', [url.protocol, url.username, url.password, url.host, url.hostname, url.port, url.pathname,
                   url.search, url.hash, url.origin],
         ['https:', 'user', 'pw', 'example.com:8443', 'example.com', '8443', '/p/a', '?x=1&y=2', '#frag',
          'https://example.com:8443']);
    url.port = '443';
    url.protocol = 'foo';
    url.searchParams.append('z', 'a b&c');
    same('setters', url.href, 'https://user:pw@example.com/p/a?x=1&y=2&z=a+b%26c#frag');
    same('an opaque origin', new URL('foo://x/').origin, 'null');
    same('JSON', JSON.stringify({ u: new URL('http://a/') }), '{"u":"http://a/"}');

    const params = new URLSearchParams('?a=1&a=2&b=%20+x&c');
    same('getAll', params.getAll('a'), ['1', '2']);
    same('plus and percent', params.get('b'), '  x');
    same('a key without a value', params.get('c'), '');
    same('size', params.size, 4);
    params.sort();
    same('serializing', new URLSearchParams({ 'k\u00e9': '&= *' }).toString(), 'k%C3%A9=%26%3D+*');
    same('from pairs', [...new URLSearchParams([['x', '1'], ['y', '2']])], [['x', '1'], ['y', '2']]);
    throws('a pair of three', () => new URLSearchParams([['x', '1', '2']]), 'TypeError');
  )JS"));
}

TEST_F(WebGlobalsTest, HeadersRequestAndResponseValidateAndReadTheirBodies) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const headers = new Headers([['B', '2'], ['a', ' 1 '], ['b', '3'], ['Set-Cookie', 'x=1'], ['set-cookie', 'y=2']]);
    same('iteration is sorted and combined, cookies apart',
         [...headers], [['a', '1'], ['b', '2, 3'], ['set-cookie', 'x=1'], ['set-cookie', 'y=2']]);
    same('get is case-blind', [headers.get('A'), headers.get('missing'), headers.has('SET-COOKIE')], ['1', null, true]);
    same('getSetCookie', headers.getSetCookie(), ['x=1', 'y=2']);
    headers.set('b', '4');
    headers.delete('a');
    same('set and delete', [...headers.keys()], ['b', 'set-cookie', 'set-cookie']);
    same('from a record', new Headers({ 'X-One': '1' }).get('x-one'), '1');
    const refusedHeaders = [
      ['a name with a space', () => new Headers({ 'a b': '1' })],
      ['an empty name', () => new Headers([['', '1']])],
      ['a value with a line break', () => new Headers({ a: 'x\r\nInjected: 1' })],
      ['a value with a NUL', () => new Headers({ a: 'x\0' })],
      ['a value outside Latin-1', () => new Headers({ a: '\u0100' })],
      ['a pair of one', () => new Headers([['a']])],
    ];
    for (const [name, make] of refusedHeaders) throws('Headers with ' + name, make, 'TypeError');

    const request = new Request('https://example.com/a?b#c', { method: 'post', headers: { 'X-Id': '7' }, body: 'hi' });
    same('a Request', [request.method, request.url, request.headers.get('x-id'), request.headers.get('content-type')],
         ['POST', 'https://example.com/a?b#c', '7', 'text/plain;charset=UTF-8']);
    same('other methods keep their case', new Request('http://a/', { method: 'patch' }).method, 'patch');
    const guarded = new Request('http://a/', {
      headers: { Cookie: 'a=1', Host: 'evil', 'Sec-Fetch-Mode': 'x', 'X-Http-Method-Override': 'TRACE', 'X-Kept': '1' },
    });
    same('a request drops the headers the user agent keeps for itself', [...guarded.headers], [['x-kept', '1']]);
    guarded.headers.set('content-length', '5');
    same('also when set later', guarded.headers.has('content-length'), false);
    same('plain Headers keep them', new Headers({ Cookie: 'a=1' }).get('cookie'), 'a=1');
    const refusedRequests = [
      ['a relative URL', () => new Request('/relative')],
      ['credentials in the URL', () => new Request('http://user:pw@example.com/')],
      ['a GET with a body', () => new Request('http://a/', { body: 'x' })],
      ['CONNECT', () => new Request('http://a/', { method: 'CONNECT' })],
      ['a method that is not a token', () => new Request('http://a/', { method: 'GE T' })],
      ['a signal that is not one', () => new Request('http://a/', { signal: {} })],
      ['an unknown redirect mode', () => new Request('http://a/', { redirect: 'sometimes' })],
    ];
    for (const [name, make] of refusedRequests) throws('Request with ' + name, make, 'TypeError');
    const form = new Request('http://a/', { method: 'POST', body: new URLSearchParams({ q: 'a b' }) });
    same('a form body', [form.headers.get('content-type'), await form.text()],
         ['application/x-www-form-urlencoded;charset=UTF-8', 'q=a+b']);
    const source = new Uint8Array([1, 2, 3]);
    const binary = new Request('http://a/', { method: 'PUT', body: source.subarray(1) });
    source[1] = 9;
    same('a binary body is copied', Array.from(new Uint8Array(await binary.arrayBuffer())), [2, 3]);
    const copy = request.clone();
    same('a clone reads on its own', [await request.text(), await copy.text()], ['hi', 'hi']);
    check('a read body is used', request.bodyUsed);
    await rejects('reading a body twice', request.text(), 'TypeError');
    throws('cloning a read request', () => request.clone(), 'TypeError');
    const controller = new AbortController();
    const withSignal = new Request('http://a/', { signal: controller.signal });
    controller.abort('stop');
    check("a request's signal follows the caller's", withSignal.signal.aborted && withSignal.signal.reason === 'stop' &&
                                                    withSignal.signal !== controller.signal);

    const response = new Response('{"a":[1,2]}', { status: 201, statusText: 'Created', headers: { 'X-R': '1' } });
    same('a Response', [response.status, response.ok, response.statusText, response.headers.get('x-r'), response.type],
         [201, true, 'Created', '1', 'default']);
    same('json', await response.json(), { a: [1, 2] });
    await rejects('json of something else', new Response('not json').json(), 'SyntaxError');
    same('Response.json', [Response.json({ x: 1 }).headers.get('content-type'), await Response.json([1]).text()],
         ['application/json', '[1]']);
    same('a response without a body', [await new Response().text(), new Response(null, { status: 204 }).status], ['', 204]);
    same('bytes', Array.from(await new Response(new Uint8Array([5, 6])).bytes()), [5, 6]);
    same('Response.error', [Response.error().type, Response.error().status], ['error', 0]);
    same('Response.redirect', Response.redirect('http://a/b', 301).headers.get('location'), 'http://a/b');
    throws('a status out of range', () => new Response('', { status: 99 }), 'RangeError');
    throws('a body on a 204', () => new Response('x', { status: 204 }), 'TypeError');
    throws('Response.redirect with a 200', () => Response.redirect('http://a/', 200), 'RangeError');
    check('a text body decodes its BOM away', (await new Response(new Uint8Array([0xEF, 0xBB, 0xBF, 0x41])).text()) === 'A');

    // This host has no Fetch module, so fetch can only fail, but as the standard says.
    await rejects('fetch without a network module', fetch('http://127.0.0.1/'), 'TypeError');
    await rejects('fetch of a relative URL', fetch('/x'), 'TypeError');
    await rejects('fetch with an aborted signal', fetch('http://a/', { signal: AbortSignal.abort() }), 'AbortError');
  )JS"));
}

}  // namespace
}  // namespace orvanta
