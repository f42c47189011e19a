// The natives behind crypto.subtle's digests, HMAC, AES and key derivations. The script checks
// the algorithms and keys as the Web Cryptography standard says; these compute, over the
// cryptography library (PBKDF2 with SHA-256 over the shell's own kernel).

#include <cmath>
#include <memory>

#include "CommonCrypto/Pbkdf2Kernel.h"
#include "ScriptHost/WebCryptoSupport.h"

namespace orvanta::web {

namespace subtle {

// Computes digests, MACs, ciphers and derived keys for the script, one call per operation, keeping
// nothing of a call for the next. Each entry point runs inside guarded, reads its arguments by
// position, obtains the library's functions where it needs them, and copies result bytes into a
// new array. The argument helpers do not complain about a wrong type: they give absent bytes, an
// empty string or 0, and the operation decides whether that will do. fail, and check when its
// condition is false, do not return, so the code after them relies on what they tested.
Bytes bytesArgument(const NativeCall& call, std::size_t index) {
  ViewBytes view;
  if (!typedArrayBytes(call.ctx, call.arg(index), view)) return {};
  // The bytes are not copied here. present stays true for a view of no bytes, which is how
  // subtleHmac tells an empty signature from none at all.
  return {view.data, view.size, true};
}

// Values that are not strings are not converted, since converting an object could run script code
// and throw. They give an empty string, which digestNamed, for one, refuses as an unsupported
// hash.
std::string stringArgument(const NativeCall& call, std::size_t index) {
  if (!JSValueIsString(call.ctx, call.arg(index))) return {};
  return JSString::adopt(JSValueToStringCopy(call.ctx, call.arg(index), nullptr)).utf8();
}

// A missing or non-number argument reads as 0. For PBKDF2 that means 0 iterations, which its range
// check refuses; as an output length it means an empty result.
double numberArgument(const NativeCall& call, std::size_t index) {
  return JSValueIsNumber(call.ctx, call.arg(index))
             ? JSValueToNumber(call.ctx, call.arg(index), nullptr)
             : 0;
}

JSValueRef toUint8Array(const NativeCall& call, const std::uint8_t* data, std::size_t size) {
  // malloc(0) may return null, which would be mistaken for lack of memory, so an empty result
  // still asks for one byte. The copy is handed to adoptAsUint8Array and is not freed here.
  auto* copy = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
  if (!copy) fail("OperationError", "out of memory");
  if (size) std::memcpy(copy, data, size);
  JSValueRef array = adoptAsUint8Array(call.ctx, copy, size, call.exception);
  if (!array) fail("OperationError", "the result could not be made");
  return array;
}

// Gives a reference that needs no null test by the caller: a library that does not load ends the
// operation here with an OperationError.
const WebCryptoFunctions& library() {
  const auto* functions = webCryptoLibrary().getOrReport();
  if (!functions) fail("OperationError", "the cryptography library cannot be loaded");
  return *functions;
}

// Takes the standard's spelling exactly, so "sha-256" is refused. An unknown name is settled
// before the library is touched and gives NotSupportedError, while a known hash that the library
// lacks fails in the check below.
const EVP_MD* digestNamed(const std::string& name) {
  const char* known = name == "SHA-1"     ? "SHA1"
                      : name == "SHA-256" ? "SHA256"
                      : name == "SHA-384" ? "SHA384"
                      : name == "SHA-512" ? "SHA512"
                                          : nullptr;
  if (!known) fail("NotSupportedError", "the hash " + name + " is not supported");
  const EVP_MD* md = library().EVP_get_digestbyname(known);
  check(md != nullptr, "the hash is not available");
  return md;
}

}  // namespace subtle

using namespace subtle;

namespace {

// Owns one cipher context for the length of a scope, so that a fail in the middle of an operation
// still frees it. Copying is barred because two owners would free the same context twice.
struct CipherContext {
  const WebCryptoFunctions& f;
  EVP_CIPHER_CTX* ctx;
  explicit CipherContext(const WebCryptoFunctions& functions)
      : f(functions), ctx(functions.EVP_CIPHER_CTX_new()) {
    check(ctx != nullptr, "out of memory");
  }
  ~CipherContext() { f.EVP_CIPHER_CTX_free(ctx); }
  CipherContext(const CipherContext&) = delete;
  CipherContext& operator=(const CipherContext&) = delete;
};

const EVP_CIPHER* aesCipher(const WebCryptoFunctions& f, const std::string& mode,
                            std::size_t keyBytes) {
  // The library takes the key as a bare pointer and reads as many bytes as the cipher needs, so
  // this length test also keeps that read within the key.
  if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32)
    fail("DataError", "an AES key is 128, 192 or 256 bits long");
  const std::string bits = std::to_string(keyBytes * 8);
  // 32 key bytes give "aes-256-gcm" for mode "gcm" and "id-aes256-wrap" for "kw", since key
  // wrapping goes by another pattern of names in the library.
  const std::string name = mode == "kw" ? "id-aes" + bits + "-wrap" : "aes-" + bits + "-" + mode;
  const EVP_CIPHER* cipher = f.EVP_get_cipherbyname(name.c_str());
  check(cipher != nullptr, "the cipher is not available");
  return cipher;
}

// The library's lengths are ints; a plain cast of a size above 2147483647 would turn negative or
// lose its upper bits.
int asInt(std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX)) fail("OperationError", "the data is too long");
  return static_cast<int>(size);
}

// One pass of a cipher over `in`, appended to `out` at `written`.
void runCipher(CipherContext& c, const std::uint8_t* in, std::size_t size, SecretBuffer& out,
               std::size_t& written) {
  std::size_t done = 0;
  // Updates take an int length; large inputs go in pieces.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB. The output position moves by n and not by the
  // piece, because a padded mode such as CBC can hold a block back until the final call.
  while (done < size) {
    const std::size_t piece = std::min(kPiece, size - done);
    int n = 0;
    check(c.f.EVP_CipherUpdate(c.ctx, out.data() + written, &n, in + done, asInt(piece)) == 1,
          "the cipher failed");
    written += static_cast<std::size_t>(n);
    done += piece;
  }
}

// AES-CTR whose counter is the rightmost `counterBits` of the block: the standard wraps those
// bits alone, where the library carries into the rest of the block.
SecretBuffer aesCtr(const WebCryptoFunctions& f, const EVP_CIPHER* cipher, const Bytes& key,
                    const Bytes& counter, unsigned counterBits, const Bytes& data) {
  const std::size_t blocks = (data.size + 15) / 16;
  // How many blocks until the counter's bits wrap, and whether it would come round again.
  unsigned __int128 counterValue = 0;
  // Reads the block as one big-endian number. The block must have all 16 bytes.
  for (std::size_t i = 0; i < 16; ++i) counterValue = (counterValue << 8) | counter.data[i];
  const unsigned __int128 mask =
      counterBits == 128 ? ~static_cast<unsigned __int128>(0)
                         : (static_cast<unsigned __int128>(1) << counterBits) - 1;
  // With 32 counter bits and a low part of 0xFFFFFFFE, untilWrap below becomes 2: two blocks can
  // be processed before the counter returns to 0.
  const unsigned __int128 low = counterValue & mask;
  // More blocks than counter values would use some key stream twice; 8 counter bits allow 256
  // blocks, or 4096 bytes. 128 bits are left out because mask + 1 would overflow to 0 there.
  if (counterBits < 128 && static_cast<unsigned __int128>(blocks) > mask + 1)
    fail("OperationError", "the data is too long for the counter's length");
  const unsigned __int128 untilWrap = counterBits == 128 ? ~static_cast<unsigned __int128>(0)
                                                         : mask - low + 1;
  SecretBuffer out(data.size);
  std::size_t written = 0;
  // Each pass starts a fresh context at the given counter block. It always encrypts, because CTR
  // decryption is the same XOR with the key stream, and it needs no final call, as a stream mode
  // holds no output back.
  auto pass = [&](const std::uint8_t block[16], std::size_t offset, std::size_t size) {
    CipherContext c(f);
    check(f.EVP_CipherInit_ex(c.ctx, cipher, nullptr, key.data, block, 1) == 1,
          "the cipher failed");
    runCipher(c, data.data + offset, size, out, written);
  };
  // In the example above, 40 bytes are 3 blocks, so the first pass takes 32 bytes and the second
  // the remaining 8. The split falls on a block boundary, so no key stream is lost. For 128 bits
  // the library's own carry is already right and one pass does all.
  const std::size_t firstBytes =
      static_cast<unsigned __int128>(blocks) <= untilWrap ? data.size
                                                          : static_cast<std::size_t>(untilWrap) * 16;
  pass(counter.data, 0, firstBytes);
  if (firstBytes < data.size) {
    std::uint8_t wrapped[16];
    // After the wrap the counter bits are 0 and the nonce bits to their left keep their value; the
    // loop writes the number back in big-endian order.
    const unsigned __int128 value = counterValue & ~mask;
    for (int i = 15; i >= 0; --i) wrapped[i] = static_cast<std::uint8_t>(value >> (8 * (15 - i)));
    pass(wrapped, firstBytes, data.size - firstBytes);
  }
  return out;
}

}  // namespace

// subtleDigest(hash, data) -> Uint8Array
JSValueRef subtleDigest(const NativeCall& call) {
  return guarded(call, [&] {
    const auto& f = library();
    const EVP_MD* md = digestNamed(stringArgument(call, 0));
    const Bytes data = bytesArgument(call, 1);
    std::uint8_t out[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    check(f.EVP_Digest(data.data, data.size, out, &size, md, nullptr) == 1, "the digest failed");
    return toUint8Array(call, out, size);
  });
}

// subtleHmac(hash, key, data[, signature]) -> the MAC, or whether `signature` is it
JSValueRef subtleHmac(const NativeCall& call) {
  return guarded(call, [&]() -> JSValueRef {
    const auto& f = library();
    const EVP_MD* md = digestNamed(stringArgument(call, 0));
    const Bytes key = bytesArgument(call, 1);
    const Bytes data = bytesArgument(call, 2);
    std::uint8_t out[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    // Gives the library a valid pointer when the key or data is empty. The byte is not read,
    // because the length passed with it is 0.
    static const std::uint8_t kEmpty = 0;
    check(f.HMAC(md, key.size ? key.data : &kEmpty, asInt(key.size), data.size ? data.data : &kEmpty,
                 data.size, out, &size) != nullptr,
          "HMAC failed");
    const Bytes signature = bytesArgument(call, 3);
    if (!signature.present) return toUint8Array(call, out, size);
    // The length is compared first, so a short signature is false and is not read past its end.
    // CRYPTO_memcmp takes the same time wherever the bytes differ, unlike memcmp.
    const bool same = signature.size == size && f.CRYPTO_memcmp(out, signature.data, size) == 0;
    return JSValueMakeBoolean(call.ctx, same);
  });
}

// subtleAes(mode, encrypt, key, iv, data, additionalData, tagBits, counterBits) -> Uint8Array;
// mode is "gcm", "cbc", "ctr" or "kw" (the iv is then unused).
JSValueRef subtleAes(const NativeCall& call) {
  return guarded(call, [&] {
    const auto& f = library();
    const std::string mode = stringArgument(call, 0);
    const bool encrypt = JSValueToBoolean(call.ctx, call.arg(1));
    const Bytes key = bytesArgument(call, 2);
    const Bytes iv = bytesArgument(call, 3);
    const Bytes data = bytesArgument(call, 4);
    const EVP_CIPHER* cipher = aesCipher(f, mode, key.size);
    // CTR leaves early because it makes its own contexts, one for each pass, and does not depend
    // on the direction.
    if (mode == "ctr")
      return toUint8Array(call, aesCtr(f, cipher, key, iv,
                                       static_cast<unsigned>(numberArgument(call, 7)), data));

    CipherContext c(f);
    std::size_t written = 0;
    if (mode == "kw") {
      // Wrapping adds one 8-byte integrity block: 16 bytes become 24, and unwrapping turns 24 back
      // into 16. That is why the smallest input is 24 bytes when unwrapping.
      if (encrypt ? data.size % 8 != 0 || data.size < 16 : data.size % 8 != 0 || data.size < 24)
        fail("OperationError", "AES-KW takes whole 64-bit blocks, at least two of them");
      // The library refuses wrap ciphers on a context without this flag, so it must be set before
      // the init. The data then goes in with a single update, since wrapping works on the whole
      // input at once.
      c.f.EVP_CIPHER_CTX_set_flags(c.ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
      check(f.EVP_CipherInit_ex(c.ctx, cipher, nullptr, key.data, nullptr, encrypt) == 1,
            "the cipher failed");
      SecretBuffer out(data.size + 8);
      int n = 0;
      // Unwrapping checks the integrity value: a wrong key or altered data fails here.
      if (f.EVP_CipherUpdate(c.ctx, out.data(), &n, data.data, asInt(data.size)) != 1 || n < 0)
        fail("OperationError", "the wrapped key does not unwrap with this key");
      out.shrink(static_cast<std::size_t>(n));
      return toUint8Array(call, out);
    }
    if (mode == "cbc") {
      check(f.EVP_CipherInit_ex(c.ctx, cipher, nullptr, key.data, iv.data, encrypt) == 1,
            "the cipher failed");
      // Padding adds 1 to 16 bytes, so 16 bytes of text become 32 and empty text becomes 16.
      // Decryption gives less than it was given, and the shrink below cuts the buffer to what was
      // written.
      SecretBuffer out(data.size + 16);
      runCipher(c, data.data, data.size, out, written);
      int n = 0;
      if (f.EVP_CipherFinal_ex(c.ctx, out.data() + written, &n) != 1)
        fail("OperationError", "the data is not AES-CBC with PKCS #7 padding under this key");
      out.shrink(written + static_cast<std::size_t>(n));
      return toUint8Array(call, out);
    }
    // GCM
    const std::size_t tagBytes = static_cast<std::size_t>(numberArgument(call, 6)) / 8;
    const Bytes aad = bytesArgument(call, 5);
    if (!encrypt && data.size < tagBytes)
      fail("OperationError", "the data is shorter than its authentication tag");
    // The tag follows the ciphertext in the same array: with a 128-bit tag, 48 bytes to decrypt
    // are 32 of ciphertext and 16 of tag.
    const std::size_t textSize = encrypt ? data.size : data.size - tagBytes;
    // Three steps in a fixed order: the cipher must be chosen before its IV length can be set, and
    // the length must be set before the IV is read.
    check(f.EVP_CipherInit_ex(c.ctx, cipher, nullptr, nullptr, nullptr, encrypt) == 1 &&
              f.EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, asInt(iv.size), nullptr) == 1 &&
              f.EVP_CipherInit_ex(c.ctx, nullptr, nullptr, key.data, iv.data, encrypt) == 1,
          "the cipher failed");
    // Additional data goes in before the text, with no output buffer: it is covered by the tag but
    // does not appear in the result.
    if (aad.size) {
      int n = 0;
      check(f.EVP_CipherUpdate(c.ctx, nullptr, &n, aad.data, asInt(aad.size)) == 1,
            "the cipher failed");
    }
    SecretBuffer out(textSize + (encrypt ? tagBytes : 0) + 16);
    runCipher(c, data.data, textSize, out, written);
    // The expected tag must be in place before the final call, which compares it. When encrypting,
    // the tag exists only after the final call and is fetched there.
    if (!encrypt) {
      std::uint8_t tag[16];
      std::memcpy(tag, data.data + textSize, tagBytes);
      check(f.EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, asInt(tagBytes), tag) == 1,
            "the cipher failed");
    }
    int n = 0;
    if (f.EVP_CipherFinal_ex(c.ctx, out.data() + written, &n) != 1)
      fail("OperationError", "the data does not authenticate under this key");
    written += static_cast<std::size_t>(n);
    if (encrypt) {
      check(f.EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, asInt(tagBytes),
                                  out.data() + written) == 1,
            "the cipher failed");
      written += tagBytes;
    }
    out.shrink(written);
    return toUint8Array(call, out);
  });
}

// subtlePbkdf2(hash, password, salt, iterations, bytes) -> Uint8Array
JSValueRef subtlePbkdf2(const NativeCall& call) {
  return guarded(call, [&] {
    const std::string hash = stringArgument(call, 0);
    const Bytes password = bytesArgument(call, 1);
    const Bytes salt = bytesArgument(call, 2);
    const double iterations = numberArgument(call, 3);
    const auto size = static_cast<std::size_t>(numberArgument(call, 4));
    // Written as a negation so that NaN is refused too. The upper bound is the largest value of
    // the unsigned count the SHA-256 kernel takes.
    if (!(iterations >= 1 && iterations <= 4294967295.0))
      fail("OperationError", "PBKDF2 needs at least one iteration");
    SecretBuffer out(size);
    // Nothing is derived for a length of 0, and the hash name is not looked at either.
    if (size == 0) return toUint8Array(call, out);
    static const std::uint8_t kEmpty = 0;
    const auto* passwordBytes = password.size ? password.data : &kEmpty;
    const auto* saltBytes = salt.size ? salt.data : &kEmpty;
    if (hash == "SHA-256") {
      check(commoncrypto::pbkdf2HmacSha256(commoncrypto::Pbkdf2Path::automatic,
                                           reinterpret_cast<const char*>(passwordBytes),
                                           password.size, saltBytes, salt.size,
                                           static_cast<unsigned>(iterations), out.data(),
                                           out.size()) == kCCSuccess,
            "PBKDF2 failed");
      return toUint8Array(call, out);
    }
    const auto& f = library();
    // This path takes an int count, so 3000000000 iterations work with SHA-256 above but are
    // refused for the other hashes.
    if (iterations > INT32_MAX) fail("OperationError", "too many iterations");
    check(f.PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(passwordBytes), asInt(password.size),
                              saltBytes, asInt(salt.size), static_cast<int>(iterations),
                              digestNamed(hash), asInt(size), out.data()) == 1,
          "PBKDF2 failed");
    return toUint8Array(call, out);
  });
}

// subtleHkdf(hash, key, salt, info, bytes) -> Uint8Array
JSValueRef subtleHkdf(const NativeCall& call) {
  return guarded(call, [&] {
    const auto& f = library();
    const EVP_MD* md = digestNamed(stringArgument(call, 0));
    const Bytes key = bytesArgument(call, 1);
    const Bytes salt = bytesArgument(call, 2);
    const Bytes info = bytesArgument(call, 3);
    const auto size = static_cast<std::size_t>(numberArgument(call, 4));
    // HKDF numbers its output blocks with one byte, from 1 to 255. With SHA-256 that allows 255 *
    // 32 = 8160 bytes.
    if (size > 255 * static_cast<std::size_t>(f.EVP_MD_get_size(md)))
      fail("OperationError", "HKDF gives at most 255 hash lengths");
    SecretBuffer out(size);
    if (size == 0) return toUint8Array(call, out);
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(
        f.EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr), f.EVP_PKEY_CTX_free);
    static const std::uint8_t kEmpty = 0;
    // Goes in as the room in the buffer and comes back as the bytes written, which must be the
    // full size asked for.
    std::size_t length = size;
    // An empty key or salt is valid HKDF; the library wants a pointer all the same.
    check(ctx && f.EVP_PKEY_derive_init(ctx.get()) == 1 &&
              f.EVP_PKEY_CTX_set_hkdf_md(ctx.get(), md) == 1 &&
              f.EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), salt.size ? salt.data : &kEmpty,
                                            asInt(salt.size)) == 1 &&
              f.EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), key.size ? key.data : &kEmpty,
                                           asInt(key.size)) == 1 &&
              (info.size == 0 ||
               f.EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), info.data, asInt(info.size)) == 1) &&
              f.EVP_PKEY_derive(ctx.get(), out.data(), &length) == 1 && length == size,
          "HKDF failed");
    return toUint8Array(call, out);
  });
}

// subtleRandom(bytes) -> Uint8Array of fresh random bytes, for generated secret keys
JSValueRef subtleRandom(const NativeCall& call) {
  return guarded(call, [&] {
    const auto size = static_cast<std::size_t>(numberArgument(call, 0));
    SecretBuffer out(size);
    // A request for 0 bytes succeeds without loading the library.
    check(size == 0 || library().RAND_bytes(out.data(), asInt(size)) == 1,
          "the random number generator failed");
    return toUint8Array(call, out);
  });
}

}  // namespace orvanta::web
