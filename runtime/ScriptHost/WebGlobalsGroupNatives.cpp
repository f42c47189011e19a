// The natives of the groups that have their own, handed to a group when it first asks: making a
// function object for each at launch is time every launch would pay for globals most runs never
// read.

#include <string>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/WebGlobals.h"

namespace orvanta {

namespace {

// Gives a script the native functions of one named group, making them at the first request.
// groupNatives first searches groupNatives_; for a name not there it walks a fixed table, wraps
// each matching row as a function on a fresh object, and keeps that object for later requests.
// Table rows also receive the WebGlobals instance and a number, so plain adapts the free
// functions, which take the call alone, to that shape.
template <JSValueRef (*F)(const web::NativeCall&)>
JSValueRef plain(WebGlobals&, const web::NativeCall& call, std::size_t) {
  return F(call);
}

}  // namespace

JSValueRef WebGlobals::groupNatives(const web::NativeCall& call) {
  const std::string group =
      JSString::adopt(JSValueToStringCopy(call.ctx, call.arg(0), call.exception)).utf8();
  if (*call.exception) return nullptr;
  // A repeated request gets the very same object, so function identity holds between requests.
  for (const auto& [name, natives] : groupNatives_)
    if (name == group) return natives.get();

  struct Entry {
    const char* group;
    const char* name;
    Native native;
  };
  // Rows are matched by the text of their group, so their order does not matter. reportUncaught is
  // a member and needs the instance, hence its own lambda.
  static const Entry kEntries[] = {
      {"global", "navigatorInfo", &plain<web::navigatorInfo>},
      {"global", "reportUncaught",
       [](WebGlobals& self, const web::NativeCall& call, std::size_t) {
         return self.reportUncaught(call);
       }},
      {"encodings", "legacyDecoderState", &plain<web::legacyDecoderState>},
      {"encodings", "legacyDecode", &plain<web::legacyDecode>},
      {"subtle", "digest", &plain<web::subtleDigest>},
      {"subtle", "hmac", &plain<web::subtleHmac>},
      {"subtle", "aes", &plain<web::subtleAes>},
      {"subtle", "pbkdf2", &plain<web::subtlePbkdf2>},
      {"subtle", "hkdf", &plain<web::subtleHkdf>},
      {"subtle", "random", &plain<web::subtleRandom>},
      {"subtle", "generateKeyPair", &plain<web::subtleGenerateKeyPair>},
      {"subtle", "keyInfo", &plain<web::subtleKeyInfo>},
      {"subtle", "keyFromParts", &plain<web::subtleKeyFromParts>},
      {"subtle", "keyParts", &plain<web::subtleKeyParts>},
      {"subtle", "sign", &plain<web::subtleSign>},
      {"subtle", "verify", &plain<web::subtleVerify>},
      {"subtle", "rsaOaep", &plain<web::subtleRsaOaep>},
      {"subtle", "derive", &plain<web::subtleDerive>},
  };
  JSObjectRef natives = JSObjectMake(call.ctx, nullptr, nullptr);
  bool any = false;
  for (const auto& entry : kEntries) {
    if (group != entry.group) continue;
    any = true;
    JSObjectRef function = makeFunction(entry.native);
    JSString key(entry.name);
    JSObjectSetProperty(call.ctx, natives, key.get(), function, kJSPropertyAttributeNone,
                        call.exception);
    if (*call.exception) return nullptr;
  }
  if (!any) return web::throwTypeError(call, "No natives for this group of web globals");
  // Stored only once complete: a failure above leaves no entry, and the next request starts
  // afresh. The protection keeps the collector from taking an object that only this list refers
  // to.
  groupNatives_.emplace_back(group, ProtectedValue(call.ctx, natives));
  return natives;
}

}  // namespace orvanta
