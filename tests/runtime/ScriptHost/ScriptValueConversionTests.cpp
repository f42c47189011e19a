#include <gtest/gtest.h>

#include <JavaScriptCore/JavaScript.h>

#include <string>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/ScriptValueConversion.h"

namespace orvanta {
namespace {

// A text passed again is taken from what the host remembers of the last call; a secret's never
// is, so no copy of it outlives its call.
TEST(ScriptValueConversion, ASecretArgumentsTextIsNotRememberedPastItsCall) {
  JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
  {
    ConversionContext conversion;
    JSValueRef exception = nullptr;
    ASSERT_TRUE(conversion.start(ctx, &exception));
    const std::string sql = "INSERT INTO t (a, b) VALUES (?, ?)";
    const std::string token = "a token that must stay sealed";
    JSString sqlText(sql), tokenText(token);
    const JSValueRef arguments[] = {JSValueMakeString(ctx, sqlText.get()),
                                    JSValueMakeString(ctx, tokenText.get())};
    for (int call = 0; call < 2; ++call) {
      ScriptArray out;
      std::size_t refused = 0;
      std::string failure;
      ASSERT_TRUE(toScriptValues(ctx, 2, arguments, conversion, 0b10, out, refused, failure));
      EXPECT_EQ(out, (ScriptArray{sql, token}));
      ASSERT_NE(conversion.knownText(arguments[0]), nullptr);
      EXPECT_EQ(*conversion.knownText(arguments[0]), sql);
      EXPECT_EQ(conversion.knownText(arguments[1]), nullptr);
    }
    conversion.reset();
  }
  JSGlobalContextRelease(ctx);
}

}  // namespace
}  // namespace orvanta
