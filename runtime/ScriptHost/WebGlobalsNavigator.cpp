// What navigator tells a script about the device: its processors and the user's language.

#include <cstdlib>
#include <string>
#include <thread>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/WebGlobals.h"

namespace orvanta::web {

namespace {

// A BCP 47 tag from the POSIX locale the shell runs under ("de_DE.UTF-8" gives "de-DE"); the C
// and POSIX locales, or none, give "en-US".
std::string languageTag() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = std::getenv(name);
    if (value && *value) break;
    value = nullptr;
  }
  std::string locale = value ? value : "";
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return "en-US";
  std::string tag;
  for (char c : locale) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (c == '_' || c == '-') {
      tag += '-';
    } else if (letter || digit) {
      tag += c;
    } else {
      return "en-US";
    }
  }
  return tag;
}

}  // namespace

// navigatorInfo() -> {userAgent, language, hardwareConcurrency}
JSValueRef navigatorInfo(const NativeCall& call) {
  JSObjectRef info = JSObjectMake(call.ctx, nullptr, nullptr);
  auto set = [&](const char* name, JSValueRef value) {
    JSString key(name);
    JSObjectSetProperty(call.ctx, info, key.get(), value, kJSPropertyAttributeNone, nullptr);
  };
  set("userAgent", JSValueMakeString(call.ctx, JSString("Orvanta/1.0").get()));
  set("language", JSValueMakeString(call.ctx, JSString(languageTag()).get()));
  const unsigned processors = std::thread::hardware_concurrency();
  set("hardwareConcurrency", JSValueMakeNumber(call.ctx, processors ? processors : 1));
  return info;
}

}  // namespace orvanta::web
