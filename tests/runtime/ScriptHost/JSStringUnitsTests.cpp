// The engine's own string storage, read where the C API would widen it: which kind each way of
// making a string gives, and that the characters are the string's.

#include <gtest/gtest.h>

#include <string>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/JSStringUnits.h"

namespace orvanta {
namespace {

TEST(JSStringUnitsTest, ReadsOneAndTwoByteStringsAsTheEngineKeepsThem) {
  // Without this the encoder still works, through the C API's copy, at a fifth of its speed.
  ASSERT_TRUE(readsEngineStorage()) << "the engine's string layout is not the one this build knows";
  JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
  struct Case {
    const char* script;
    bool oneByte;
    std::u16string expected;
  };
  const Case cases[] = {
      {"'abc'", true, u"abc"},
      {"'\\u00e9t\\u00e9 \\u00ff'", true, u"\u00e9t\u00e9 \u00ff"},
      {"'ab'.repeat(3) + 'c'.repeat(2)", true, u"abababcc"},
      // A slice of a concatenation is one of its parts; of a flat string, a view of it.
      {"('\\u0100' + 'abc').slice(1)", true, u"abc"},
      {"('\\u0100' + 'abc\\u00e9').replace('\\u0100', '')", false, u"abc\u00e9"},
      {"'a\\u0100\\ud83d\\ude42\\udc00'", false, u"a\u0100\U0001F642\xDC00"},
      {"''", true, u""},
  };
  for (const auto& [script, oneByte, expected] : cases) {
    SCOPED_TRACE(script);
    JSValueRef value = JSEvaluateScript(ctx, JSString(script).get(), nullptr, nullptr, 1, nullptr);
    ASSERT_NE(value, nullptr);
    JSString text = JSString::adopt(JSValueToStringCopy(ctx, value, nullptr));
    const StringUnits units = stringUnits(text.get());
    const JSChar* widened = JSStringGetCharactersPtr(text.get());
    std::u16string read;
    for (std::size_t i = 0; i < units.length; ++i)
      read.push_back(units.latin1 ? units.latin1[i] : units.utf16[i]);
    EXPECT_EQ(read, std::u16string(reinterpret_cast<const char16_t*>(widened), units.length));
    if (units.length == 0) {
      EXPECT_EQ(units.latin1, nullptr);
      EXPECT_EQ(units.utf16, nullptr);
      continue;
    }
    EXPECT_EQ(units.latin1 != nullptr, oneByte);
    EXPECT_EQ(units.utf16 != nullptr, !oneByte);
    // A one-byte string is read where it lies, not from the C API's widened copy.
    if (oneByte) {
      EXPECT_NE(static_cast<const void*>(units.latin1), static_cast<const void*>(widened));
    }
    EXPECT_EQ(read, expected);
  }
  JSGlobalContextRelease(ctx);
}

}  // namespace
}  // namespace orvanta
