// Cases where the globals departed from their standards: abort signals that follow other
// followers, clones of views on resizable buffers, live Headers iteration and record conversion,
// DOMException's shape, and Event.initEvent.

#include "WebGlobalsFixture.h"

namespace orvanta {
namespace {

TEST_F(WebGlobalsTest, AnySignalOfAnySignalFollowsTheOriginalSources) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const a = new AbortController();
    const b = new AbortController();
    const inner = AbortSignal.any([a.signal]);
    const outer = AbortSignal.any([inner, b.signal]);
    let events = 0;
    outer.addEventListener('abort', () => events++);
    a.abort('why');
    check('inner aborts', inner.aborted);
    check('outer follows the source of inner', outer.aborted);
    same('with its reason', outer.reason, 'why');
    same('one abort event', events, 1);
    b.abort('later');
    same('the reason stays', outer.reason, 'why');
  )JS"));
}

TEST_F(WebGlobalsTest, StructuredCloneKeepsHowAViewTracksItsResizableBuffer) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const cases = [
      // [what, make the view, length after the clone's buffer grows to 16]
      ['tracking Uint8Array', (b) => new Uint8Array(b), 16],
      ['tracking Uint16Array at an offset', (b) => new Uint16Array(b, 2), 7],
      ['fixed Uint8Array', (b) => new Uint8Array(b, 0, 4), 4],
      ['fixed view to the end', (b) => new Uint8Array(b, 0, 8), 8],
      ['tracking DataView', (b) => new DataView(b, 1), 15],
      ['fixed DataView', (b) => new DataView(b, 1, 3), 3],
    ];
    for (const [what, make, grown] of cases) {
      for (const max of [16, 8]) {
        const buffer = new ArrayBuffer(8, { maxByteLength: max });
        new Uint8Array(buffer).set([1, 2, 3, 4, 5, 6, 7, 8]);
        const view = make(buffer);
        const before = view.byteLength;
        const copy = structuredClone(view);
        same(what + ' (max ' + max + '): the original buffer is untouched',
             [buffer.byteLength, Array.from(new Uint8Array(buffer)), view.byteLength],
             [8, [1, 2, 3, 4, 5, 6, 7, 8], before]);
        same(what + ' (max ' + max + '): the copy has the bytes', copy.byteLength, before);
        if (max === 16) {
          copy.buffer.resize(16);
          same(what + ': after the copy grows', copy instanceof DataView ? copy.byteLength : copy.length, grown);
        }
      }
    }
    const shrinking = new ArrayBuffer(8, { maxByteLength: 16 });
    const outside = new Uint8Array(shrinking, 4, 4);
    shrinking.resize(6);
    throws('a typed array out of bounds', () => structuredClone(outside), 'DataCloneError');
    const outsideView = new DataView(shrinking, 2, 4);
    shrinking.resize(3);
    throws('a DataView out of bounds', () => structuredClone(outsideView), 'DataCloneError');
  )JS"));
}

TEST_F(WebGlobalsTest, HeadersIterateLiveAndConvertRecordsAsWebIDLDoes) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const headers = new Headers({ b: '2', a: '1' });
    const seen = [];
    for (const [name] of headers) {
      seen.push(name);
      if (name === 'a') headers.append('c', '3');
    }
    same('iteration sees a header added on the way', seen, ['a', 'b', 'c']);
    const keys = headers.keys();
    headers.delete('a');
    same('an iterator reads the list at each step', [...keys], ['b', 'c']);
    same('iterator tag', Object.prototype.toString.call(headers.entries()), '[object Headers Iterator]');
    const visited = [];
    headers.forEach((value, name) => {
      visited.push(name);
      if (name === 'b') headers.append('d', '4');
    });
    same('forEach sees a header added on the way', visited, ['b', 'c', 'd']);

    throws('an enumerable symbol key', () => new Headers({ [Symbol('x')]: 'y' }), 'TypeError');
    const hidden = {};
    Object.defineProperty(hidden, Symbol('x'), { value: 'y', enumerable: false });
    same('a hidden symbol key is skipped', [...new Headers(hidden)], []);
    const log = [];
    const record = new Proxy({ a: '1', b: '2' }, {
      ownKeys(t) { log.push('ownKeys'); return Reflect.ownKeys(t); },
      getOwnPropertyDescriptor(t, k) { log.push('describe ' + String(k)); return Reflect.getOwnPropertyDescriptor(t, k); },
      get(t, k) { log.push('get ' + String(k)); return Reflect.get(t, k); },
    });
    new Headers(record);
    same('record conversion order', log.filter((x) => !x.includes('Symbol')),
         ['get Symbol.iterator', 'ownKeys', 'describe a', 'get a', 'describe b', 'get b'].filter((x) => !x.includes('Symbol')));
  )JS"));
}

TEST_F(WebGlobalsTest, DOMExceptionAndEventHaveTheirWebIDLShape) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    same('InUseAttributeError code', new DOMException('', 'InUseAttributeError').code, 10);
    same('INUSE_ATTRIBUTE_ERR', DOMException.INUSE_ATTRIBUTE_ERR, 10);
    for (const name of ['name', 'message', 'code']) {
      const d = Object.getOwnPropertyDescriptor(DOMException.prototype, name);
      check(name + ' is an enumerable accessor', d.enumerable && typeof d.get === 'function');
    }
    check('the interface object inherits from Function.prototype', Object.getPrototypeOf(DOMException) === Function.prototype);
    check('instances inherit from Error.prototype', Object.getPrototypeOf(DOMException.prototype) === Error.prototype);
    check('still an Error', new DOMException('m') instanceof Error);

    const event = new Event('first', { cancelable: false });
    event.initEvent('second', true, true);
    same('initEvent sets type, bubbles and cancelable', [event.type, event.bubbles, event.cancelable], ['second', true, true]);
    event.preventDefault();
    event.initEvent('third');
    same('initEvent clears the canceled flag', [event.type, event.defaultPrevented, event.cancelable], ['third', false, false]);
    const target = new EventTarget();
    target.addEventListener('third', (e) => { e.initEvent('changed'); });
    target.dispatchEvent(event);
    same('initEvent does nothing while dispatched', event.type, 'third');
    throws('initEvent needs a type', () => event.initEvent(), 'TypeError');
  )JS"));
}

// The parser's helpers are rewritten at bundling time; characters beyond the BMP and percent-signs
// go through each rewritten path.
TEST_F(WebGlobalsTest, URLParsesCharactersBeyondTheBasicPlaneInEveryComponent) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const cases = [
      ['https://\u{1F642}.com/', 'https://xn--938h.com/'],
      ['foo://\u{1F642}/', 'foo://%F0%9F%99%82/'],
      ['https://u\u{1F642}:p\u00e9@a.com/', 'https://u%F0%9F%99%82:p%C3%A9@a.com/'],
      ['https://a.com/\u{1F642}/\u00e9?\u{1F642}#\u{1F642}', 'https://a.com/%F0%9F%99%82/%C3%A9?%F0%9F%99%82#%F0%9F%99%82'],
      ['foo:\u{1F642} x', 'foo:%F0%9F%99%82 x'],
      ['https://a.com/%7e%zz?q=%F0%9F%99%82', 'https://a.com/%7e%zz?q=%F0%9F%99%82'],
      ['HTTPS://A.COM/a b', 'https://a.com/a%20b'],
    ];
    for (const [input, href] of cases) same(show(input), new URL(input).href, href);
    same('search params decode beyond the plane', new URL('https://a.com/?k=%F0%9F%99%82').searchParams.get('k'), '\u{1F642}');
  )JS"));
}

}  // namespace
}  // namespace orvanta
