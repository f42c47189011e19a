// The natives behind crypto.subtle's key pairs: EC (P-256, P-384, P-521), RSA, Ed25519 and
// X25519. A key crosses to the script as DER, PKCS #8 for a private key and SubjectPublicKeyInfo
// for a public one, and is parsed again by each operation.

#include <memory>

#include "ScriptHost/WebCryptoSupport.h"

namespace orvanta::web {

using namespace subtle;

namespace {

// Makes, imports, exports and uses asymmetric keys for the script, holding no key between calls.
// An operation parses the DER it is given with parseKey, works on the resulting library object and
// lets it go at the end; generation and import leave through keyToDer instead. The smart pointers
// free keys, contexts and numbers through the loaded function table, also when fail or a failed
// check leaves the operation early. subtleKeyFromParts and subtleKeyParts are the two directions
// between DER and a key's separate numbers, and the lengths that one writes for EC keys are those
// the other demands.
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { library().EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
// unique_ptr calls a deleter for a non-null pointer alone, and such a pointer came from the
// library, so library() has already loaded by then.
struct KeyContextDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { library().EVP_PKEY_CTX_free(ctx); }
};
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter>;
// Clears the number's memory as it frees it, because these numbers include private exponents,
// factors and scalars.
struct NumberDeleter {
  void operator()(BIGNUM* n) const { library().BN_clear_free(n); }
};
using Number = std::unique_ptr<BIGNUM, NumberDeleter>;

// Translates the standard's curve names to the library's. It is also the test of a curve name: an
// unknown one does not get past this call.
const char* curveGroup(const std::string& curve) {
  if (curve == "P-256") return "prime256v1";
  if (curve == "P-384") return "secp384r1";
  if (curve == "P-521") return "secp521r1";
  fail("NotSupportedError", "the curve " + curve + " is not supported");
}

// The length of one coordinate or scalar. 521 bits need (521 + 7) / 8 = 66 bytes. Names other than
// the first two also get 66, so this does not validate a name; subtleKeyFromParts calls curveGroup
// first for that.
std::size_t curveBytes(const std::string& curve) {
  return curve == "P-256" ? 32 : curve == "P-384" ? 48 : 66;
}

// The way back from curveGroup. A key may report its group under either name, so both are
// accepted. The result is empty when the key names no group or one outside these three.
std::string curveOf(EVP_PKEY* key) {
  char name[64] = {};
  std::size_t length = 0;
  if (library().EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name,
                                                &length) != 1)
    return {};
  const std::string group(name, length);
  if (group == "prime256v1" || group == "P-256") return "P-256";
  if (group == "secp384r1" || group == "P-384") return "P-384";
  if (group == "secp521r1" || group == "P-521") return "P-521";
  return {};
}

// Null stands for a key type that is not handled here, and callers must test for it. An RSA key
// restricted to PSS by its own algorithm identifier has a different id and so also gives null.
const char* kindOf(EVP_PKEY* key) {
  switch (library().EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_EC:
      return "EC";
    case EVP_PKEY_RSA:
      return "RSA";
    case EVP_PKEY_ED25519:
      return "Ed25519";
    case EVP_PKEY_X25519:
      return "X25519";
    default:
      return nullptr;
  }
}

// The key in `der`, all of it: SubjectPublicKeyInfo, or PKCS #8 when `isPrivate`.
Key parseKey(const Bytes& der, bool isPrivate) {
  const auto& f = library();
  // The d2i functions move p past what they read. Comparing it with the end finds trailing bytes:
  // a 91-byte P-256 public key with one byte appended parses, but p stops at 91 of 92 and the key
  // is refused.
  const unsigned char* p = der.data;
  if (!der.size) fail("DataError", "the key data is empty");
  if (!isPrivate) {
    // Owned before the test, so a key that parsed but had trailing bytes is freed when fail
    // leaves.
    Key key(f.d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size)));
    if (!key || p != der.data + der.size)
      fail("DataError", "the key data is not a SubjectPublicKeyInfo");
    return key;
  }
  // A bare pointer with no owner, so it has to be freed by hand on the failing path as well as
  // after the conversion.
  PKCS8_PRIV_KEY_INFO* info = f.d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size));
  if (!info || p != der.data + der.size) {
    if (info) f.PKCS8_PRIV_KEY_INFO_free(info);
    fail("DataError", "the key data is not a PKCS #8 private key");
  }
  Key key(f.EVP_PKCS82PKEY(info));
  // The converted key does not depend on info, which can go before the result is tested; that way
  // both outcomes free it.
  f.PKCS8_PRIV_KEY_INFO_free(info);
  if (!key) fail("DataError", "the key data is not a PKCS #8 private key");
  return key;
}

JSValueRef keyToDer(const NativeCall& call, EVP_PKEY* key, bool isPrivate) {
  const auto& f = library();
  // Starting from null makes the i2d functions allocate the buffer themselves. It then belongs to
  // this method and must go back through CRYPTO_free, the library's own release.
  unsigned char* der = nullptr;
  int size = 0;
  if (isPrivate) {
    PKCS8_PRIV_KEY_INFO* info = f.EVP_PKEY2PKCS8(key);
    check(info != nullptr, "the key cannot be written");
    size = f.i2d_PKCS8_PRIV_KEY_INFO(info, &der);
    f.PKCS8_PRIV_KEY_INFO_free(info);
  } else {
    size = f.i2d_PUBKEY(key, &der);
  }
  check(size > 0 && der, "the key cannot be written");
  JSValueRef out = nullptr;
  // toUint8Array can fail by exception, and the encoding may hold a private key, so this path
  // wipes and frees the buffer just as the normal one does before passing the exception on.
  try {
    out = toUint8Array(call, der, static_cast<std::size_t>(size));
  } catch (...) {
    commoncrypto::secureWipe(der, static_cast<std::size_t>(size));
    f.CRYPTO_free(der, __FILE__, __LINE__);
    throw;
  }
  commoncrypto::secureWipe(der, static_cast<std::size_t>(size));
  f.CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

// Passes no exception slot, so a failed set goes unreported. It is used here on plain objects that
// the natives have just made.
void setProperty(const NativeCall& call, JSObjectRef object, const char* name, JSValueRef value) {
  JSString key(name);
  JSObjectSetProperty(call.ctx, object, key.get(), value, kJSPropertyAttributeNone, nullptr);
}

// Gives one of the key's numbers as big-endian bytes, or null when the key does not hold it.
// Without padTo the result has no leading zeros; with it the length is fixed, as EC scalars
// require.
JSValueRef numberBytes(const NativeCall& call, EVP_PKEY* key, const char* name,
                       std::size_t padTo = 0) {
  const auto& f = library();
  BIGNUM* raw = nullptr;
  // With raw null the library allocates the number, and the Number below takes it over.
  if (f.EVP_PKEY_get_bn_param(key, name, &raw) != 1 || !raw) return nullptr;
  Number n(raw);
  // Bits rounded up to bytes: 65537 has 17 bits, so (17 + 7) / 8 = 3 bytes, 01 00 01. Zero has no
  // bits and is written as a single 0 byte further down.
  const std::size_t size =
      padTo ? padTo : static_cast<std::size_t>((f.BN_num_bits(n.get()) + 7) / 8);
  SecretBuffer out(size ? size : 1);
  // Padding fails when the number needs more than padTo bytes, and never cuts it short.
  if (padTo) {
    check(f.BN_bn2binpad(n.get(), out.data(), static_cast<int>(size)) >= 0, "bad key");
  } else if (size == 0) {
    out.data()[0] = 0;
  } else {
    f.BN_bn2bin(n.get(), out.data());
  }
  return toUint8Array(call, out);
}

// Reads big-endian bytes, so leading zeros do not change the value, and no bytes at all make 0.
Number numberFrom(const Bytes& bytes) {
  Number n(library().BN_bin2bn(bytes.data, static_cast<int>(bytes.size), nullptr));
  check(n != nullptr, "out of memory");
  return n;
}

// Collects named parameters and turns them into a key. The order of the members matters, as bld is
// made through f; the destructor frees the builder before the numbers it points to.
struct ParamsBuilder {
  const WebCryptoFunctions& f = library();
  OSSL_PARAM_BLD* bld = f.OSSL_PARAM_BLD_new();
  std::vector<Number> numbers;  // the builder refers to them until the params are made
  ParamsBuilder() { check(bld != nullptr, "out of memory"); }
  ~ParamsBuilder() { f.OSSL_PARAM_BLD_free(bld); }
  ParamsBuilder(const ParamsBuilder&) = delete;
  ParamsBuilder& operator=(const ParamsBuilder&) = delete;
  void number(const char* name, const Bytes& bytes) {
    // An absent part and an empty one are refused alike, and the error names the parameter.
    if (!bytes.present || !bytes.size) fail("DataError", std::string("the key lacks ") + name);
    // The number is stored before it is pushed, because the builder keeps just its address. Growth
    // of the vector moves the owning pointers but not the numbers, so earlier addresses stay good.
    numbers.push_back(numberFrom(bytes));
    check(f.OSSL_PARAM_BLD_push_BN(bld, name, numbers.back().get()) == 1, "out of memory");
  }
  // Builds the key from what was pushed.
  Key make(const char* type, int selection) {
    OSSL_PARAM* params = f.OSSL_PARAM_BLD_to_param(bld);
    check(params != nullptr, "out of memory");
    KeyContext ctx(f.EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
    EVP_PKEY* key = nullptr;
    // selection says which parts to expect, the public ones alone or the pair. The key takes its
    // own copy of the values, so params can be freed on success and failure alike.
    const bool ok = ctx && f.EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                    f.EVP_PKEY_fromdata(ctx.get(), &key, selection, params) == 1;
    f.OSSL_PARAM_free(params);
    if (!ok || !key) fail("DataError", "the key's parameters do not make a key");
    return Key(key);
  }
};

// A private key's parts are checked against each other (an RSA key's factors, an EC key's point).
void checkPrivate(EVP_PKEY* key) {
  KeyContext ctx(library().EVP_PKEY_CTX_new(key, nullptr));
  if (!ctx || library().EVP_PKEY_check(ctx.get()) != 1)
    fail("DataError", "the key's parts do not belong together");
}

// Writes the uncompressed form of a point: the byte 4, then x, then y, 65 bytes for P-256. Both
// coordinates must have full length, leading zeros included, and a missing one has size 0 and is
// refused.
SecretBuffer ecPoint(const std::string& curve, const Bytes& x, const Bytes& y) {
  const std::size_t size = curveBytes(curve);
  if (x.size != size || y.size != size)
    fail("DataError", "the key's coordinates are not the curve's length");
  SecretBuffer point(1 + 2 * size);
  point.data()[0] = 4;
  std::memcpy(point.data() + 1, x.data, size);
  std::memcpy(point.data() + 1 + size, y.data, size);
  return point;
}

std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digestContext() {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(library().EVP_MD_CTX_new(),
                                                         library().EVP_MD_CTX_free);
  check(ctx != nullptr, "out of memory");
  return ctx;
}

// Sets up RSA-PSS padding on a signing or verifying context.
void pssPadding(EVP_PKEY_CTX* ctx, double saltLength) {
  const auto& f = library();
  // The padding mode is set first because a salt length is accepted only under PSS padding.
  check(f.EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PSS_PADDING) == 1 &&
            f.EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, static_cast<int>(saltLength)) == 1,
        "RSA-PSS cannot be set up");
}

// Ed25519 hashes within the signature scheme itself, and the library demands a null digest for it.
// The hash argument is then not looked at, so it may be missing.
const EVP_MD* signingDigest(const std::string& kind, const std::string& hash) {
  return kind == "Ed25519" ? nullptr : digestNamed(hash);
}

}  // namespace

// subtleGenerateKeyPair(kind, curve | modulusBits, publicExponent) -> [pkcs8, spki]
JSValueRef subtleGenerateKeyPair(const NativeCall& call) {
  return guarded(call, [&] {
    const auto& f = library();
    const std::string kind = stringArgument(call, 0);
    // Any kind other than the first three generates an X25519 key.
    const char* type = kind == "EC" ? "EC" : kind == "RSA" ? "RSA" : kind == "Ed25519" ? "ED25519"
                                                                                       : "X25519";
    KeyContext ctx(f.EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
    check(ctx && f.EVP_PKEY_keygen_init(ctx.get()) == 1, "the key cannot be generated");
    if (kind == "EC") {
      check(f.EVP_PKEY_CTX_set_group_name(ctx.get(), curveGroup(stringArgument(call, 1))) == 1,
            "the curve cannot be set");
    } else if (kind == "RSA") {
      const double bits = numberArgument(call, 1);
      const Bytes exponent = bytesArgument(call, 2);
      Number e = numberFrom(exponent);
      // The negated range also refuses NaN. An exponent below 2 bits is 0 or 1, including the 0
      // that a missing exponent reads as; 3 is the smallest odd one that passes.
      if (!(bits >= 512 && bits <= 16384) || f.BN_num_bits(e.get()) < 2)
        fail("OperationError", "the RSA parameters cannot make a key");
      check(f.EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)) == 1 &&
                f.EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) == 1,
            "the RSA parameters cannot make a key");
    }
    EVP_PKEY* raw = nullptr;
    check(f.EVP_PKEY_generate(ctx.get(), &raw) == 1 && raw, "the key cannot be generated");
    Key key(raw);
    // Both encodings come from the same key object, so the halves belong together. The private one
    // is first, and the script relies on the position.
    JSValueRef pair[] = {keyToDer(call, key.get(), true), keyToDer(call, key.get(), false)};
    return static_cast<JSValueRef>(JSObjectMakeArray(call.ctx, 2, pair, call.exception));
  });
}

// subtleKeyInfo(der, isPrivate) -> {kind, curve?, modulusLength?, publicExponent?, publicKey?}
// where publicKey is the SubjectPublicKeyInfo of a private key's public half.
JSValueRef subtleKeyInfo(const NativeCall& call) {
  return guarded(call, [&] {
    const bool isPrivate = JSValueToBoolean(call.ctx, call.arg(1));
    Key key = parseKey(bytesArgument(call, 0), isPrivate);
    const char* kind = kindOf(key.get());
    if (!kind) fail("DataError", "the key is of a kind this algorithm does not take");
    JSObjectRef info = JSObjectMake(call.ctx, nullptr, nullptr);
    setProperty(call, info, "kind", JSValueMakeString(call.ctx, JSString(kind).get()));
    if (std::string(kind) == "EC") {
      const std::string curve = curveOf(key.get());
      if (curve.empty()) fail("NotSupportedError", "the key's curve is not supported");
      setProperty(call, info, "curve", JSValueMakeString(call.ctx, JSString(curve).get()));
    } else if (std::string(kind) == "RSA") {
      setProperty(call, info, "modulusLength",
                  JSValueMakeNumber(call.ctx, library().EVP_PKEY_get_bits(key.get())));
      // Unpadded, so the usual exponent comes out as 01 00 01.
      JSValueRef exponent = numberBytes(call, key.get(), OSSL_PKEY_PARAM_RSA_E);
      check(exponent != nullptr, "the key has no exponent");
      setProperty(call, info, "publicExponent", exponent);
    }
    // Spares the script a second native call to get the public half of an imported private key.
    if (isPrivate) setProperty(call, info, "publicKey", keyToDer(call, key.get(), false));
    return static_cast<JSValueRef>(info);
  });
}

// subtleKeyFromParts(kind, curve, parts, isPrivate) -> DER. `parts` holds a JWK's members as
// bytes: n, e, d, p, q, dp, dq, qi for RSA; x, y, d for EC; x, d for Ed25519 and X25519.
JSValueRef subtleKeyFromParts(const NativeCall& call) {
  return guarded(call, [&] {
    const auto& f = library();
    const std::string kind = stringArgument(call, 0);
    const std::string curve = stringArgument(call, 1);
    const bool isPrivate = JSValueToBoolean(call.ctx, call.arg(3));
    if (!JSValueIsObject(call.ctx, call.arg(2))) fail("DataError", "no key parts");
    // Reads one member of the parts object. A missing member, or one that is not a typed array,
    // gives Bytes with present false, which lets the callers below separate optional parts from
    // required ones.
    auto part = [&](const char* name) {
      JSString key(name);
      JSValueRef value =
          JSObjectGetProperty(call.ctx, const_cast<JSObjectRef>(call.arg(2)), key.get(), nullptr);
      ViewBytes view;
      if (!value || !typedArrayBytes(call.ctx, value, view)) return Bytes{};
      return Bytes{view.data, view.size, true};
    };
    const int selection = isPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
    Key key;
    if (kind == "RSA") {
      ParamsBuilder params;
      params.number(OSSL_PKEY_PARAM_RSA_N, part("n"));
      params.number(OSSL_PKEY_PARAM_RSA_E, part("e"));
      if (isPrivate) {
        params.number(OSSL_PKEY_PARAM_RSA_D, part("d"));
        // Without the factors the key still signs and decrypts, only more slowly.
        if (part("p").present) {
          // p decides for the whole group: once it is there, the other four are required too, and
          // a missing one fails in number.
          params.number(OSSL_PKEY_PARAM_RSA_FACTOR1, part("p"));
          params.number(OSSL_PKEY_PARAM_RSA_FACTOR2, part("q"));
          params.number(OSSL_PKEY_PARAM_RSA_EXPONENT1, part("dp"));
          params.number(OSSL_PKEY_PARAM_RSA_EXPONENT2, part("dq"));
          params.number(OSSL_PKEY_PARAM_RSA_COEFFICIENT1, part("qi"));
        }
      }
      key = params.make("RSA", selection);
    } else if (kind == "EC") {
      ParamsBuilder params;
      // Must come before ecPoint, since it rejects unknown curve names that curveBytes would give
      // a length.
      const char* group = curveGroup(curve);
      SecretBuffer point = ecPoint(curve, part("x"), part("y"));
      check(f.OSSL_PARAM_BLD_push_utf8_string(params.bld, OSSL_PKEY_PARAM_GROUP_NAME, group, 0) ==
                    1 &&
                f.OSSL_PARAM_BLD_push_octet_string(params.bld, OSSL_PKEY_PARAM_PUB_KEY,
                                                   point.data(), point.size()) == 1,
            "out of memory");
      if (isPrivate) {
        const Bytes d = part("d");
        // The full length is required even when d begins with zeros, so a 31-byte d is refused for
        // P-256. A missing d has size 0 and fails here too.
        if (d.size != curveBytes(curve)) fail("DataError", "the key's d is not the curve's length");
        params.number(OSSL_PKEY_PARAM_PRIV_KEY, d);
      }
      key = params.make("EC", selection);
    } else {
      const int id = kind == "Ed25519" ? EVP_PKEY_ED25519 : EVP_PKEY_X25519;
      const Bytes x = part("x");
      const Bytes d = part("d");
      if (isPrivate) {
        if (d.size != 32) fail("DataError", "the key's d is not 32 bytes");
        // The library works out the public half from d alone, so x is not needed to build the key.
        key.reset(f.EVP_PKEY_new_raw_private_key(id, nullptr, d.data, d.size));
        // The public half given must be the private key's own.
        std::uint8_t derived[32];
        std::size_t size = sizeof derived;
        // x may be left out of a private key, but when given it must equal the derived public
        // bytes. The length is compared first so that memcmp stays within x.
        if (!key || f.EVP_PKEY_get_raw_public_key(key.get(), derived, &size) != 1 ||
            (x.present && (x.size != size || std::memcmp(derived, x.data, size) != 0)))
          fail("DataError", "the key's x does not belong to its d");
      } else {
        if (x.size != 32) fail("DataError", "the key's x is not 32 bytes");
        key.reset(f.EVP_PKEY_new_raw_public_key(id, nullptr, x.data, x.size));
      }
      if (!key) fail("DataError", "the key's parameters do not make a key");
    }
    // Ed25519 and X25519 keys have had their halves compared above, so the library's check is for
    // RSA and EC keys.
    if (isPrivate && kind != "Ed25519" && kind != "X25519") checkPrivate(key.get());
    return keyToDer(call, key.get(), isPrivate);
  });
}

// subtleKeyParts(der, isPrivate) -> the parts subtleKeyFromParts takes, as bytes.
JSValueRef subtleKeyParts(const NativeCall& call) {
  return guarded(call, [&] {
    const auto& f = library();
    const bool isPrivate = JSValueToBoolean(call.ctx, call.arg(1));
    Key key = parseKey(bytesArgument(call, 0), isPrivate);
    JSObjectRef parts = JSObjectMake(call.ctx, nullptr, nullptr);
    const char* kind = kindOf(key.get());
    if (!kind) fail("DataError", "the key is of an unknown kind");
    const std::string k = kind;
    if (k == "RSA") {
      const char* names[][2] = {{"n", OSSL_PKEY_PARAM_RSA_N},
                                {"e", OSSL_PKEY_PARAM_RSA_E},
                                {"d", OSSL_PKEY_PARAM_RSA_D},
                                {"p", OSSL_PKEY_PARAM_RSA_FACTOR1},
                                {"q", OSSL_PKEY_PARAM_RSA_FACTOR2},
                                {"dp", OSSL_PKEY_PARAM_RSA_EXPONENT1},
                                {"dq", OSSL_PKEY_PARAM_RSA_EXPONENT2},
                                {"qi", OSSL_PKEY_PARAM_RSA_COEFFICIENT1}};
      for (const auto& [name, param] : names) {
        // A public key holds just n and e, so its private members are not asked for.
        if (!isPrivate && std::string(name) != "n" && std::string(name) != "e") continue;
        // Members that the key does not hold are left out of the result, as with a private key
        // stored without its factors.
        if (JSValueRef value = numberBytes(call, key.get(), param))
          setProperty(call, parts, name, value);
      }
    } else if (k == "EC") {
      const std::string curve = curveOf(key.get());
      const std::size_t size = curveBytes(curve);
      // Room for the largest point, P-521 with 1 + 2 * 66 = 133 bytes.
      std::uint8_t point[1 + 2 * 66];
      std::size_t length = 0;
      // The length and the leading 4 together confirm the uncompressed form, on which the offsets
      // of x and y below depend.
      check(f.EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point,
                                              sizeof point, &length) == 1 &&
                length == 1 + 2 * size && point[0] == 4,
            "the key's point cannot be read");
      setProperty(call, parts, "x", toUint8Array(call, point + 1, size));
      setProperty(call, parts, "y", toUint8Array(call, point + 1 + size, size));
      if (isPrivate) {
        // Padded to the curve's length, since a scalar with leading zeros would otherwise come out
        // shorter and be refused by subtleKeyFromParts.
        JSValueRef d = numberBytes(call, key.get(), OSSL_PKEY_PARAM_PRIV_KEY, size);
        check(d != nullptr, "the key's private part cannot be read");
        setProperty(call, parts, "d", d);
      }
    } else {
      std::uint8_t raw[32];
      std::size_t size = sizeof raw;
      check(f.EVP_PKEY_get_raw_public_key(key.get(), raw, &size) == 1, "bad key");
      setProperty(call, parts, "x", toUint8Array(call, raw, size));
      if (isPrivate) {
        SecretBuffer d(32);
        // size is both the room offered and the length returned, so it is set again after the
        // public key's call.
        size = d.size();
        check(f.EVP_PKEY_get_raw_private_key(key.get(), d.data(), &size) == 1, "bad key");
        setProperty(call, parts, "d", toUint8Array(call, d.data(), size));
      }
    }
    return static_cast<JSValueRef>(parts);
  });
}

// subtleSign(kind, hash, pkcs8, data, saltLength) -> signature; kind is "ECDSA" (the signature
// as r and s of the curve's length each), "Ed25519", "RSASSA-PKCS1-v1_5" or "RSA-PSS".
JSValueRef subtleSign(const NativeCall& call) {
  return guarded(call, [&] {
    const auto& f = library();
    const std::string kind = stringArgument(call, 0);
    const EVP_MD* md = signingDigest(kind, stringArgument(call, 1));
    Key key = parseKey(bytesArgument(call, 2), true);
    const Bytes data = bytesArgument(call, 3);
    auto ctx = digestContext();
    // Belongs to the digest context and is freed with it, so it gets no owner of its own.
    EVP_PKEY_CTX* pctx = nullptr;
    check(f.EVP_DigestSignInit(ctx.get(), &pctx, md, nullptr, key.get()) == 1,
          "the key cannot sign");
    // Padding options must be set after the init, which creates pctx, and before the first signing
    // call.
    if (kind == "RSA-PSS") pssPadding(pctx, numberArgument(call, 4));
    static const std::uint8_t kEmpty = 0;
    std::size_t size = 0;
    // With no output buffer this call just reports the largest size the signature can have.
    check(f.EVP_DigestSign(ctx.get(), nullptr, &size, data.size ? data.data : &kEmpty,
                           data.size) == 1,
          "signing failed");
    std::vector<std::uint8_t> signature(size);
    check(f.EVP_DigestSign(ctx.get(), signature.data(), &size, data.size ? data.data : &kEmpty,
                           data.size) == 1,
          "signing failed");
    // An ECDSA signature in DER varies in length with its numbers, so the second call can write
    // less than the first announced.
    signature.resize(size);
    if (kind != "ECDSA") return toUint8Array(call, signature.data(), signature.size());
    // The library writes DER; the standard's form is r and s, each the curve's length.
    const std::size_t half = curveBytes(curveOf(key.get()));
    const unsigned char* p = signature.data();
    ECDSA_SIG* sig = f.d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(signature.size()));
    check(sig != nullptr, "signing failed");
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    // r and s stay the property of sig, so they are read before it is freed and are not freed
    // themselves.
    f.ECDSA_SIG_get0(sig, &r, &s);
    std::vector<std::uint8_t> out(2 * half);
    // Padding keeps the halves at fixed places: a P-256 signature is 64 bytes even when r or s has
    // leading zeros.
    const bool ok = f.BN_bn2binpad(r, out.data(), static_cast<int>(half)) >= 0 &&
                    f.BN_bn2binpad(s, out.data() + half, static_cast<int>(half)) >= 0;
    f.ECDSA_SIG_free(sig);
    check(ok, "signing failed");
    return toUint8Array(call, out.data(), out.size());
  });
}

// subtleVerify(kind, hash, spki, data, signature, saltLength) -> whether the signature holds
JSValueRef subtleVerify(const NativeCall& call) {
  return guarded(call, [&] {
    const auto& f = library();
    const std::string kind = stringArgument(call, 0);
    const EVP_MD* md = signingDigest(kind, stringArgument(call, 1));
    Key key = parseKey(bytesArgument(call, 2), false);
    const Bytes data = bytesArgument(call, 3);
    Bytes signature = bytesArgument(call, 4);
    // Declared outside the ECDSA branch because signature points into it until the verification is
    // done.
    std::vector<std::uint8_t> der;
    if (kind == "ECDSA") {
      // A signature of the wrong length is simply not valid.
      const std::size_t half = curveBytes(curveOf(key.get()));
      if (signature.size != 2 * half) return JSValueMakeBoolean(call.ctx, false);
      ECDSA_SIG* sig = f.ECDSA_SIG_new();
      check(sig != nullptr, "out of memory");
      // The reverse of what subtleSign does: two fixed-length halves become numbers and then DER,
      // the form the library verifies.
      BIGNUM* r = f.BN_bin2bn(signature.data, static_cast<int>(half), nullptr);
      BIGNUM* s = f.BN_bin2bn(signature.data + half, static_cast<int>(half), nullptr);
      // On success sig owns r and s and frees them with itself. On failure they still belong to
      // this method, hence the separate frees.
      if (!r || !s || f.ECDSA_SIG_set0(sig, r, s) != 1) {
        if (r) f.BN_free(r);
        if (s) f.BN_free(s);
        f.ECDSA_SIG_free(sig);
        fail("OperationError", "out of memory");
      }
      unsigned char* out = nullptr;
      const int size = f.i2d_ECDSA_SIG(sig, &out);
      f.ECDSA_SIG_free(sig);
      check(size > 0 && out, "out of memory");
      der.assign(out, out + size);
      f.CRYPTO_free(out, __FILE__, __LINE__);
      signature = Bytes{der.data(), der.size(), true};
    }
    auto ctx = digestContext();
    EVP_PKEY_CTX* pctx = nullptr;
    check(f.EVP_DigestVerifyInit(ctx.get(), &pctx, md, nullptr, key.get()) == 1,
          "the key cannot verify");
    if (kind == "RSA-PSS") pssPadding(pctx, numberArgument(call, 5));
    static const std::uint8_t kEmpty = 0;
    const int result = f.EVP_DigestVerify(ctx.get(), signature.size ? signature.data : &kEmpty,
                                          signature.size, data.size ? data.data : &kEmpty,
                                          data.size);
    // A malformed or wrong signature can leave entries in the library's error queue. They are
    // dropped, because a signature that does not hold is an answer here and not an error.
    f.ERR_clear_error();
    return JSValueMakeBoolean(call.ctx, result == 1);
  });
}

// subtleRsaOaep(encrypt, hash, der, data, label) -> Uint8Array
JSValueRef subtleRsaOaep(const NativeCall& call) {
  return guarded(call, [&] {
    const auto& f = library();
    const bool encrypt = JSValueToBoolean(call.ctx, call.arg(0));
    const EVP_MD* md = digestNamed(stringArgument(call, 1));
    // Encryption takes the public key and decryption the private one, so the direction also
    // decides how the DER is parsed.
    Key key = parseKey(bytesArgument(call, 2), !encrypt);
    const Bytes data = bytesArgument(call, 3);
    const Bytes label = bytesArgument(call, 4);
    KeyContext ctx(f.EVP_PKEY_CTX_new(key.get(), nullptr));
    check(ctx && (encrypt ? f.EVP_PKEY_encrypt_init(ctx.get())
                          : f.EVP_PKEY_decrypt_init(ctx.get())) == 1 &&
              f.EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) == 1 &&
              f.EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), md) == 1 &&
              f.EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), md) == 1,
          "RSA-OAEP cannot be set up");
    if (label.size) {
      // The context takes the label over and frees it.
      void* copy = f.CRYPTO_malloc(label.size, __FILE__, __LINE__);
      check(copy != nullptr, "out of memory");
      std::memcpy(copy, label.data, label.size);
      if (f.EVP_PKEY_CTX_set0_rsa_oaep_label(ctx.get(), copy, static_cast<int>(label.size)) != 1) {
        f.CRYPTO_free(copy, __FILE__, __LINE__);
        fail("OperationError", "RSA-OAEP cannot be set up");
      }
    }
    static const std::uint8_t kEmpty = 0;
    const std::uint8_t* in = data.size ? data.data : &kEmpty;
    std::size_t size = 0;
    // Runs the operation in the chosen direction: with null it stores the room needed in size, and
    // with a buffer it stores the bytes written.
    auto run = [&](std::uint8_t* out) {
      return encrypt ? f.EVP_PKEY_encrypt(ctx.get(), out, &size, in, data.size)
                     : f.EVP_PKEY_decrypt(ctx.get(), out, &size, in, data.size);
    };
    check(run(nullptr) == 1, encrypt ? "the data is too long for the key" : "decryption failed");
    SecretBuffer out(size);
    check(run(out.data()) == 1, encrypt ? "the data is too long for the key" : "decryption failed");
    // For decryption the first call reports an upper bound, and the message is usually shorter.
    out.shrink(size);
    return toUint8Array(call, out);
  });
}

// subtleDerive(pkcs8, spki) -> the shared secret of ECDH or X25519
JSValueRef subtleDerive(const NativeCall& call) {
  return guarded(call, [&] {
    const auto& f = library();
    Key mine = parseKey(bytesArgument(call, 0), true);
    Key theirs = parseKey(bytesArgument(call, 1), false);
    KeyContext ctx(f.EVP_PKEY_CTX_new(mine.get(), nullptr));
    std::size_t size = 0;
    // The peer is set after the derive init and before the length is asked for. Keys of different
    // types cannot be paired, and that failure surfaces in this check.
    check(ctx && f.EVP_PKEY_derive_init(ctx.get()) == 1 &&
              f.EVP_PKEY_derive_set_peer(ctx.get(), theirs.get()) == 1 &&
              f.EVP_PKEY_derive(ctx.get(), nullptr, &size) == 1,
          "the keys cannot be combined");
    SecretBuffer out(size);
    // X25519 refuses a peer of small order, whose secret would be all zeros.
    check(f.EVP_PKEY_derive(ctx.get(), out.data(), &size) == 1, "the keys cannot be combined");
    out.shrink(size);
    return toUint8Array(call, out);
  });
}

}  // namespace orvanta::web
