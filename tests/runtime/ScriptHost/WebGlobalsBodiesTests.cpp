// Blob, File, FormData and the bodies of Request and Response, against tables of the File API's,
// XHR's and Fetch's own cases.

#include "WebGlobalsScriptTest.h"

namespace orvanta {
namespace {

using BodiesTest = testing::WebScriptTest;

// A global counts as lazy while its own property is still an accessor, and the check goes through
// the property descriptor because naming the global would run the getter and end the laziness. The
// order of steps therefore matters: all names are inspected untouched, then Blob alone is read,
// then the stream and transform groups must still be accessors, and only the last loop reads
// everything. The script needs a global object on which nothing has read these names yet. A name
// that is not defined at all makes lazy itself throw, since there is no descriptor to look into.
TEST_F(BodiesTest, BodyAndStreamGlobalsCompileOnlyWhenRead) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const groups = {
      blob: ['Blob', 'File', 'FormData'],
      streams: ['ReadableStream', 'ReadableStreamDefaultReader', 'ReadableStreamBYOBReader',
                'ReadableStreamDefaultController', 'ReadableByteStreamController', 'ReadableStreamBYOBRequest',
                'WritableStream', 'WritableStreamDefaultWriter', 'WritableStreamDefaultController', 'TransformStream',
                'TransformStreamDefaultController', 'ByteLengthQueuingStrategy', 'CountQueuingStrategy'],
      transforms: ['TextEncoderStream', 'TextDecoderStream', 'CompressionStream', 'DecompressionStream'],
    };
    const lazy = (name) => typeof Object.getOwnPropertyDescriptor(globalThis, name).get === 'function';
    for (const names of Object.values(groups)) {
      for (const name of names) check(name + ' is lazy and not enumerable', lazy(name) && !Object.keys(globalThis).includes(name));
    }
    check('a Blob', typeof Blob === 'function');
    check('reading Blob compiles no streams', groups.streams.every(lazy) && groups.transforms.every(lazy));
    for (const names of Object.values(groups)) {
      for (const name of names) check(name + ' is a function once read', typeof globalThis[name] === 'function');
    }
  )JS"));
}

// Slice bounds are cut to integers, negative ones count from the end, and the result is clamped to
// the size: on ten bytes [-3, -1] is 7 to 9, '78', and [1.9, 3.2] is 1 to 3, '12'. A slice of a
// slice counts within the first, so 2 to 8 and then 1 to -1 leaves '3456'. Native endings rewrite
// string parts only, never bytes. A type with a character outside printable ASCII becomes empty,
// otherwise it is lowercased. Changing the source array or a returned array must not reach the
// Blob. The last case adds 129 and 129 MiB, 258 in all, just over the limit.
TEST_F(BodiesTest, BlobsJoinTheirPartsAndSliceAsTheFileAPISays) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const view = new Uint16Array([0x6261, 0x6463]);
    const parts = [
      ['strings', ['ab', 'c'], {}, [0x61, 0x62, 0x63]],
      ['a view is its bytes only', [new Uint8Array([1, 2, 3, 4]).subarray(1, 3)], {}, [2, 3]],
      ['a wider view', [view], {}, [0x61, 0x62, 0x63, 0x64]],
      ['an ArrayBuffer and a DataView', [new Uint8Array([7]).buffer, new DataView(new Uint8Array([8, 9]).buffer, 1)], {}, [7, 9]],
      ['a Blob', [new Blob(['x']), 'y'], {}, [0x78, 0x79]],
      ['a lone surrogate becomes U+FFFD', ['\uD800'], {}, [0xEF, 0xBF, 0xBD]],
      ['a number is its string', [12], {}, [0x31, 0x32]],
      ['transparent endings', ['a\r\nb\rc'], {}, [0x61, 13, 10, 0x62, 13, 0x63]],
      ['native endings', ['a\r\nb\rc\n'], { endings: 'native' }, [0x61, 10, 0x62, 10, 0x63, 10]],
      ['native endings leave bytes alone', [bytes(13, 10)], { endings: 'native' }, [13, 10]],
    ];
    for (const [name, list, options, expected] of parts) {
      const blob = new Blob(list, options);
      same(name, [blob.size, Array.from(await blob.bytes())], [expected.length, expected]);
    }
    const types = [['text/plain', 'text/plain'], ['TEXT/Plain;Charset=UTF-8', 'text/plain;charset=utf-8'],
                   ['a\u00e9', ''], ['a\nb', ''], ['', '']];
    for (const [given, expected] of types) same('type ' + show(given), new Blob([], { type: given }).type, expected);

    const blob = new Blob(['0123456789'], { type: 'text/plain' });
    const slices = [
      [[], '0123456789'], [[2], '23456789'], [[2, 5], '234'], [[-3], '789'], [[-3, -1], '78'],
      [[5, 2], ''], [[0, 100], '0123456789'], [[-100, 2], '01'], [[1.9, 3.2], '12'], [[NaN, 2], '01'],
    ];
    for (const [args, expected] of slices) same('slice ' + show(args), await blob.slice(...args).text(), expected);
    same('a slice has no type unless given', [blob.slice().type, blob.slice(0, 1, 'A/B').type], ['', 'a/b']);
    same('a slice of a slice', await blob.slice(2, 8).slice(1, -1).text(), '3456');
    same('text drops a BOM', await new Blob([bytes(0xEF, 0xBB, 0xBF, 0x41)]).text(), 'A');
    const copy = new Uint8Array([1, 2]);
    const fromCopy = new Blob([copy]);
    copy[0] = 9;
    same('parts are copied when the Blob is made', Array.from(await fromCopy.bytes()), [1, 2]);
    const read = await fromCopy.bytes();
    read[0] = 5;
    same('what a read hands out is a copy', Array.from(await fromCopy.bytes()), [1, 2]);
    check('arrayBuffer', (await blob.arrayBuffer()) instanceof ArrayBuffer);
    same('a Blob reads as a byte stream', (await readAll(blob.stream())).map((c) => c.constructor.name), ['Uint8Array']);

    const file = new File(['abc'], 'a\uD800.txt', { type: 'text/plain', lastModified: 42.7 });
    same('a File', [file.name, file.lastModified, file.size, file.type, file instanceof Blob, String(file)],
         ['a\uFFFD.txt', 42, 3, 'text/plain', true, '[object File]']);
    const now = Date.now();
    check('lastModified defaults to now', Math.abs(new File([], 'x').lastModified - now) < 5000);
    same('a sliced File is a Blob', Object.prototype.toString.call(file.slice()), '[object Blob]');

    const refused = [
      ['a string for the parts', () => new Blob('abc'), 'TypeError'],
      ['an object that is not iterable', () => new Blob({}), 'TypeError'],
      ['an unknown kind of endings', () => new Blob([], { endings: 'unix' }), 'TypeError'],
      ['a File without a name', () => new File([]), 'TypeError'],
      ['size on something else', () => Object.getOwnPropertyDescriptor(Blob.prototype, 'size').get.call({}), 'TypeError'],
    ];
    for (const [name, make, error] of refused) throws(name, make, error);
    // The pages of a fresh buffer are not touched, so this costs no memory: the Blob is refused first.
    const big = new Uint8Array(129 * 1024 * 1024);
    throws('parts past the 256 MiB limit', () => new Blob([big, big]), 'RangeError');
  )JS"));
}

// Values are settled when they are appended: 2 becomes '2', a Blob becomes a File named 'blob', a
// File given a new name gets that name, and lone surrogates turn into U+FFFD in names and values
// alike. set keeps the position of the first match, so a, b, a, c becomes a, b, c, while a name
// not yet present goes to the end. The iterator reads the live list rather than a snapshot; the
// loop adds an entry only on key '1', so it ends after two. A file name is accepted only beside a
// Blob, for append and set alike.
TEST_F(BodiesTest, FormDataKeepsEntriesInOrderAndTurnsBlobsIntoFiles) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const form = new FormData();
    form.append('a', '1');
    form.append('b', new Blob(['x'], { type: 'text/x' }));
    form.append('a', 2);
    form.append('c', new File(['y'], 'y.txt', { lastModified: 3 }));
    form.append('d', new File(['z'], 'z.txt'), 'renamed.txt');
    form.append('e\uD800', '\uDC00');
    const summary = (f) => [...f].map(([k, v]) => [k, typeof v === 'string' ? v : [v.name, v.type, String(v)]]);
    same('entries', summary(form), [
      ['a', '1'], ['b', ['blob', 'text/x', '[object File]']], ['a', '2'], ['c', ['y.txt', '', '[object File]']],
      ['d', ['renamed.txt', '', '[object File]']], ['e\uFFFD', '\uFFFD'],
    ]);
    same('get and getAll', [form.get('a'), form.getAll('a'), form.get('none'), form.has('b'), form.has('B')],
         ['1', ['1', '2'], null, true, false]);
    check('a File without a new name is kept as it is', form.get('c').lastModified === 3);
    form.set('a', '3');
    same('set replaces the first and drops the rest', [...form.keys()], ['a', 'b', 'c', 'd', 'e\uFFFD']);
    form.set('new', 'n');
    form.delete('b');
    same('set appends a new name; delete', [...form.keys()], ['a', 'c', 'd', 'e\uFFFD', 'new']);

    const live = new FormData();
    live.append('1', 'a');
    const seen = [];
    for (const [key] of live) {
      seen.push(key);
      if (key === '1') live.append('2', 'b');
    }
    same('iteration sees entries added meanwhile', seen, ['1', '2']);
    const order = [];
    live.forEach(function (value, key, self) { order.push([key, value, self === live, this.t]); }, { t: 1 });
    same('forEach', order, [['1', 'a', true, 1], ['2', 'b', true, 1]]);

    const refused = [
      ['a file name with a string value', () => form.append('x', 'y', 'name.txt')],
      ['too few arguments', () => form.append('x')],
      ['an HTML form', () => new FormData({})],
      ['set with a file name and a string', () => form.set('x', 'y', 'z')],
    ];
    for (const [name, make] of refused) throws(name, make, 'TypeError');
  )JS"));
}

// Line breaks are made CRLF in entry names and string values but not in file names: the name
// 'na"me\n' is written as na%22me%0D%0A, while the lone CR in the file name stays %0D. That is why
// the first entry reads back with CRLF and not as it was appended. The request is cloned for the
// text check because formData() still has to consume the body. Decoding as text turns byte 255
// into U+FFFD, so the file's bytes are compared separately. A file without a type is written as
// application/octet-stream, but a part that arrives without a Content-Type reads as text/plain.
TEST_F(BodiesTest, FormBodiesAreWrittenAndReadAsMultipartAndUrlencoded) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const form = new FormData();
    form.append('na"me\n', 'line\nbreak\r\n');
    form.append('file', new Blob([bytes(0, 255, 13, 10)], { type: 'application/x-bin' }), 'a"b\r.bin');
    form.append('plain', new File(['t'], 'no-type'));
    const request = new Request('http://a/', { method: 'POST', body: form });
    const type = request.headers.get('content-type');
    const match = /^multipart\/form-data; boundary=(.+)$/.exec(type);
    check('a multipart Content-Type with a boundary: ' + type, match !== null);
    const boundary = match[1];
    const other = new Request('http://a/', { method: 'POST', body: form }).headers.get('content-type');
    check('each body gets a boundary of its own', other !== type && boundary.length >= 30);
    const text = new TextDecoder().decode(await request.clone().arrayBuffer());
    same('the multipart body', text,
         `--${boundary}\r\nContent-Disposition: form-data; name="na%22me%0D%0A"\r\n\r\nline\r\nbreak\r\n\r\n` +
         `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="a%22b%0D.bin"\r\n` +
         `Content-Type: application/x-bin\r\n\r\n\u0000\uFFFD\r\n\r\n` +
         `--${boundary}\r\nContent-Disposition: form-data; name="plain"; filename="no-type"\r\n` +
         `Content-Type: application/octet-stream\r\n\r\nt\r\n--${boundary}--\r\n`);
    const back = await request.formData();
    same('read back', [...back].map(([k, v]) => [k, typeof v === 'string' ? v : [v.name, v.type, v.size]]),
         [['na"me\r\n', 'line\r\nbreak\r\n'], ['file', ['a"b\r.bin', 'application/x-bin', 4]],
          ['plain', ['no-type', 'application/octet-stream', 1]]]);
    same('the file bytes', Array.from(await back.get('file').bytes()), [0, 255, 13, 10]);

    const parse = (body, contentType) => new Response(body, { headers: { 'Content-Type': contentType } }).formData();
    const quoted = await parse('--b c\r\nContent-Disposition: form-data; name=x\r\n\r\n1\r\n--b c--', 'multipart/form-data; boundary="b c"');
    same('a quoted boundary and a bare name', [...quoted], [['x', '1']]);
    const noType = await parse('--q\r\ncontent-disposition: form-data; name="f"; filename="f.txt"\r\n\r\nhi\r\n--q--\r\n',
                               'Multipart/Form-Data; BOUNDARY=q');
    same('a file part without a Content-Type is text/plain', [noType.get('f').type, await noType.get('f').text()], ['text/plain', 'hi']);
    const urlencoded = await parse('a=1&b=%C3%A9+x&a=&c', 'application/x-www-form-urlencoded;charset=UTF-8');
    same('urlencoded', [...urlencoded], [['a', '1'], ['b', '\u00e9 x'], ['a', ''], ['c', '']]);
    const search = await new Response(new URLSearchParams({ q: 'a b' })).formData();
    same('a URLSearchParams body reads back', [...search], [['q', 'a b']]);

    const bad = [
      ['no boundary', '--q\r\n', 'multipart/form-data'],
      ['not starting with the boundary', 'x--q\r\n', 'multipart/form-data; boundary=q'],
      ['a part without an end', '--q\r\nContent-Disposition: form-data; name="a"\r\n\r\nvalue', 'multipart/form-data; boundary=q'],
      ['a part without a name', '--q\r\nContent-Disposition: form-data\r\n\r\nv\r\n--q--', 'multipart/form-data; boundary=q'],
      ['a part that is not form-data', '--q\r\nContent-Disposition: attachment; name="a"\r\n\r\nv\r\n--q--', 'multipart/form-data; boundary=q'],
      ['headers without their end', '--q\r\nContent-Disposition: form-data; name="a"', 'multipart/form-data; boundary=q'],
      ['another type', 'a=1', 'text/plain'],
    ];
    for (const [name, body, contentType] of bad) await rejects(name, parse(body, contentType), 'TypeError');
    await rejects('no Content-Type at all', new Response(new Uint8Array([1])).formData(), 'TypeError');
  )JS"));
}

// Locked and used are separate states. getReader() locks the body, which already blocks text() and
// clone(), but bodyUsed turns true only with the first read, and releasing the reader does not
// undo that. A clone has to be taken before either side is read; the stream is then teed, so two
// pulls give both copies 'p1p2'. The Request refused for lack of duplex must leave the upload
// stream untouched, because the next line sends the same stream. Building a Request from another
// takes its body, so the first counts as used at once and cannot serve as input again.
TEST_F(BodiesTest, BodiesAreStreamsWithTheDisturbedAndLockedRules) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const extracted = [
      ['a string', 'x', 'text/plain;charset=UTF-8'],
      ['a typed Blob', new Blob(['x'], { type: 'image/png' }), 'image/png'],
      ['a Blob without a type', new Blob(['x']), null],
      ['bytes', bytes(1), null],
      ['URLSearchParams', new URLSearchParams('a=1'), 'application/x-www-form-urlencoded;charset=UTF-8'],
    ];
    for (const [name, body, type] of extracted) same('Content-Type of ' + name, new Response(body).headers.get('content-type'), type);
    same('a Content-Type given wins', new Response(new Blob([], { type: 'a/b' }), { headers: { 'content-type': 'c/d' } }).headers.get('content-type'), 'c/d');

    const blob = await new Response('hi', { headers: { 'Content-Type': 'Text/HTML; Charset="utf-8"' } }).blob();
    same('blob() takes the parsed type', [blob.type, await blob.text()], ['text/html;charset=utf-8', 'hi']);
    same('blob() of a bad type has none', (await new Response('', { headers: { 'Content-Type': 'nonsense' } }).blob()).type, '');

    same('no body is null', [new Response().body, new Response(null, { status: 204 }).body, new Request('http://a/').body], [null, null, null]);
    const response = new Response('abc');
    const body = response.body;
    check('a body is a ReadableStream, the same each time', body instanceof ReadableStream && response.body === body);
    check('a fresh body is not used', !response.bodyUsed && !body.locked);
    const reader = body.getReader();
    await rejects('reading a locked body', response.text(), 'TypeError');
    throws('cloning a locked body', () => response.clone(), 'TypeError');
    check('locking alone does not use it', !response.bodyUsed);
    same('a first read', new TextDecoder().decode((await reader.read()).value), 'abc');
    check('a read uses it', response.bodyUsed);
    reader.releaseLock();
    await rejects('reading a used body', response.text(), 'TypeError');

    const read = new Response('xyz');
    await read.text();
    check('a body read whole shows a used stream', read.bodyUsed && read.body instanceof ReadableStream && read.body.locked === false);
    same('which is done', await read.body.getReader().read(), { done: true });

    let pulls = 0;
    const source = new ReadableStream({
      pull(c) {
        pulls++;
        if (pulls <= 2) c.enqueue(utf8('p' + pulls)); else c.close();
      },
    });
    const streamed = new Response(source, { headers: { 'Content-Type': 'text/plain' } });
    check('a stream body is the stream given', streamed.body === source);
    const copy = streamed.clone();
    same('a clone of a stream body is teed', [await streamed.text(), await copy.text()], ['p1p2', 'p1p2']);
    const chunks = new ReadableStream({ start(c) { c.enqueue('not bytes'); c.close(); } });
    await rejects('a chunk that is not bytes', new Response(chunks).text(), 'TypeError');
    const used = new ReadableStream();
    used.getReader().read();
    throws('a locked stream as a body', () => new Response(used), 'TypeError');

    const upload = new ReadableStream({ start(c) { c.enqueue(utf8('up')); c.close(); } });
    throws('a stream request body needs duplex', () => new Request('http://a/', { method: 'POST', body: upload }), 'TypeError');
    const request = new Request('http://a/', { method: 'POST', body: upload, duplex: 'half' });
    same('a stream request body', [request.duplex, await request.clone().text(), await request.text()], ['half', 'up', 'up']);
    const first = new Request('http://a/', { method: 'POST', body: 'moved' });
    const second = new Request(first);
    same('a body moves to a Request made from another', [first.bodyUsed, await second.text()], [true, 'moved']);
    throws('a used request cannot be the input of another', () => new Request(first), 'TypeError');
  )JS"));
}

// The text before the comma is the type and the rest is the data. A final base64 marker counts in
// any case and with spaces around it, but 'xbase64' is no marker, so SGk stays as text. Percent
// escapes are undone before Base64: %53%47%6b becomes SGk and then 'Hi'. Missing padding is fine,
// while a character after '=' is refused. A type that cannot be parsed falls back to
// text/plain;charset=US-ASCII. Structured cloning must recognise a Blob by more than its
// prototype, since an object made from Blob.prototype comes out plain, and one Blob referenced
// twice stays one object in the copy.
TEST_F(BodiesTest, FetchReadsDataURLsAndStructuredCloneCopiesBlobs) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const urls = [
      ['data:,Hello%2C%20World!', 'text/plain;charset=US-ASCII', 'Hello, World!'],
      ['data:text/plain;base64,SGVsbG8=', 'text/plain', 'Hello'],
      ['data:TEXT/HTML;CHARSET=utf-8;BASE64,PGI+', 'text/html;charset=utf-8', '<b>'],
      ['data:;base64,SGk', 'text/plain;charset=US-ASCII', 'Hi'],
      ['data:;charset=utf-8,%E2%82%AC', 'text/plain;charset=utf-8', '\u20ac'],
      ['data:nonsense,x', 'text/plain;charset=US-ASCII', 'x'],
      ['data:text/plain,a#fragment', 'text/plain', 'a'],
      ['data:a/b; base64 ,SGk', 'a/b', 'Hi'],
      ['data:a/b;xbase64,SGk', 'a/b', 'SGk'],
      ['data:text/plain;base64,%53%47%6b', 'text/plain', 'Hi'],
    ];
    for (const [url, type, text] of urls) {
      const response = await fetch(url);
      same(url, [response.status, response.statusText, response.headers.get('content-type'), await response.text()],
           [200, 'OK', type, text]);
    }
    same("a data: response's URL has no fragment", (await fetch('data:,a#x')).url, 'data:,a');
    await rejects('a data: URL without a comma', fetch('data:text/plain'), 'TypeError');
    await rejects('bad Base64', fetch('data:;base64,SGk=x'), 'TypeError');
    const binary = await (await fetch('data:application/octet-stream;base64,AP8=')).bytes();
    same('binary data', Array.from(binary), [0, 255]);

    const file = new File(['abc'], 'f.txt', { type: 'text/plain', lastModified: 7 });
    const blob = new Blob(['xy'], { type: 'a/b' });
    const copy = structuredClone({ file, blob, again: blob });
    same('a cloned File and Blob', [copy.file.name, copy.file.lastModified, copy.file.type, await copy.file.text(),
                                    copy.blob.type, await copy.blob.text(), String(copy.file), String(copy.blob)],
         ['f.txt', 7, 'text/plain', 'abc', 'a/b', 'xy', '[object File]', '[object Blob]']);
    check('new objects, shared ones kept shared', copy.file !== file && copy.blob !== blob && copy.again === copy.blob);
    const fake = Object.create(Blob.prototype);
    check('an object that only claims to be a Blob is cloned as a plain one', !(structuredClone(fake) instanceof Blob));
    for (const [name, value] of [['FormData', new FormData()], ['a stream', new ReadableStream()]]) {
      throws('structuredClone of ' + name, () => structuredClone(value), 'DataCloneError');
    }
  )JS"));
}

}  // namespace
}  // namespace orvanta
