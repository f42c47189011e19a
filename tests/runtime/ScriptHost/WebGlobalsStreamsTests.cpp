// ReadableStream, WritableStream, TransformStream and the text and compression streams, against
// tables of cases from the Streams, Encoding and Compression standards' own algorithms.

#include "WebGlobalsScriptTest.h"

namespace orvanta {
namespace {

using StreamsTest = testing::WebScriptTest;

TEST_F(StreamsTest, ReadableStreamsQueueReadCancelAndError) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const log = [];
    const stream = new ReadableStream({
      start(c) { log.push('start ' + c.desiredSize); c.enqueue('a'); c.enqueue('b'); log.push('after ' + c.desiredSize); },
      pull(c) { log.push('pull'); c.enqueue('c'); c.close(); },
      cancel() { log.push('cancel'); },
    }, { highWaterMark: 2 });
    check('a fresh stream is not locked', !stream.locked);
    const reader = stream.getReader();
    check('a reader locks it', stream.locked);
    throws('a second reader', () => stream.getReader(), 'TypeError');
    const reads = [await reader.read(), await reader.read(), await reader.read(), await reader.read()];
    same('chunks in order, then done', reads, [{ value: 'a', done: false }, { value: 'b', done: false }, { value: 'c', done: false }, { done: true }]);
    same('start, then pull once the queue is below the mark', log, ['start 2', 'after 0', 'pull']);
    await reader.closed;
    reader.releaseLock();
    check('releasing unlocks', !stream.locked);
    await rejects('a released reader reads no more', reader.read(), 'TypeError');

    let reason;
    const cancelled = new ReadableStream({ cancel(r) { reason = r; return 'ignored'; } });
    same('cancel passes its reason and resolves with undefined', [await cancelled.cancel('why'), reason], [undefined, 'why']);
    same('a cancelled stream reads as done', await cancelled.getReader().read(), { done: true });

    const failing = new ReadableStream({ start(c) { c.enqueue(1); c.error(new RangeError('broken')); } });
    const failingReader = failing.getReader();
    await rejects('an errored stream drops its queue', failingReader.read(), 'RangeError');
    await rejects('and its reader is closed with the error', failingReader.closed, 'RangeError');
    throws('a throwing start', () => new ReadableStream({ start() { throw new SyntaxError('s'); } }), 'SyntaxError');
    await rejects('a rejecting start errors the stream', new ReadableStream({ start() { return Promise.reject(new TypeError('s')); } }).getReader().read(), 'TypeError');
    await rejects('a rejecting pull errors the stream', new ReadableStream({ pull() { return Promise.reject(new EvalError('p')); } }).getReader().read(), 'EvalError');

    const sized = new ReadableStream({ start(c) { c.enqueue('abc'); log.length = 0; log.push(c.desiredSize); } },
                                     { highWaterMark: 10, size: (chunk) => chunk.length });
    same('the size function counts towards the mark', log, [7]);
    const strategies = [
      [new CountQueuingStrategy({ highWaterMark: 3 }), 3, 1],
      [new ByteLengthQueuingStrategy({ highWaterMark: 16 }), 16, 4],
    ];
    for (const [strategy, mark, size] of strategies) {
      same(strategy.constructor.name, [strategy.highWaterMark, strategy.size(new Uint8Array(4))], [mark, size]);
    }
    check('a strategy size is one function for all', new CountQueuingStrategy({ highWaterMark: 1 }).size === new CountQueuingStrategy({ highWaterMark: 2 }).size);

    let controller;
    const plain = new ReadableStream({ start(c) { controller = c; } });
    controller.close();
    throws('enqueue after close', () => controller.enqueue(1), 'TypeError');
    throws('close twice', () => controller.close(), 'TypeError');
    const refused = [
      ['a negative highWaterMark', () => new ReadableStream({}, { highWaterMark: -1 }), 'RangeError'],
      ['a NaN highWaterMark', () => new ReadableStream({}, { highWaterMark: NaN }), 'RangeError'],
      ['an unknown type', () => new ReadableStream({ type: 'other' }), 'TypeError'],
      ['a pull that is not a function', () => new ReadableStream({ pull: 1 }), 'TypeError'],
      ['a byte stream with a size', () => new ReadableStream({ type: 'bytes' }, { size: () => 1 }), 'RangeError'],
      ['an unknown reader mode', () => new ReadableStream().getReader({ mode: 'x' }), 'TypeError'],
      ['a BYOB reader on a default stream', () => new ReadableStream().getReader({ mode: 'byob' }), 'TypeError'],
      ['a strategy without a mark', () => new CountQueuingStrategy({}), 'TypeError'],
      ['constructing a controller', () => new ReadableStreamDefaultController(), 'TypeError'],
      ['a reader of something else', () => new ReadableStreamDefaultReader({}), 'TypeError'],
    ];
    for (const [name, make, error] of refused) throws(name, make, error);
    let sizeError;
    new ReadableStream({ start(c) { try { c.enqueue(1); } catch (e) { sizeError = e.name; } } }, { size: () => -1 });
    same('a negative chunk size errors the stream', sizeError, 'RangeError');
    await rejects('cancel of a locked stream', stream.getReader() && stream.cancel(), 'TypeError');
  )JS"));
}

TEST_F(StreamsTest, ByteStreamsFillTheReadersBuffers) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    // A source that writes into the reader's buffer when there is one, and enqueues otherwise.
    function counting(total, options = {}) {
      let next = 0;
      return new ReadableStream({
        type: 'bytes', ...options,
        pull(c) {
          if (next >= total) {
            c.close();
            if (c.byobRequest) c.byobRequest.respond(0);
            return;
          }
          const request = c.byobRequest;
          if (request) {
            const n = Math.min(request.view.byteLength, total - next, 3);
            for (let i = 0; i < n; i++) request.view[i] = next++;
            request.respond(n);
          } else {
            c.enqueue(new Uint8Array([next++]));
          }
        },
      });
    }
    const reader = counting(8).getReader({ mode: 'byob' });
    const buffer = new ArrayBuffer(8);
    const first = await reader.read(new Uint8Array(buffer, 2, 4));
    same('a BYOB read fills part of the view', [first.done, Array.from(first.value), first.value.byteOffset], [false, [0, 1, 2], 2]);
    check('the buffer given is transferred', buffer.detached && first.value.buffer.byteLength === 8);
    const min = await reader.read(new Uint8Array(5), { min: 5 });
    same('min waits for enough bytes', Array.from(min.value), [3, 4, 5, 6, 7]);
    const end = await reader.read(new Uint8Array(2));
    same('the end gives an empty view of the buffer', [end.done, end.value.byteLength, end.value.buffer.byteLength], [true, 0, 2]);
    const wide = await counting(4).getReader({ mode: 'byob' }).read(new Uint16Array(2));
    same('a wider view gets whole elements', [wide.value.constructor.name, wide.value.length], ['Uint16Array', 1]);

    same('a default reader of a byte stream gets Uint8Arrays', (await readAll(counting(3))).map((c) => Array.from(c)), [[0], [1], [2]]);
    const auto = counting(4, { autoAllocateChunkSize: 16 }).getReader();
    const autoRead = await auto.read();
    same('autoAllocateChunkSize gives a default reader a buffer', [Array.from(autoRead.value), autoRead.value.buffer.byteLength], [[0, 1, 2], 16]);

    let controller;
    const manual = new ReadableStream({ type: 'bytes', start(c) { controller = c; } });
    const chunk = new Uint8Array([1, 2]);
    controller.enqueue(chunk);
    check('an enqueued chunk is transferred', chunk.byteLength === 0);
    const manualReader = manual.getReader({ mode: 'byob' });
    same('a queued chunk fills a BYOB read', Array.from((await manualReader.read(new Uint8Array(1))).value), [1]);
    same('and the rest waits in the queue', Array.from((await manualReader.read(new Uint8Array(4))).value), [2]);
    const pending = manualReader.read(new Uint8Array(new ArrayBuffer(4), 1, 2));
    const request = controller.byobRequest;
    same('a pending read shows as the byobRequest', [request.view.byteOffset, request.view.byteLength], [1, 2]);
    request.view[0] = 9;
    request.respondWithNewView(new Uint8Array(request.view.buffer, 1, 1));
    same('respondWithNewView', Array.from((await pending).value), [9]);

    const refused = [
      ['an empty chunk', () => controller.enqueue(new Uint8Array(0)), 'TypeError'],
      ['a chunk that is not a view', () => controller.enqueue([1]), 'TypeError'],
      ['an autoAllocateChunkSize of 0', () => new ReadableStream({ type: 'bytes', autoAllocateChunkSize: 0 }), 'TypeError'],
    ];
    for (const [name, make, error] of refused) throws(name, make, error);
    const byob = counting(1).getReader({ mode: 'byob' });
    await rejects('a read into an empty view', byob.read(new Uint8Array(0)), 'TypeError');
    await rejects('a min over the view', byob.read(new Uint8Array(2), { min: 3 }), 'RangeError');
    await rejects('a min of 0', byob.read(new Uint8Array(2), { min: 0 }), 'TypeError');
    // Zero-filled pages are not touched, so the refusal costs no memory.
    const big = new Uint8Array(129 * 1024 * 1024);
    controller.enqueue(new Uint8Array(big.buffer, 0, 128 * 1024 * 1024));
    throws('a queue past the 256 MiB limit', () => controller.enqueue(new Uint8Array(129 * 1024 * 1024)), 'RangeError');
  )JS"));
}

TEST_F(StreamsTest, TeePipesAndIterationCarryChunksErrorsAndCancels) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const numbers = () => ReadableStream.from([1, 2, 3]);
    const [left, right] = numbers().tee();
    same('both branches of a tee get every chunk', [await readAll(left), await readAll(right)], [[1, 2, 3], [1, 2, 3]]);
    let cancelReason;
    const source = new ReadableStream({ cancel(r) { cancelReason = r; } });
    const [a, b] = source.tee();
    const first = a.cancel('one');
    await null;
    check('cancelling one branch leaves the source', cancelReason === undefined);
    await Promise.all([first, b.cancel('two')]);
    same('cancelling both cancels the source with both reasons', cancelReason, ['one', 'two']);
    const [e1, e2] = new ReadableStream({ start(c) { c.error(new URIError('x')); } }).tee();
    await rejects('an error reaches branch 1', e1.getReader().read(), 'URIError');
    await rejects('an error reaches branch 2', e2.getReader().read(), 'URIError');
    const [byte1, byte2] = new Blob(['bytes']).stream().tee();
    const byteRead = await byte1.getReader({ mode: 'byob' }).read(new Uint8Array(2));
    const otherChunks = await readAll(byte2);
    same('a BYOB read of one byte branch fills its buffer from the source, and the other gets a copy',
         [Array.from(byteRead.value), otherChunks.every((c) => c.buffer !== byteRead.value.buffer), await new Blob(otherChunks).text()],
         [[98, 121], true, 'bytes']);
    const [byob1, byob2] = new Blob(['0123456789']).stream().tee();
    const byobReader = byob1.getReader({ mode: 'byob' });
    const byobSeen = [];
    for (let result = await byobReader.read(new Uint8Array(4)); !result.done; result = await byobReader.read(new Uint8Array(4))) {
      byobSeen.push(new TextDecoder().decode(result.value));
    }
    same('BYOB reads of a byte branch to its end, beside default reads of the other',
         [byobSeen, await new Blob(await readAll(byob2)).text()], [['0123', '4567', '89'], '0123456789']);

    async function* generate() { yield 'x'; yield 'y'; }
    const sources = [
      ['an array', ['a', 'b'], ['a', 'b']],
      ['an async generator', generate(), ['x', 'y']],
      ['a Set', new Set([1]), [1]],
      ['promises in a sync iterable', [Promise.resolve(5)], [5]],
    ];
    for (const [name, iterable, expected] of sources) same('from ' + name, await readAll(ReadableStream.from(iterable)), expected);
    throws('from something not iterable', () => ReadableStream.from({}), 'TypeError');
    let returned = false;
    const iterable = { [Symbol.asyncIterator]() { return { next: async () => ({ value: 1, done: false }), return: async () => { returned = true; return {}; } }; } };
    for await (const value of ReadableStream.from(iterable)) { void value; break; }
    check('breaking out of iteration cancels the stream, which returns the iterator', returned);
    const kept = numbers();
    for await (const value of kept.values({ preventCancel: true })) { void value; break; }
    same('preventCancel leaves the rest to read', await readAll(kept), [2, 3]);

    const written = [];
    let closed = false;
    const sink = () => new WritableStream({ write(chunk) { written.push(chunk); }, close() { closed = true; } });
    await numbers().pipeTo(sink());
    same('pipeTo writes every chunk, then closes', [written, closed], [[1, 2, 3], true]);
    closed = false;
    written.length = 0;
    await numbers().pipeTo(sink(), { preventClose: true });
    check('preventClose', written.length === 3 && !closed);
    let aborted;
    const failing = new ReadableStream({ start(c) { c.enqueue(1); c.error(new RangeError('r')); } });
    await rejects('a source error rejects the pipe', failing.pipeTo(new WritableStream({ abort(r) { aborted = r; } })), 'RangeError');
    same('and aborts the destination', errorName(aborted), 'RangeError');
    let cancelled;
    const endless = new ReadableStream({ pull(c) { c.enqueue(0); }, cancel(r) { cancelled = r; } });
    await rejects('a sink error rejects the pipe', endless.pipeTo(new WritableStream({ write() { throw new SyntaxError('w'); } })), 'SyntaxError');
    same('and cancels the source', errorName(cancelled), 'SyntaxError');
    const controller = new AbortController();
    const slow = new ReadableStream({ pull(c) { c.enqueue(0); return new Promise((resolve) => setTimeout(resolve, 5)); } });
    const piped = slow.pipeTo(new WritableStream());
    void piped;
    const abortable = new ReadableStream({ pull(c) { c.enqueue(0); return new Promise((resolve) => setTimeout(resolve, 5)); } });
    const stopped = abortable.pipeTo(new WritableStream(), { signal: controller.signal });
    setTimeout(() => controller.abort(), 20);
    await rejects('a signal aborts the pipe', stopped, 'AbortError');
    check('and the source is unlocked again', !abortable.locked);
    await rejects('pipeTo of a locked stream', (() => { const s = numbers(); s.getReader(); return s.pipeTo(new WritableStream()); })(), 'TypeError');
    await rejects('pipeTo into something else', numbers().pipeTo({}), 'TypeError');

    const doubled = numbers().pipeThrough(new TransformStream({ transform(chunk, c) { c.enqueue(chunk * 2); } }));
    same('pipeThrough gives the readable side', await readAll(doubled), [2, 4, 6]);
    throws('pipeThrough of a pair that is not one', () => numbers().pipeThrough({ readable: 1, writable: 2 }), 'TypeError');
  )JS"));
}

TEST_F(StreamsTest, WritableAndTransformStreamsKeepBackpressureAndOrder) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const log = [];
    let finishWrite;
    const stream = new WritableStream({
      write(chunk) { log.push('write ' + chunk); return new Promise((resolve) => { finishWrite = resolve; }); },
      close() { log.push('close'); },
    }, new CountQueuingStrategy({ highWaterMark: 2 }));
    const writer = stream.getWriter();
    check('a writer locks the stream', stream.locked);
    throws('a second writer', () => stream.getWriter(), 'TypeError');
    same('desiredSize starts at the mark', writer.desiredSize, 2);
    const w1 = writer.write('a');
    const w2 = writer.write('b');
    same('desiredSize drops as chunks queue', writer.desiredSize, 0);
    const closing = writer.close();
    await new Promise((resolve) => setTimeout(resolve, 0));
    same('one write at a time', log, ['write a']);
    finishWrite();
    await w1;
    await new Promise((resolve) => setTimeout(resolve, 0));
    finishWrite();
    await w2;
    await closing;
    same('writes in order, then close', log, ['write a', 'write b', 'close']);
    await rejects('a write after close', writer.write('c'), 'TypeError');
    await writer.closed;

    let abortReason;
    let signalAborted;
    const abortable = new WritableStream({
      start(c) { c.signal.addEventListener('abort', () => { signalAborted = c.signal.reason; }); },
      abort(r) { abortReason = r; },
    });
    const abortWriter = abortable.getWriter();
    await abortWriter.abort('stop');
    same('abort reaches the sink and the controller\'s signal', [abortReason, signalAborted], ['stop', 'stop']);
    same('an aborted stream refuses writes with the reason', await abortWriter.write(1).catch((e) => e), 'stop');
    let controller;
    const errored = new WritableStream({ start(c) { controller = c; } });
    const erroredWriter = errored.getWriter();
    controller.error(new RangeError('e'));
    await rejects('controller.error errors the writer', erroredWriter.closed, 'RangeError');
    await rejects('a failing write errors the stream', (async () => {
      const w = new WritableStream({ write() { throw new EvalError('w'); } }).getWriter();
      await w.write(1).catch(() => {});
      return w.closed;
    })(), 'EvalError');
    throws('a sink type', () => new WritableStream({ type: 'bytes' }), 'RangeError');

    const flushed = [];
    const transform = new TransformStream({
      transform(chunk, c) { c.enqueue(chunk.toUpperCase()); c.enqueue('|'); },
      flush(c) { flushed.push('flush'); c.enqueue('end'); },
    });
    const output = readAll(transform.readable);
    const tw = transform.writable.getWriter();
    await Promise.all([tw.write('a'), tw.write('b'), tw.close()]);
    same('a transform maps chunks and flushes at the end', [await output, flushed], [['A', '|', 'B', '|', 'end'], ['flush']]);
    same('an identity transform', await readAll(ReadableStream.from([1, 2]).pipeThrough(new TransformStream())), [1, 2]);
    const terminated = new TransformStream({ transform(chunk, c) { c.enqueue(chunk); c.terminate(); } });
    const tout = readAll(terminated.readable);
    const termWriter = terminated.writable.getWriter();
    termWriter.write('only').catch(() => {});
    same('terminate closes the readable side', await tout, ['only']);
    await rejects('and errors the writable side', termWriter.closed, 'TypeError');
    const failingTransform = new TransformStream({ transform() { throw new URIError('t'); } });
    failingTransform.writable.getWriter().write(1).catch(() => {});
    await rejects('a throwing transform errors the readable side', failingTransform.readable.getReader().read(), 'URIError');
    let cancelled;
    const cancellable = new TransformStream({ cancel(r) { cancelled = r; } });
    await cancellable.readable.cancel('enough');
    same('cancelling the readable side reaches the transformer', cancelled, 'enough');
    same('and errors the writable side with the reason', await cancellable.writable.getWriter().closed.catch((e) => e), 'enough');
  )JS"));
}

TEST_F(StreamsTest, TextStreamsKeepCharactersSplitAcrossChunks) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const encode = async (chunks) => {
      const out = await readAll(ReadableStream.from(chunks).pipeThrough(new TextEncoderStream()));
      return out.flatMap((c) => Array.from(c));
    };
    const encodings = [
      ['plain', ['ab', 'c'], [0x61, 0x62, 0x63]],
      ['a surrogate pair split across chunks', ['\uD83D', '\uDE42'], [0xF0, 0x9F, 0x99, 0x82]],
      ['a lone lead at the end', ['a\uD83D'], [0x61, 0xEF, 0xBF, 0xBD]],
      ['a lead followed by no trail', ['\uD83D', 'x'], [0xEF, 0xBF, 0xBD, 0x78]],
      ['empty chunks give nothing', ['', ''], []],
    ];
    for (const [name, chunks, expected] of encodings) same('encode ' + name, await encode(chunks), expected);
    same('TextEncoderStream', [new TextEncoderStream().encoding, new TextEncoderStream().readable instanceof ReadableStream], ['utf-8', true]);

    const decode = async (chunks, options) => (await readAll(ReadableStream.from(chunks).pipeThrough(new TextDecoderStream('utf-8', options)))).join('');
    const decodings = [
      ['a character split in three', [bytes(0xE2), bytes(0x82), bytes(0xAC)], '\u20ac'],
      ['a BOM dropped', [bytes(0xEF, 0xBB), bytes(0xBF, 0x41)], 'A'],
      ['an end cut short', [bytes(0x41, 0xE2, 0x82)], 'A\uFFFD'],
      ['an ArrayBuffer and a DataView', [bytes(0x41).buffer, new DataView(bytes(0x42).buffer)], 'AB'],
    ];
    for (const [name, chunks, expected] of decodings) same('decode ' + name, await decode(chunks), expected);
    same('decode with ignoreBOM', await decode([bytes(0xEF, 0xBB, 0xBF)], { ignoreBOM: true }), '\uFEFF');
    await rejects('fatal refuses bad bytes', decode([bytes(0xFF)], { fatal: true }), 'TypeError');
    await rejects('a chunk that is not bytes', decode(['text']), 'TypeError');
    const decoder = new TextDecoderStream('UTF8', { fatal: true });
    same('TextDecoderStream', [decoder.encoding, decoder.fatal, decoder.ignoreBOM], ['utf-8', true, false]);
  )JS"));
}

TEST_F(StreamsTest, CompressionStreamsRoundTripOverZlibAndRefuseBadData) {
  EXPECT_NO_SCRIPT_FAILURES(failuresOf(R"JS(
    const run = async (stream, chunks) => {
      const out = await readAll(ReadableStream.from(chunks).pipeThrough(stream));
      return new Uint8Array(await new Blob(out).arrayBuffer());
    };
    const text = 'The quick brown fox jumps over the lazy dog. '.repeat(200);
    const headers = [['gzip', [0x1F, 0x8B, 0x08]], ['deflate', [0x78, 0x9C]], ['deflate-raw', []]];
    for (const [format, header] of headers) {
      const packed = await run(new CompressionStream(format), [utf8(text.slice(0, 100)), utf8(text.slice(100))]);
      same(format + ' starts with its header', Array.from(packed.subarray(0, header.length)), header);
      check(format + ' compresses', packed.length < text.length / 10);
      const pieces = [packed.subarray(0, 7), packed.subarray(7, 8), packed.subarray(8)];
      same(format + ' round trip, in pieces', new TextDecoder().decode(await run(new DecompressionStream(format), pieces)), text);
    }
    same('empty input', Array.from(await run(new DecompressionStream('gzip'), [await run(new CompressionStream('gzip'), [])])), []);
    // "a" deflated by any conforming encoder with a fixed Huffman block.
    same('known raw deflate bytes', new TextDecoder().decode(await run(new DecompressionStream('deflate-raw'), [bytes(0x4B, 0x04, 0x00)])), 'a');

    const gzip = await run(new CompressionStream('gzip'), [utf8('hello')]);
    const corrupt = gzip.slice();
    corrupt[corrupt.length - 5] ^= 0xFF;
    const bad = [
      ['not gzip at all', 'gzip', [utf8('plain text')]],
      ['a wrong checksum', 'gzip', [corrupt]],
      ['cut short', 'gzip', [gzip.subarray(0, gzip.length - 3)]],
      ['data after the end', 'gzip', [gzip, bytes(0)]],
      ['data after the end in a later chunk', 'gzip', [gzip, bytes(1, 2)]],
      ['gzip read as deflate', 'deflate', [gzip]],
      ['a chunk that is not bytes', 'gzip', ['text']],
    ];
    for (const [name, format, chunks] of bad) await rejects(name, run(new DecompressionStream(format), chunks), 'TypeError');
    for (const format of ['zip', 'GZIP', '']) throws('the format ' + show(format), () => new CompressionStream(format), 'TypeError');
    throws('no format', () => new DecompressionStream(), 'TypeError');

    // A small input that would decompress past the 256 MiB limit errors the stream.
    const zeros = new Uint8Array(1 << 20);
    const bomb = new CompressionStream('deflate-raw');
    const bombWriter = bomb.writable.getWriter();
    const bombBytes = readAll(bomb.readable);
    for (let i = 0; i < 257; i++) bombWriter.write(zeros);
    bombWriter.close();
    const packedBomb = await bombBytes;
    check('the bomb is small', packedBomb.reduce((n, c) => n + c.byteLength, 0) < (1 << 20));
    let seen = 0;
    const sink = new WritableStream({ write(chunk) { seen += chunk.byteLength; } });
    await rejects('decompressing past the limit', ReadableStream.from(packedBomb).pipeThrough(new DecompressionStream('deflate-raw')).pipeTo(sink), 'RangeError');
    check('stopped at the limit', seen <= 256 * 1024 * 1024);
  )JS"));
}

}  // namespace
}  // namespace orvanta
