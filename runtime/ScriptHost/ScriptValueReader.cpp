/*
 * Flattens one script value into a tape and reads that tape back from front to back. The embedded
 * function walks the value inside the engine and returns an array of nine slots: tags, numbers,
 * joined text, values left to native code, a failure, and the counts that go with them.
 * makeScriptValueReader compiles it; ScriptValueTape::read calls it, keeps the result alive and
 * checks the slots. After that the next and peek methods move separate cursors over tags, numbers
 * and natives, while a text is found through two numbers. A tag decides what is taken from the
 * other streams, so a caller must take exactly what each tag announces, in order, or later values
 * come out misread.
 */
#include "ScriptHost/ScriptValueReader.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "ScriptHost/ScriptValueConversion.h"

namespace orvanta {

namespace {

// A sparse array can claim billions of elements; far more than any call passes.
constexpr double kMaxLength = 1 << 24;
// More tags or numbers than any tape of a value the engine can hold.
constexpr double kMaxTape = 1ull << 40;
// Longer strings are left to native code, one at a time, rather than copied into the text.
constexpr double kLongText = 1 << 16;

// Reads each getter and each Proxy trap once, in the order a property-by-property read would,
// and stops at the first value it refuses. Everything it calls comes from the intrinsics, taken
// from the context before any script ran, and it writes only to typed arrays and objects without a prototype, so a script
// that replaces built-ins or defines setters on prototypes changes nothing here.
const char* const kReaderSource = R"JS((function (intrinsics, MAX_DEPTH, MAX_LENGTH, LONG_TEXT, REPEATED_TEXT) {
  'use strict';
  const getPrototypeOf = intrinsics.getPrototypeOf;
  const keysOf = intrinsics.keys;
  const isArray = intrinsics.isArray;
  const isView = intrinsics.isView;
  const apply = intrinsics.apply;
  const objectPrototype = intrinsics.objectPrototype;
  const bufferLength = intrinsics.bufferLength;
  const Bytes = intrinsics.Bytes;
  const Numbers = intrinsics.Numbers;
  const NULL = 0, FALSE = 1, TRUE = 2, NUMBER = 3, TEXT = 4, LIST = 5, DICTIONARY = 6, NATIVE = 7;
  const SAME_KEYS = 8;
  // Strings worth sending once however often they come: keys, and values this long or longer.
  const RECENT = 8;
  const CHUNK = 1 << 16;
  const STOP = {};
  // What a read that throws was reading, and so what the failure says.
  const OBJECT = 'an object that could not be read';
  const PROPERTIES = 'an object whose properties could not be read';
  const LENGTH = 'an array that is too long or could not be read';
  const ELEMENTS = 'an array whose elements could not be read';

  function fail(s, what) {
    s.failure = what;
    throw STOP;
  }
  // A full array is followed by another rather than copied into one twice its size: a long list
  // then touches its memory once. Each is twice the one before, up to CHUNK elements.
  function next(full, Type) {
    return new Type(full.length < CHUNK ? full.length * 2 : full.length);
  }
  function tag(s, t) {
    if (s.tagAt === s.tags.length) {
      s.tagsBefore += s.tagAt;
      s.tags = next(s.tags, Bytes);
      s.tagChunks[s.tagChunkCount++] = s.tags;
      s.tagAt = 0;
    }
    s.tags[s.tagAt++] = t;
  }
  function number(s, n) {
    if (s.numberAt === s.numbers.length) {
      s.numbersBefore += s.numberAt;
      s.numbers = next(s.numbers, Numbers);
      s.numberChunks[s.numberChunkCount++] = s.numbers;
      s.numberAt = 0;
    }
    s.numbers[s.numberAt++] = n;
  }
  function text(s, string, repeats) {
    if (repeats) {
      for (let i = 0; i < RECENT; i++) {
        if (s.recent[i] === string) {
          number(s, s.recentAt[i]);
          number(s, string.length);
          return;
        }
      }
      s.recent[s.recentNext] = string;
      s.recentAt[s.recentNext] = s.textLength;
      s.recentNext = (s.recentNext + 1) % RECENT;
    }
    number(s, s.textLength);
    number(s, string.length);
    s.text += string;
    s.textLength += string.length;
  }
  function native(s, value) {
    tag(s, NATIVE);
    s.natives[s.nativeCount++] = value;
  }

  // Looks at the value's internal slots, not at a prototype a script could fake; runs no trap.
  function isArrayBuffer(value) {
    try {
      apply(bufferLength, value, []);
      return true;
    } catch (_) {
      return false;
    }
  }

  // Whether two key lists hold the same keys in the same order.
  function sameKeys(a, b) {
    const count = a.length;
    if (b.length !== count) return false;
    for (let i = 0; i < count; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // Returns the keys of a plain object it wrote, and null for anything else. `previousKeys`, for
  // an element of an array, are those of the element before it: an object with the same keys is
  // written as its values alone.
  function walk(s, value, depth, previousKeys) {
    switch (typeof value) {
      case 'undefined': tag(s, NULL); return null;
      case 'boolean': tag(s, value ? TRUE : FALSE); return null;
      case 'number': tag(s, NUMBER); number(s, value); return null;
      case 'string':
        if (value.length > LONG_TEXT) {
          native(s, value);
        } else {
          tag(s, TEXT);
          text(s, value, value.length >= REPEATED_TEXT);
        }
        return null;
      case 'object':
        if (value === null) {
          tag(s, NULL);
          return null;
        }
        break;
      default:  // functions, symbols and BigInts
        native(s, value);
        return null;
    }
    if (depth >= MAX_DEPTH) fail(s, 'objects nested too deeply (or a cycle)');
    // Typed arrays and buffers are native code's to copy or refuse.
    if (isView(value)) {
      native(s, value);
      return null;
    }
    s.reading = OBJECT;
    const array = isArray(value);
    s.reading = null;
    if (array) {
      // A Proxy of an array counts as one, as it does for Array.isArray: its length and
      // elements come from its traps, read once each.
      s.reading = LENGTH;
      const length = value.length;
      s.reading = null;
      if (typeof length !== 'number' || !(length >= 0) || length > MAX_LENGTH) fail(s, LENGTH);
      const whole = length - (length % 1);
      tag(s, LIST);
      number(s, whole);
      let previous = null;
      for (let i = 0; i < whole; i++) {
        s.reading = ELEMENTS;
        const element = value[i];
        s.reading = null;
        previous = walk(s, element, depth + 1, previous);
      }
      return null;
    }
    s.reading = OBJECT;
    const prototype = getPrototypeOf(value);
    s.reading = null;
    if (prototype !== objectPrototype && prototype !== null) {
      if (isArrayBuffer(value)) {
        native(s, value);
        return null;
      }
      fail(s, 'an object that is not a plain object');
    }
    s.reading = PROPERTIES;
    const keys = keysOf(value);
    s.reading = null;
    const count = keys.length;
    if (count > MAX_LENGTH) fail(s, 'an object with too many properties');
    // A buffer whose prototype was replaced looks plain, and has no keys of its own.
    if (count === 0 && isArrayBuffer(value)) {
      native(s, value);
      return null;
    }
    const repeated = previousKeys !== null && sameKeys(keys, previousKeys);
    if (repeated) {
      tag(s, SAME_KEYS);
    } else {
      tag(s, DICTIONARY);
      number(s, count);
    }
    for (let i = 0; i < count; i++) {
      const key = keys[i];
      s.reading = PROPERTIES;
      const element = value[key];
      s.reading = null;
      if (!repeated) text(s, key, true);
      walk(s, element, depth + 1, null);
    }
    return keys;
  }

  return function read(value, depth) {
    const tags = new Bytes(64), numbers = new Numbers(32);
    const s = {
      tags, tagAt: 0, tagsBefore: 0, tagChunks: { __proto__: null, 0: tags }, tagChunkCount: 1,
      numbers, numberAt: 0, numbersBefore: 0, numberChunks: { __proto__: null, 0: numbers },
      numberChunkCount: 1, text: '', textLength: 0,
      recent: [null, null, null, null, null, null, null, null], recentAt: [0, 0, 0, 0, 0, 0, 0, 0],
      recentNext: 0, natives: { __proto__: null }, nativeCount: 0, reading: null, failure: null,
    };
    try {
      walk(s, value, depth, null);
    } catch (error) {
      // A getter or a trap threw, or the value is past the engine's limits on strings or arrays.
      if (error !== STOP) s.failure = s.reading === null ? 'more data than can be passed at once' : s.reading;
    }
    return [s.tagChunks, s.tagsBefore + s.tagAt, s.numberChunks, s.numbersBefore + s.numberAt,
            s.text, s.natives, s.failure, s.tagChunkCount, s.numberChunkCount];
  };
}))JS";

// A typed array's elements, if `value` is one of `type`.
template <class T>
const T* elementsOf(JSContextRef ctx, JSValueRef value, JSTypedArrayType type,
                    std::size_t& length) {
  // The value must be known to be an object before it is cast to JSObjectRef for the typed array
  // calls.
  if (!value || !JSValueIsObject(ctx, value)) return nullptr;
  auto object = const_cast<JSObjectRef>(value);
  // The element type must match exactly, because the bytes are reinterpreted as T below: a
  // Float64Array read as bytes would give eight bogus tags for each number.
  if (JSValueGetTypedArrayType(ctx, object, nullptr) != type) return nullptr;
  auto* base =
      static_cast<const std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, object, nullptr));
  // `length` is written only past this point, so on null the caller still has the value it passed
  // in.
  if (!base) return nullptr;
  length = JSObjectGetTypedArrayLength(ctx, object, nullptr);
  // The pointer is taken as the start of the backing buffer, so a view that begins partway into it
  // needs its own byte offset added.
  return reinterpret_cast<const T*>(base + JSObjectGetTypedArrayByteOffset(ctx, object, nullptr));
}

// The typed arrays of `type` that `arrays` holds at 0 to `count` - 1; empty if any is not one.
template <class T>
std::vector<std::pair<const T*, std::size_t>> arraysOf(JSContextRef ctx, JSValueRef arrays,
                                                       JSValueRef count, JSTypedArrayType type) {
  std::vector<std::pair<const T*, std::size_t>> found;
  // A missing count becomes 0 and one that is not a number becomes NaN. Both fail the range test
  // below, which is phrased so that NaN is refused too.
  const double n = count ? JSValueToNumber(ctx, count, nullptr) : 0;
  if (!arrays || !JSValueIsObject(ctx, arrays) || !(n >= 1 && n <= kMaxTape)) return found;
  auto object = const_cast<JSObjectRef>(arrays);
  for (unsigned i = 0; i < static_cast<unsigned>(n); ++i) {
    std::size_t length = 0;
    // These pointers are borrowed from the engine. They stay good after this call because read has
    // protected the result that holds the arrays.
    const T* elements =
        elementsOf<T>(ctx, JSObjectGetPropertyAtIndex(ctx, object, i, nullptr), type, length);
    // One wrong entry discards the arrays already found. Run::start refuses an empty list, so the
    // whole tape is then refused rather than read with a gap.
    if (!elements) return {};
    found.emplace_back(elements, length);
  }
  return found;
}

}  // namespace

JSObjectRef makeScriptValueReader(JSContextRef ctx, JSObjectRef intrinsics, JSValueRef* exception) {
  // The source is one parenthesised function expression, so evaluating it gives a factory and
  // reads nothing yet. Calling the factory binds the built-ins and limits, and returns the inner
  // `read` function, which keeps them in its closure for later calls.
  JSString source(kReaderSource);
  JSValueRef factory = JSEvaluateScript(ctx, source.get(), nullptr, nullptr, 1, exception);
  // *exception is tested along with the result, so the caller must pass a pointer that is not null
  // and points to null at the start; an exception left there earlier would count as a failure
  // here.
  if (!factory || *exception || !JSValueIsObject(ctx, factory)) return nullptr;
  // The order must match the factory's parameters: intrinsics, MAX_DEPTH, MAX_LENGTH, LONG_TEXT,
  // REPEATED_TEXT. They are positional, so a swap would silently exchange limits.
  JSValueRef arguments[] = {
      intrinsics,
      JSValueMakeNumber(ctx, kMaxScriptValueDepth),
      JSValueMakeNumber(ctx, kMaxLength),
      JSValueMakeNumber(ctx, kLongText),
      JSValueMakeNumber(ctx, static_cast<double>(kRepeatedTextLength)),
  };
  JSValueRef reader = JSObjectCallAsFunction(ctx, const_cast<JSObjectRef>(factory), nullptr,
                                             std::size(arguments), arguments, exception);
  if (!reader || *exception || !JSValueIsObject(ctx, reader)) return nullptr;
  // The function is returned without being protected, so the caller has to keep it alive between
  // uses.
  return const_cast<JSObjectRef>(reader);
}

ScriptValueTape::~ScriptValueTape() {
  // result_ is null when read was not called or failed before it had a result. The context must
  // still exist here, so a tape has to go before its context does.
  if (result_) JSValueUnprotect(ctx_, result_);
}

// Use a tape for one read, since the native cursor and the remembered text are not set back here.
// `depth` continues the caller's count: with 60, objects at levels 60 to 63 are walked and one at
// level 64 is refused, because the limit is 64.
bool ScriptValueTape::read(JSContextRef ctx, JSObjectRef reader, JSValueRef value, int depth,
                           std::string& failure) {
  ctx_ = ctx;
  JSValueRef exception = nullptr;
  JSValueRef arguments[] = {value, JSValueMakeNumber(ctx, depth)};
  JSValueRef result =
      reader ? JSObjectCallAsFunction(ctx, reader, nullptr, 2, arguments, &exception) : nullptr;
  // A null reader ends here too, as it leaves the result null. What a getter or a trap throws is
  // caught inside the script function and arrives as the failure slot instead.
  if (exception || !result || !JSValueIsObject(ctx, result)) {
    failure = "an object that could not be read";
    return false;
  }
  // Protected before any slot is read. The tape keeps raw pointers into these arrays, which the
  // collector cannot see, and this one protection covers everything reachable from the result.
  JSValueProtect(ctx, result);
  result_ = result;
  auto slots = const_cast<JSObjectRef>(result);
  auto slot = [&](unsigned index) {
    return JSObjectGetPropertyAtIndex(ctx, slots, index, nullptr);
  };

  // Slot 6 is null after a complete walk and a string after a refusal. It is tested before the
  // other slots because a refused walk stops partway and leaves a tape that is cut short.
  JSValueRef refused = slot(6);
  if (refused && JSValueIsString(ctx, refused)) {
    failure = JSString::adopt(JSValueToStringCopy(ctx, refused, nullptr)).utf8();
    return false;
  }
  const double tagCount = JSValueToNumber(ctx, slot(1), nullptr);
  const double numberCount = JSValueToNumber(ctx, slot(3), nullptr);
  JSValueRef text = slot(4);
  JSValueRef natives = slot(5);
  // The totals are range checked before they are cast, as casting NaN or a negative double to an
  // unsigned type is undefined. Slots 7 and 8 say how many arrays there are; start then checks
  // that those arrays really hold the totals in slots 1 and 3.
  if (!(tagCount >= 0 && tagCount <= kMaxTape) || !(numberCount >= 0 && numberCount <= kMaxTape) ||
      !tags_.start(arraysOf<std::uint8_t>(ctx, slot(0), slot(7), kJSTypedArrayTypeUint8Array),
                   static_cast<std::size_t>(tagCount)) ||
      !numbers_.start(arraysOf<double>(ctx, slot(2), slot(8), kJSTypedArrayTypeFloat64Array),
                      static_cast<std::size_t>(numberCount)) ||
      !text || !JSValueIsString(ctx, text) || !natives || !JSValueIsObject(ctx, natives)) {
    failure = "an object that could not be read";
    return false;
  }
  // text_ owns this copy and characters_ points into it. Length and positions count UTF-16 units
  // on both sides, so the script's string.length values can be used as offsets unchanged.
  text_ = JSString::adopt(JSValueToStringCopy(ctx, text, nullptr));
  textLength_ = text_ ? JSStringGetLength(text_.get()) : 0;
  characters_ = textLength_ ? JSStringGetCharactersPtr(text_.get()) : nullptr;
  natives_ = const_cast<JSObjectRef>(natives);
  return true;
}

template <class T>
bool ScriptValueTape::Run<T>::start(std::vector<std::pair<const T*, std::size_t>> arrays,
                                    std::size_t count) {
  // Trims each array to the part that was written. Tag arrays begin at 64 elements and double, so
  // 100 tags arrive in arrays of 64 and 128, which become lengths 64 and 36.
  std::size_t held = 0;
  for (auto& [elements, length] : arrays) {
    // Only the last is part full; the reader starts another only once one is full.
    length = std::min(length, count - held);
    held += length;
  }
  // `held` cannot pass `count`, so a difference means the arrays hold too little. The empty test
  // also covers a count of 0, where arrays_[0] below would otherwise not exist.
  if (held != count || arrays.empty()) return false;
  arrays_ = std::move(arrays);
  array_ = 0;
  at_ = arrays_[0].first;
  end_ = at_ + arrays_[0].second;
  left_ = count;
  return true;
}

template <class T>
bool ScriptValueTape::Run<T>::peekFurther(T& value, std::size_t ahead) const {
  // Makes `ahead` relative to the array after the current one. peek calls this only when `ahead`
  // reaches past the current array, so the subtraction cannot wrap. With one number left here and
  // `ahead` 1, it becomes 0, the first element of the next array.
  ahead -= static_cast<std::size_t>(end_ - at_);
  for (std::size_t a = array_ + 1; a < arrays_.size(); ++a) {
    if (ahead < arrays_[a].second) {
      value = arrays_[a].first[ahead];
      return true;
    }
    ahead -= arrays_[a].second;
  }
  return false;
}

template <class T>
void ScriptValueTape::Run<T>::skipFurther(std::size_t count) {
  // The count must not exceed left(), because array_ is advanced without a bounds check. Skipping
  // 3 with 1 left takes that one, moves to the next array and takes 2 there.
  while (count > 0) {
    // The move happens only when more is to be taken. A cursor that has used up an array therefore
    // rests at its end, and peek reaches the next element through peekFurther.
    if (at_ == end_) {
      ++array_;
      at_ = arrays_[array_].first;
      end_ = at_ + arrays_[array_].second;
    }
    const std::size_t step = std::min(count, static_cast<std::size_t>(end_ - at_));
    at_ += step;
    left_ -= step;
    count -= step;
  }
}

bool ScriptValueTape::peekTag(Tag& tag) const {
  std::uint8_t next = 0;
  // sameKeys is the highest tag, so a larger byte is refused before the cast to Tag.
  if (!tags_.peek(next) || next > static_cast<std::uint8_t>(Tag::sameKeys)) return false;
  tag = static_cast<Tag>(next);
  return true;
}

bool ScriptValueTape::nextTag(Tag& tag) {
  // On failure the cursor stays where it was, whether the tags ran out or the next byte is no
  // known tag.
  if (!peekTag(tag)) return false;
  tags_.skip(1);
  return true;
}

bool ScriptValueTape::nextNumber(double& number) {
  if (!numbers_.peek(number)) return false;
  numbers_.skip(1);
  return true;
}

bool ScriptValueTape::nextCount(std::size_t& count) {
  double number = 0;
  // The number is already taken when one of these tests fails, so the caller cannot go back and
  // read it as something else. NaN fails the range test.
  if (!nextNumber(number) || !(number >= 0 && number <= kMaxLength) || std::trunc(number) != number)
    return false;
  count = static_cast<std::size_t>(number);
  return true;
}

bool ScriptValueTape::nextText(std::string& text) {
  double start = 0, size = 0;
  // A text is two numbers, start then size, both checked before the casts below. Their sum must
  // stay within the text: start 5 with size 3 needs at least 8 units. An infinite value fails that
  // last test.
  if (!nextNumber(start) || !nextNumber(size) || !(start >= 0) || !(size >= 0) ||
      std::trunc(start) != start || std::trunc(size) != size ||
      start + size > static_cast<double>(textLength_))
    return false;
  // Set for short texts as well, so lastTextPlace describes the latest text even when it was not
  // worth remembering.
  place_ = {static_cast<std::size_t>(start), static_cast<std::size_t>(size)};
  const bool repeatable = place_.size >= kRepeatedTextLength;
  // The joined text does not change during the tape's life, so the same place means the same
  // characters. lastPlace_ begins with size 0, which no repeatable text has, so it cannot match
  // before something is stored.
  if (repeatable && place_ == lastPlace_) {
    text = lastText_;
    return true;
  }
  // characters_ is null when the joined text is empty, so a text of size 0 must not reach the
  // conversion.
  text = place_.size > 0 ? utf16ToUtf8(characters_ + place_.start, place_.size) : std::string();
  // Shorter texts leave the remembered one in place, so short keys between two meetings of a long
  // text do not cost it a second conversion.
  if (repeatable) {
    lastPlace_ = place_;
    lastText_ = text;
  }
  return true;
}

bool ScriptValueTape::nextTextIfAt(TextPlace place) {
  // Everything is peeked before anything is skipped, so on false the tape is untouched and the
  // caller can read the value in the ordinary way. Equal characters written at another place do
  // not match: the reader looks back over eight recent texts, and one that has dropped out is
  // written again.
  std::uint8_t tag = 0;
  double start = 0, size = 0;
  if (!tags_.peek(tag) || tag != static_cast<std::uint8_t>(Tag::text) || !numbers_.peek(start) ||
      !numbers_.peek(size, 1) || start != static_cast<double>(place.start) ||
      size != static_cast<double>(place.size))
    return false;
  tags_.skip(1);
  numbers_.skip(2);
  return true;
}

JSValueRef ScriptValueTape::nextNative() {
  // The index moves on even when the read fails. The natives object has no prototype, so an index
  // past its end gives undefined rather than something a script put on a prototype.
  JSValueRef exception = nullptr;
  JSValueRef value = JSObjectGetPropertyAtIndex(ctx_, natives_, native_++, &exception);
  // Undefined is never left to native code, so it means the reader wrote fewer than it said.
  return exception || !value || JSValueIsUndefined(ctx_, value) ? nullptr : value;
}

}  // namespace orvanta
