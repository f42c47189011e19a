#pragma once
// Reading a script's objects and arrays in one call into the engine. Every call from native code
// into JavaScriptCore takes the engine's lock, and inside a native function that lock has been
// dropped, so reading a list of 100,000 small objects property by property costs far more than
// the work done with it. The reader is a script function that walks the value where property
// reads are cheap and hands back a tape: its structure and numbers in typed arrays, all of its
// short strings as one text, and the few values native code must look at itself (typed arrays,
// functions, symbols, BigInts, long strings). JS thread only.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ScriptHost/JSHandles.h"

namespace orvanta {

// Texts this long or longer are worth sending once: the reader writes one it met lately once and
// points to it again, the tape converts it once, and records keep once one that every record has.
inline constexpr std::size_t kRepeatedTextLength = 16;

// Makes the reader from `intrinsics` (ConversionContext's built-ins, so that the ones it keeps,
// Object.getPrototypeOf, Object.keys, Object.prototype, are the context's own); once per context.
// Returns null with *exception set on failure.
JSObjectRef makeScriptValueReader(JSContextRef ctx, JSObjectRef intrinsics,
                                  JSValueRef* exception);

// What the reader made of one value, read front to back.
class ScriptValueTape {
 public:
  enum class Tag : std::uint8_t {
    null = 0,        // null or undefined
    falseValue = 1,  //
    trueValue = 2,   //
    number = 3,      // the number follows
    text = 4,        // a string: its place in the text follows
    list = 5,        // an array: its length follows, then its elements
    dictionary = 6,  // a plain object: its count follows, then each key (as text) and value
    native = 7,      // the next of the values left to native code
    sameKeys = 8,    // an element of a list, a plain object with the keys of the element before
                     // it, in the same order: its values follow
  };

  ScriptValueTape() = default;
  ~ScriptValueTape();
  ScriptValueTape(const ScriptValueTape&) = delete;
  ScriptValueTape& operator=(const ScriptValueTape&) = delete;

  // Runs `reader` over `value`, which is nested `depth` levels deep. False with `failure` set to
  // the kind of value that was refused.
  bool read(JSContextRef ctx, JSObjectRef reader, JSValueRef value, int depth,
            std::string& failure);

  // Each is false once the tape holds no more of its kind.
  bool nextTag(Tag& tag);
  bool peekTag(Tag& tag) const;
  bool nextCount(std::size_t& count);  // a length or count: a whole number up to 2^24
  bool nextNumber(double& number);
  bool nextText(std::string& text);
  // Where a text is in the reader's text: a text the reader met lately is written once, and every
  // later meeting points to the same place.
  struct TextPlace {
    std::size_t start = 0, size = 0;
    bool operator==(const TextPlace&) const = default;
  };
  // The place of the text nextText read last.
  TextPlace lastTextPlace() const { return place_; }
  // Reads the next value only if it is the text at `place`, without converting it again.
  bool nextTextIfAt(TextPlace place);
  JSValueRef nextNative();  // null when there is none
  // Whether every tag has been read.
  bool finished() const { return tags_.left() == 0; }
  // Each value still to read has a tag at least, so a count beyond this is malformed.
  std::size_t tagsLeft() const { return tags_.left(); }

 private:
  // The tags or the numbers, in the arrays the reader filled one after another.
  template <class T>
  class Run {
   public:
    // False when the arrays hold fewer than `count`.
    bool start(std::vector<std::pair<const T*, std::size_t>> arrays, std::size_t count);
    std::size_t left() const { return left_; }
    // The one `ahead` of the next; false past the end.
    bool peek(T& value, std::size_t ahead = 0) const {
      if (ahead >= left_) return false;
      if (ahead < static_cast<std::size_t>(end_ - at_)) {
        value = at_[ahead];
        return true;
      }
      return peekFurther(value, ahead);
    }
    // At most left().
    void skip(std::size_t count) {
      if (count <= static_cast<std::size_t>(end_ - at_)) {
        at_ += count;
        left_ -= count;
        return;
      }
      skipFurther(count);
    }

   private:
    bool peekFurther(T& value, std::size_t ahead) const;
    void skipFurther(std::size_t count);

    std::vector<std::pair<const T*, std::size_t>> arrays_;  // each as much of it as was written
    std::size_t array_ = 0;
    const T* at_ = nullptr;
    const T* end_ = nullptr;
    std::size_t left_ = 0;
  };

  JSContextRef ctx_ = nullptr;
  JSValueRef result_ = nullptr;  // protected while held: it keeps the arrays below alive
  JSObjectRef natives_ = nullptr;
  Run<std::uint8_t> tags_;
  Run<double> numbers_;
  JSString text_;
  TextPlace place_;  // of the text read last
  // The last long text read: a text that repeats is written once and read from the same place.
  TextPlace lastPlace_;
  std::string lastText_;
  const JSChar* characters_ = nullptr;
  std::size_t textLength_ = 0;
  unsigned native_ = 0;
};

}  // namespace orvanta
