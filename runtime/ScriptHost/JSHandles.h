#pragma once
// Small owners for JavaScriptCore's reference types. Internal to the script host; everything here
// is used on the JS thread only.

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <string_view>
#include <utility>

namespace orvanta {

// UTF-8 to UTF-16 and back. Invalid UTF-8 and lone surrogates become U+FFFD; embedded NULs survive
// (the C API's UTF-8 entry points stop at the first NUL).
std::u16string utf8ToUtf16(std::string_view utf8);
void appendUtf8AsUtf16(std::u16string& out, std::string_view utf8);
std::string utf16ToUtf8(const JSChar* characters, std::size_t length);

// Owns one reference to a JSStringRef.
class JSString {
 public:
  JSString() = default;
  explicit JSString(std::string_view utf8);
  // Takes over a reference the caller got from a ...Copy or ...Create function.
  static JSString adopt(JSStringRef ref) {
    JSString s;
    s.ref_ = ref;
    return s;
  }
  ~JSString() { reset(); }
  JSString(JSString&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  JSString& operator=(JSString&& other) noexcept {
    if (this != &other) {
      reset();
      ref_ = std::exchange(other.ref_, nullptr);
    }
    return *this;
  }
  JSString(const JSString&) = delete;
  JSString& operator=(const JSString&) = delete;

  JSStringRef get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  void reset() {
    if (ref_) JSStringRelease(ref_);
    ref_ = nullptr;
  }
  std::string utf8() const;

 private:
  JSStringRef ref_ = nullptr;
};

// Keeps a value alive across calls: protected while held, unprotected when released. Must be
// released on the JS thread before its context goes.
class ProtectedValue {
 public:
  ProtectedValue() = default;
  ProtectedValue(JSContextRef ctx, JSValueRef value)
      : ctx_(JSContextGetGlobalContext(ctx)), value_(value) {
    if (value_) JSValueProtect(ctx_, value_);
  }
  ~ProtectedValue() { reset(); }
  ProtectedValue(ProtectedValue&& other) noexcept
      : ctx_(other.ctx_), value_(std::exchange(other.value_, nullptr)) {}
  ProtectedValue& operator=(ProtectedValue&& other) noexcept {
    if (this != &other) {
      reset();
      ctx_ = other.ctx_;
      value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
  }
  ProtectedValue(const ProtectedValue&) = delete;
  ProtectedValue& operator=(const ProtectedValue&) = delete;

  JSValueRef get() const { return value_; }
  // Only for values known to be objects.
  JSObjectRef object() const { return const_cast<JSObjectRef>(value_); }
  explicit operator bool() const { return value_ != nullptr; }
  void reset() {
    if (value_) JSValueUnprotect(ctx_, value_);
    value_ = nullptr;
  }

 private:
  JSGlobalContextRef ctx_ = nullptr;
  JSValueRef value_ = nullptr;
};

}  // namespace orvanta
