// The zlib side of CompressionStream and DecompressionStream: one z_stream per stream, owned by
// a script object and ended when the object is collected. The script side turns the failure
// codes into the standard's errors.

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "ScriptHost/WebGlobals.h"
#include "ScriptInterface/ScriptValue.h"

namespace orvanta::web {

namespace {

// What a push or an end gives back instead of bytes.
enum Failure : int {
  kCorrupt = 1,     // not data of the stream's format
  kTrailing = 2,    // bytes after the end of the compressed data
  kTooLarge = 3,    // the output would pass the value limit
  kTruncated = 4,   // the input ended before the compressed data did
  kOutOfMemory = 5,
};

struct ZStream {
  z_stream z{};
  bool compress = false;
  bool ready = false;
  bool ended = false;    // the decompressor saw the end of the data
  std::size_t produced = 0;
  ~ZStream() {
    if (!ready) return;
    if (compress)
      deflateEnd(&z);
    else
      inflateEnd(&z);
  }
};

JSClassRef zstreamClass() {
  static JSClassRef made = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "ZlibStream";
    definition.finalize = [](JSObjectRef object) {
      delete static_cast<ZStream*>(JSObjectGetPrivate(object));
    };
    return JSClassCreate(&definition);
  }();
  return made;
}

ZStream* streamOf(const NativeCall& call) {
  JSValueRef handle = call.arg(0);
  if (!JSValueIsObjectOfClass(call.ctx, handle, zstreamClass())) return nullptr;
  return static_cast<ZStream*>(JSObjectGetPrivate(const_cast<JSObjectRef>(handle)));
}

// The window bits zlib takes for each of the standard's formats, or 0 for an unknown one.
int windowBits(int format) {
  switch (format) {
    case 0: return 15 + 16;  // gzip
    case 1: return 15;       // deflate (zlib wrapper)
    case 2: return -15;      // deflate-raw
    default: return 0;
  }
}

// A growing malloc'd buffer handed to the script as it stands.
struct Output {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  ~Output() { std::free(data); }
  bool reserve(std::size_t more) {
    if (capacity - size >= more) return true;
    std::size_t next = capacity ? capacity * 2 : 16384;
    while (next - size < more) next *= 2;
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data, next));
    if (!grown) return false;
    data = grown;
    capacity = next;
    return true;
  }
};

// Runs the stream over `input` (or over nothing, to finish) and collects what comes out.
int run(ZStream& s, const std::uint8_t* input, std::size_t size, bool finish, Output& out) {
  s.z.next_in = const_cast<Bytef*>(input);
  s.z.avail_in = static_cast<uInt>(size);
  const std::size_t step = s.compress ? deflateBound(&s.z, static_cast<uLong>(size)) + 64 : 65536;
  for (;;) {
    if (!out.reserve(step)) return kOutOfMemory;
    s.z.next_out = out.data + out.size;
    s.z.avail_out = static_cast<uInt>(out.capacity - out.size);
    const uInt before = s.z.avail_out;
    int status;
    if (s.compress) {
      status = deflate(&s.z, finish ? Z_FINISH : Z_NO_FLUSH);
    } else {
      status = inflate(&s.z, Z_NO_FLUSH);
    }
    const std::size_t made = before - s.z.avail_out;
    out.size += made;
    s.produced += made;
    if (s.produced > kMaxScriptValueBytes) return kTooLarge;
    if (s.compress) {
      if (status == Z_STREAM_END) return 0;
      if (status != Z_OK && status != Z_BUF_ERROR) return kCorrupt;
      if (!finish && s.z.avail_in == 0 && s.z.avail_out != 0) return 0;
      continue;
    }
    if (status == Z_STREAM_END) {
      s.ended = true;
      return s.z.avail_in == 0 ? 0 : kTrailing;
    }
    if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_STREAM_ERROR) return kCorrupt;
    if (status == Z_MEM_ERROR) return kOutOfMemory;
    // Z_OK or Z_BUF_ERROR: more room needed, or all input taken.
    if (s.z.avail_in == 0 && s.z.avail_out != 0) return finish ? kTruncated : 0;
  }
}

JSValueRef result(const NativeCall& call, int failure, Output& out) {
  if (failure) return JSValueMakeNumber(call.ctx, failure);
  // An empty array still owns a buffer of its own, so it is never a null pointer.
  if (!out.data && !out.reserve(1)) return JSValueMakeNumber(call.ctx, kOutOfMemory);
  return adoptAsUint8Array(call.ctx, std::exchange(out.data, nullptr), out.size, call.exception);
}

}  // namespace

// zlibOpen(format, compress) -> a handle; format 0 gzip, 1 deflate, 2 deflate-raw.
JSValueRef zlibOpen(const NativeCall& call) {
  const int bits = windowBits(static_cast<int>(JSValueToNumber(call.ctx, call.arg(0), nullptr)));
  if (bits == 0) return throwTypeError(call, "zlibOpen: unknown format");
  auto stream = std::make_unique<ZStream>();
  stream->compress = JSValueToBoolean(call.ctx, call.arg(1));
  const int status = stream->compress
                         ? deflateInit2(&stream->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, bits, 8,
                                        Z_DEFAULT_STRATEGY)
                         : inflateInit2(&stream->z, bits);
  if (status != Z_OK) return throwTypeError(call, "zlib could not start a stream");
  stream->ready = true;
  return JSObjectMake(call.ctx, zstreamClass(), stream.release());
}

// zlibPush(handle, Uint8Array) -> the bytes that came out, or a failure code.
JSValueRef zlibPush(const NativeCall& call) {
  ZStream* stream = streamOf(call);
  ViewBytes input;
  if (!stream || !typedArrayBytes(call.ctx, call.arg(1), input))
    return throwTypeError(call, "zlibPush: not a stream and bytes");
  Output out;
  // Bytes after the end of the data are an error even when they come in a later chunk.
  if (stream->ended) return result(call, input.size ? kTrailing : 0, out);
  if (!input.data) return result(call, 0, out);
  return result(call, run(*stream, input.data, input.size, false, out), out);
}

// zlibEnd(handle) -> the last bytes, or a failure code (a decompression cut short is one).
JSValueRef zlibEnd(const NativeCall& call) {
  ZStream* stream = streamOf(call);
  if (!stream) return throwTypeError(call, "zlibEnd: not a stream");
  Output out;
  if (!stream->compress && stream->ended) return result(call, 0, out);
  return result(call, run(*stream, nullptr, 0, true, out), out);
}

}  // namespace orvanta::web
