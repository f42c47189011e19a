#include "ScriptHost/JSStringUnits.h"

#include <cstring>

namespace orvanta {

namespace {

// The layout behind a JSStringRef in the library this is built against: a reference count, then
// the string object, a pointer to its shared body; the body holds its length, a pointer to its
// characters and flags, one of which says they are one byte each. The engine's compiled code
// reads the body at these same places, so they have stayed put; the probe below still checks
// them before any are trusted.
constexpr std::size_t kBodyInString = 8;
constexpr std::size_t kLengthInBody = 4;
constexpr std::size_t kCharactersInBody = 8;
constexpr std::size_t kFlagsInBody = 16;
constexpr std::uint32_t kOneByteFlag = 1u << 2;

template <typename T>
T readAt(const void* base, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof value);
  return value;
}

struct Layout {
  const void* body;
  std::uint32_t length;
  const void* characters;
  bool oneByte;
};

Layout layoutOf(JSStringRef string) {
  const void* body = readAt<const void*>(string, kBodyInString);
  if (!body) return {nullptr, 0, nullptr, false};
  return {body, readAt<std::uint32_t>(body, kLengthInBody),
          readAt<const void*>(body, kCharactersInBody),
          (readAt<std::uint32_t>(body, kFlagsInBody) & kOneByteFlag) != 0};
}

// Whether the layout read of `text`, made through the C API, is of the kind expected and agrees
// with the C API's own UTF-16 copy unit for unit.
bool agrees(const char* text, bool expectOneByte) {
  JSStringRef string = JSStringCreateWithUTF8CString(text);
  if (!string) return false;
  const Layout layout = layoutOf(string);
  const std::size_t length = JSStringGetLength(string);
  const JSChar* widened = JSStringGetCharactersPtr(string);
  bool same = layout.body && layout.characters && widened && length > 0 &&
              layout.length == length && layout.oneByte == expectOneByte;
  for (std::size_t i = 0; same && i < length; ++i) {
    const JSChar unit = layout.oneByte ? static_cast<const std::uint8_t*>(layout.characters)[i]
                                       : static_cast<const JSChar*>(layout.characters)[i];
    same = unit == widened[i];
  }
  JSStringRelease(string);
  return same;
}

bool layoutHolds() {
  static const bool holds =
      agrees("layout probe: ASCII is kept one byte a character", true) &&
      agrees("layout probe: \xC4\x80 is not Latin-1, two bytes \xE2\x82\xAC", false);
  return holds;
}

}  // namespace

bool readsEngineStorage() {
  return layoutHolds();
}

StringUnits stringUnits(JSStringRef string) {
  StringUnits units;
  if (!string) return units;
  units.length = JSStringGetLength(string);
  if (units.length == 0) return units;
  if (layoutHolds()) {
    const Layout layout = layoutOf(string);
    if (layout.body && layout.characters && layout.length == units.length) {
      if (layout.oneByte)
        units.latin1 = static_cast<const std::uint8_t*>(layout.characters);
      else
        units.utf16 = static_cast<const JSChar*>(layout.characters);
      return units;
    }
  }
  units.utf16 = JSStringGetCharactersPtr(string);
  return units;
}

}  // namespace orvanta
