// End-to-end tests of the small published modules: each runs the shell on a bundle that checks a
// table of cases and reports every failed one on standard error.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "LoopbackHttpServer.h"
#include "RunApp.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

// check(name, ok) records a failure; rejects(name, promise, code) expects a rejection with that
// code; the body runs with `m` = host.modules and the app exits 1 when anything failed.
std::string bundle(const std::string& body) {
  return R"JS("use strict";
const failures = [];
function check(name, ok) {
  if (!ok) { failures.push(name); console.error("FAILED: " + name); }
}
async function rejects(name, promise, code) {
  try {
    await promise;
    check(name + ": should reject with " + code, false);
  } catch (e) {
    check(name + ": rejects with " + code + ", got " + e.code + " (" + e.message + ")",
          e.code === code);
  }
}
function utf8(text) {
  return new Uint8Array(Array.from(unescape(encodeURIComponent(text)), (c) => c.charCodeAt(0)));
}
function text(bytes) { return decodeURIComponent(escape(String.fromCharCode(...bytes))); }
function hex(bytes) { return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join(""); }
host.registerApplication("main", async () => {
  try {
    await (async (m) => {
)JS" + body +
         R"JS(
    })(host.modules);
  } catch (e) {
    check("unexpected error " + e.code + ": " + e.message, false);
  }
  host.exit(failures.length ? 1 : 0);
});
)JS";
}

// Tests that prepare files for the shell, look at what it wrote, or carry state from one launch to
// the next pass their own dataDir; it must then outlive all the runs that share it.
AppRun runChecks(const std::string& body, const std::string& dataDir = "") {
  return runApp(bundle(body), {}, dataDir);
}

// A macro, so that a failure is reported at the line of the test that used it. The run's standard
// error goes into the message, because that is where the bundle names the cases that failed.
#define EXPECT_CHECKS_PASS(run) EXPECT_EQ((run).status, 0) << (run).err

// A file that is missing or cannot be opened gives an empty string and no error. A caller that
// searches the text for something that must not be there has to check first that it is not empty.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::uint8_t> fromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  // Takes two digits at a time, so "0aff" gives 0x0a and 0xff; a single digit left at the end is
  // dropped. std::stoi throws when a pair does not start with a hex digit.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The one output line that starts with `prefix`, without the prefix.
std::string lineAfter(const std::string& out, const std::string& prefix) {
  // The first matching line wins, and no match gives "", which a caller cannot tell from a line
  // that holds the prefix alone.
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return "";
}

// Availability is a question with an answer, so it resolves to false, while sending is refused
// with an error. The last case leaves the message out and expects ERR_INVALID_ARGUMENT, which
// fixes the order: arguments are checked before the missing service is reported.
TEST(MiscModules, DomWebViewAndSmsSayWhatTheyCannotDoHere) {
  const auto run = runChecks(R"JS(
    check("DomWebView.isAvailable is false", (await m.DomWebView.isAvailable()) === false);
    check("SMS.isAvailable is false", (await m.SMS.isAvailable()) === false);
    await rejects("SMS.send", m.SMS.send(["+15550100"], "hello"), "ERR_SMS_UNAVAILABLE");
    await rejects("SMS.send with options", m.SMS.send(["+15550100"], "hello", {}),
                  "ERR_SMS_UNAVAILABLE");
    await rejects("SMS.send without a message", m.SMS.send(["+15550100"]), "ERR_INVALID_ARGUMENT");
  )JS");
  EXPECT_CHECKS_PASS(run);
}

// The session id has two rules that need two kinds of check. Within one launch it must stay the
// same, which the script sees by asking twice; between launches it must change, which shows only
// when two runs print their ids and the test compares them.
TEST(MiscModules, ConstantsDescribeTheAppAndChangeSessionPerLaunch) {
  // The pattern wants upper-case digits, the version digit 4 and a variant digit from 8, 9, A or
  // B. Crypto.randomUUID, tested further down, gives the same form in lower case, so the two
  // patterns are not interchangeable.
  const std::string body = R"JS(
    const c = await m.Constants.getConstants();
    check("appName", c.appName === "Orvanta");
    check("appVersion", typeof c.appVersion === "string" && c.appVersion.length > 0);
    check("platform", c.platform === "ios");
    check("statusBarHeight is the profile's top inset", c.statusBarHeight === 47);
    check("sessionId is a UUID",
          /^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$/.test(c.sessionId));
    check("sessionId holds for the launch",
          (await m.Constants.getConstants()).sessionId === c.sessionId);
    console.log("session " + c.sessionId);
  )JS";
  const auto first = runChecks(body);
  const auto second = runChecks(body);
  EXPECT_CHECKS_PASS(first);
  EXPECT_CHECKS_PASS(second);
  // If the first run printed no id, its "" would still differ from the second run's id, and the
  // comparison below would pass for the wrong reason.
  EXPECT_NE(lineAfter(first.out, "session "), "");
  EXPECT_NE(lineAfter(first.out, "session "), lineAfter(second.out, "session "));
}

// The names and the version are checked only for being non-empty strings, so their wording may
// change freely. The screen size, its scale and isDevice are compared with exact values, and a
// change of the device profile has to be repeated here.
TEST(MiscModules, DeviceReportsTheDeviceProfile) {
  const auto run = runChecks(R"JS(
    const d = await m.Device.getDeviceInfo();
    check("modelName", typeof d.modelName === "string" && d.modelName.length > 0);
    check("isDevice is false: no phone hardware", d.isDevice === false);
    check("osName", typeof d.osName === "string" && d.osName.length > 0);
    check("osVersion", typeof d.osVersion === "string" && d.osVersion.length > 0);
    check("screen 390 x 844 @3",
          d.screenWidth === 390 && d.screenHeight === 844 && d.screenScale === 3);
  )JS");
  EXPECT_CHECKS_PASS(run);
}

// The digests are compared with known answers for "abc" and for no input at all. Algorithm names
// must match exactly: "sha-256" and "SHA256" are refused just as MD5 is. For randomBytes both ends
// of the range, 0 and 1048576, are accepted, and the values just outside it, -1 and 1048577, are
// refused along with the fraction 1.5. Two draws of 32 bytes are expected to differ; a chance
// match is too unlikely to make the test unsteady.
TEST(MiscModules, CryptoDigestsRandomBytesAndUuids) {
  const auto run = runChecks(R"JS(
    const abc = utf8("abc");
    const vectors = [
      ["SHA-1", "a9993e364706816aba3e25717850c26c9cd0d89d"],
      ["SHA-256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"],
      ["SHA-384", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed" +
                  "8086072ba1e7cc2358baeca134c825a7"],
      ["SHA-512", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a" +
                  "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"],
    ];
    for (const [name, expected] of vectors)
      check(name + " of abc", hex(await m.Crypto.digest(name, abc)) === expected);
    check("SHA-256 of nothing", hex(await m.Crypto.digest("SHA-256", new Uint8Array(0))) ===
          "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    for (const name of ["MD5", "sha-256", "SHA256", ""])
      await rejects("digest " + JSON.stringify(name), m.Crypto.digest(name, abc),
                    "ERR_INVALID_ARGUMENT");

    const a = await m.Crypto.randomBytes(32), b = await m.Crypto.randomBytes(32);
    check("randomBytes gives a Uint8Array of the count", a instanceof Uint8Array && a.length === 32);
    check("randomBytes differs each call", hex(a) !== hex(b));
    check("randomBytes(0)", (await m.Crypto.randomBytes(0)).length === 0);
    check("randomBytes at the cap", (await m.Crypto.randomBytes(1048576)).length === 1048576);
    for (const count of [-1, 1048577, 1.5])
      await rejects("randomBytes(" + count + ")", m.Crypto.randomBytes(count),
                    "ERR_INVALID_ARGUMENT");

    const u = await m.Crypto.randomUUID();
    check("randomUUID is a lower-case v4 UUID",
          /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(u));
    check("randomUUID differs each call", u !== await m.Crypto.randomUUID());
  )JS");
  EXPECT_CHECKS_PASS(run);
}

// The cryptography library loads with the first call that needs it; where it cannot be loaded,
// each such call fails as its own computation failing would, arguments are still checked first,
// and the reason is said once.
TEST(MiscModules, WithoutTheCryptographyLibraryEachCallFailsCleanly) {
  // The folder holds a text file under the library's own file name. The dynamic loader looks in
  // LD_LIBRARY_PATH before the system folders, finds this file first and fails on it, so the test
  // needs no machine without OpenSSL.
  const fs::path broken = makeTemporaryFolder();
  std::ofstream(broken / "libcrypto.so.3") << "not a library";
  // The shell inherits the variable when runChecks starts it. The loader reads it when a process
  // starts, so the test's own process, which uses OpenSSL too, is not affected.
  setenv("LD_LIBRARY_PATH", broken.c_str(), 1);
  // encrypt gets a key made in place, because generateKey cannot supply one here. Its 32 bytes
  // pass the length check, so the error expected is the one for a failed encryption and not the
  // one for a bad argument.
  const auto run = runChecks(R"JS(
    const abc = utf8("abc");
    await rejects("digest", m.Crypto.digest("SHA-256", abc), "ERR_CRYPTO_DIGEST");
    await rejects("digest of an unknown kind", m.Crypto.digest("MD5", abc),
                  "ERR_INVALID_ARGUMENT");
    await rejects("randomBytes", m.Crypto.randomBytes(8), "ERR_CRYPTO_RANDOM");
    await rejects("generateKey", m.AesCrypto.generateKey(), "ERR_AES_CRYPTO_KEY_GENERATION");
    await rejects("encrypt", m.AesCrypto.encrypt(new Uint8Array(32), abc),
                  "ERR_AES_CRYPTO_ENCRYPTION");
    try {
      crypto.getRandomValues(new Uint8Array(4));
      check("getRandomValues should throw", false);
    } catch (e) {
      check("getRandomValues throws a TypeError", e instanceof TypeError);
    }
    check("randomUUID needs no cryptography library",
          (await m.Crypto.randomUUID()).length === 36);
  )JS");
  // Cleared as soon as the run is over, so that the shells started by later tests in this process
  // find the real library again.
  unsetenv("LD_LIBRARY_PATH");
  EXPECT_CHECKS_PASS(run);
  std::istringstream lines(run.err);
  // Five calls in the bundle need the library: digest, randomBytes, generateKey, encrypt and
  // getRandomValues. A count of 0 would mean that the reason was lost, and a count above 1 that it
  // is repeated with each failed call.
  int said = 0;
  for (std::string line; std::getline(lines, line);)
    said += line.rfind("Orvanta: libcrypto.so.3 cannot be loaded: ", 0) == 0;
  EXPECT_EQ(said, 1) << run.err;
  fs::remove_all(broken);
}

// The sealed message is 12 + 14 + 16 = 42 bytes, so the altered copies touch the nonce at 0, the
// ciphertext at 12 and the tag at 41, and the 27-byte one is a byte too short to hold even a nonce
// and a tag. They all fail with one code, as do the wrong key and the wrong additional data, so
// the error does not tell which part was at fault. A key of the wrong length is an argument error
// instead.
TEST(MiscModules, AesCryptoSealsAndRefusesEveryAlteredMessage) {
  const auto run = runChecks(R"JS(
    const A = m.AesCrypto;
    const key = await A.generateKey(), otherKey = await A.generateKey();
    check("generateKey gives 32 bytes", key.length === 32 && hex(key) !== hex(otherKey));
    const plain = utf8("attack at dawn"), aad = utf8("header");
    const sealed = await A.encrypt(key, plain, aad);
    check("sealed is nonce + ciphertext + tag", sealed.length === 12 + plain.length + 16);
    check("a fresh nonce each time", hex(sealed) !== hex(await A.encrypt(key, plain, aad)));
    check("round trip", text(await A.decrypt(key, sealed, aad)) === "attack at dawn");
    check("empty message, no additional data",
          (await A.decrypt(key, await A.encrypt(key, new Uint8Array(0)))).length === 0);
    console.log("aes " + hex(key) + " " + hex(sealed));

    const flipped = (i) => { const c = sealed.slice(); c[i] ^= 1; return c; };
    const altered = [
      ["nonce altered", key, flipped(0), aad],
      ["ciphertext altered", key, flipped(12), aad],
      ["tag altered", key, flipped(sealed.length - 1), aad],
      ["truncated", key, sealed.slice(0, sealed.length - 1), aad],
      ["shorter than nonce and tag", key, sealed.slice(0, 27), aad],
      ["wrong key", otherKey, sealed, aad],
      ["other additional data", key, sealed, utf8("Header")],
      ["additional data left out", key, sealed, null],
    ];
    for (const [name, k, s, d] of altered)
      await rejects(name, A.decrypt(k, s, d), "ERR_AES_CRYPTO_DECRYPTION");
    await rejects("31-byte key", A.encrypt(key.slice(1), plain), "ERR_INVALID_ARGUMENT");
    await rejects("33-byte key", A.decrypt(new Uint8Array(33), sealed), "ERR_INVALID_ARGUMENT");
  )JS");
  EXPECT_CHECKS_PASS(run);

  // The sealed form is a contract: plain OpenSSL must open it as nonce || ciphertext || tag.
  std::istringstream fields(lineAfter(run.out, "aes "));
  // The bundle printed the key and the sealed message as two hex fields on one line. If the line
  // is missing both strings stay empty, and the size checks below stop the test.
  std::string keyHex, sealedHex;
  fields >> keyHex >> sealedHex;
  const auto key = fromHex(keyHex), sealed = fromHex(sealedHex);
  // These must be ASSERTs: the code below reads 32 key bytes, 12 nonce bytes, 14 bytes from offset
  // 12 and the last 16 bytes without looking at the sizes again. 14 is the length of "attack at
  // dawn".
  ASSERT_EQ(key.size(), 32u);
  ASSERT_EQ(sealed.size(), 12u + 14u + 16u);
  // Owned by a unique_ptr because a failed ASSERT returns from the test at once, and the context
  // has to be freed on that path too.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  const std::string aad = "header";
  unsigned char plain[14], last[16];
  int n = 0;
  // No nonce length is set, as OpenSSL's GCM takes 12 bytes by default. The nonce is therefore
  // read straight from the front of the sealed message.
  ASSERT_EQ(EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), key.data(), sealed.data(), nullptr),
            1);
  // With a null output buffer the input counts as additional data: it is authenticated but yields
  // no plaintext. It has to go in before the ciphertext, and 6 is the length of "header".
  ASSERT_EQ(EVP_DecryptUpdate(ctx.get(), nullptr, &n,
                              reinterpret_cast<const unsigned char*>(aad.data()), 6),
            1);
  // Plaintext comes out here, before the tag has been looked at, so its content means nothing
  // until the final call has succeeded.
  ASSERT_EQ(EVP_DecryptUpdate(ctx.get(), plain, &n, sealed.data() + 12, 14), 1);
  // Copied because the control call takes a pointer to non-const data, while sealed is const.
  std::vector<unsigned char> tag(sealed.end() - 16, sealed.end());
  // The expected tag has to be in place before the final call, which compares it with the one
  // computed over the additional data and the ciphertext.
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()), 1);
  // In GCM the final call adds no bytes, and its result is the verdict on the tag. The last buffer
  // is there because the call wants somewhere to write.
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx.get(), last, &n), 1);
  // The buffer has no terminating zero, so the length is given.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 14), "attack at dawn");
}

// One real font is loaded and seven requests are refused, under three codes: one for a file that
// is no font, one for a file that is not there, and one for an argument that is not acceptable at
// all, such as a remote URL, a path that leaves the container or a bad family name. The final list
// must hold Tiny alone, which shows that a refused load leaves no family behind.
TEST(MiscModules, FontLoaderRegistersOnlyRealFontsAndFontUtilsListsThem) {
  const std::string data = makeTemporaryFolder();
  // Font URLs must point inside the app's container, so the files go into its Documents folder.
  // They have to be written before the shell starts, since the script does nothing but load them.
  const fs::path documents = fs::path(data) / "Documents";
  fs::create_directories(documents);
  // A one-glyph bitmap font: the smallest file FreeType reads as a font.
  std::ofstream(documents / "tiny.bdf") << R"(STARTFONT 2.1
FONT -misc-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 8 8 0 0
STARTPROPERTIES 2
FONT_ASCENT 8
FONT_DESCENT 0
ENDPROPERTIES
CHARS 1
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 8 0
BBX 8 8 0 0
BITMAP
18
24
42
42
7E
42
42
00
ENDCHAR
ENDFONT
)";
  // The name says font and the content does not, so the refusal has to come from looking into the
  // file.
  std::ofstream(documents / "notes.ttf") << "not a font at all";
  const std::string folder = "file://" + documents.string();
  // dump() quotes and escapes the path, which makes it a valid string literal in the script
  // whatever characters the temporary folder has in its name. The constant is placed in front of
  // the body and ends up in the same function.
  const auto run = runChecks("const folder = " + nlohmann::json(folder).dump() + ";\n" + R"JS(
    const F = m.FontLoader;
    check("nothing loaded at start", (await m.FontUtils.loadedFonts()).length === 0);
    check("loadFont resolves", (await F.loadFont("Tiny", folder + "/tiny.bdf")) === null);
    check("isLoaded", (await F.isLoaded("Tiny")) === true);
    check("isLoaded of another family", (await F.isLoaded("Other")) === false);
    const refused = [
      ["not a font", ["Bad", folder + "/notes.ttf"], "ERR_FONT_LOADER_INVALID_FONT"],
      ["missing file", ["Bad", folder + "/missing.ttf"], "ERR_FONT_LOADER_NOT_FOUND"],
      ["remote font", ["Bad", "https://127.0.0.1/font.ttf"], "ERR_INVALID_ARGUMENT"],
      ["outside the container", ["Bad", "file:///etc/hostname"], "ERR_INVALID_ARGUMENT"],
      ["out through ..", ["Bad", folder + "/../../../etc/hostname"], "ERR_INVALID_ARGUMENT"],
      ["empty family", ["", folder + "/tiny.bdf"], "ERR_INVALID_ARGUMENT"],
      ["family with a line break", ["A\nB", folder + "/tiny.bdf"], "ERR_INVALID_ARGUMENT"],
    ];
    for (const [name, args, code] of refused) await rejects(name, F.loadFont(...args), code);
    check("only the real font is listed",
          JSON.stringify(await m.FontUtils.loadedFonts()) === JSON.stringify(["Tiny"]));
  )JS",
                             data);
  EXPECT_CHECKS_PASS(run);
  fs::remove_all(data);
}

// FreeType loads with the first font check; where it cannot be loaded, loading a font says so
// with the module's own error, and a font file is never taken on trust.
TEST(MiscModules, WithoutTheFontLibraryFontsAreRefusedCleanly) {
  // The data folder holds the font file and the second folder the false library. They are kept
  // apart so that the library path contains nothing that belongs to the app.
  const std::string data = makeTemporaryFolder();
  const fs::path documents = fs::path(data) / "Documents";
  fs::create_directories(documents);
  // The content does not matter: without the library no file can be checked, and the error must
  // say so instead of calling this one an invalid font.
  std::ofstream(documents / "any.ttf") << "whatever it holds";
  const fs::path broken = makeTemporaryFolder();
  // As with libcrypto above, a text file under the library's name makes the load fail.
  std::ofstream(broken / "libfreetype.so.6") << "not a library";
  setenv("LD_LIBRARY_PATH", broken.c_str(), 1);
  const std::string file = "file://" + (documents / "any.ttf").string();
  // Loading is tried twice, because the second attempt meets a library whose load has already
  // failed once and must give the same error again. isLoaded then shows that neither attempt
  // registered the family.
  const auto run = runChecks("const file = " + nlohmann::json(file).dump() + ";\n" + R"JS(
    for (let attempt = 0; attempt < 2; attempt++)
      await rejects("loadFont", m.FontLoader.loadFont("Any", file), "ERR_FONT_LOADER_UNAVAILABLE");
    check("nothing registered", (await m.FontLoader.isLoaded("Any")) === false);
  )JS",
                             data);
  // Cleared before anything else starts a shell, so that later tests get the real FreeType.
  unsetenv("LD_LIBRARY_PATH");
  EXPECT_CHECKS_PASS(run);
  fs::remove_all(broken);
  fs::remove_all(data);
}

// Each step names the call, the tag and whether the timer must be held off afterwards. Tags behave
// as a set and not as a counter: with a and b active, releasing a twice and releasing a tag that
// was never taken change nothing, because b still holds. Only the release of b ends it. A null tag
// works as a tag of its own that has to be released in the same way, whereas an empty string is
// refused and leaves the state as it was.
TEST(MiscModules, KeepAwakeHoldsTheIdleTimerOffWhileAnyTagIsActive) {
  const auto run = runChecks(R"JS(
    const K = m.KeepAwake;
    const steps = [
      ["activate", "a", true], ["activate", "b", true], ["deactivate", "a", true],
      ["deactivate", "a", true], ["deactivate", "never", true], ["deactivate", "b", false],
      ["activate", null, true], ["deactivate", null, false], ["deactivate", "b", false],
    ];
    check("inactive at start", (await K.isActive()) === false);
    for (const [fn, tag, active] of steps) {
      await K[fn](tag);
      check(fn + "(" + tag + ") leaves active " + active, (await K.isActive()) === active);
    }
    await rejects("empty tag", K.activate(""), "ERR_INVALID_ARGUMENT");
    check("a refused tag changes nothing", (await K.isActive()) === false);
  )JS");
  EXPECT_CHECKS_PASS(run);
}

// All the runs share one data folder, and the order of the blocks matters. The first run writes
// the store, and the later ones start from what it left. Changes to permissions and file names are
// undone before the next block that needs the files, but the swapped items file stays in place
// until the version 1 store overwrites it near the end.
TEST(MiscModules, SecureStoreKeepsOnlySealedValuesUnderAPrivateKey) {
  const std::string data = makeTemporaryFolder();
  const fs::path store = fs::path(data) / "Library/Application Support/SecureStore";

  // Deleting a key twice is fine, and an empty value is told apart from a missing one, which gives
  // null. Keys may have up to 256 characters, so 257 is refused, and a value of 65537 is too
  // large. The refused calls must store nothing: exactly two items, "empty" and "kept", are left
  // behind, and the swap further down relies on that.
  const auto first = runChecks(R"JS(
    const S = m.SecureStore;
    check("missing key gives null", (await S.getItem("token")) === null);
    await S.setItem("token", "first");
    await S.setItem("token", "second");
    check("set then get", (await S.getItem("token")) === "second");
    await S.deleteItem("token");
    check("deleted", (await S.getItem("token")) === null);
    await S.deleteItem("token");
    await S.setItem("empty", "");
    check("empty value", (await S.getItem("empty")) === "");
    for (const key of ["", "a/b", "../key", "x".repeat(257), "\u00fc", "a b"])
      await rejects("key " + JSON.stringify(key).slice(0, 20), S.setItem(key, "v"),
                    "ERR_INVALID_ARGUMENT");
    check("longest key", (await S.getItem("k".repeat(256))) === null);
    await rejects("value too large", S.setItem("big", "v".repeat(65537)), "ERR_INVALID_ARGUMENT");
    await S.setItem("kept", "kept-secret-VALUE-\u00fc");
  )JS",
                               data);
  EXPECT_CHECKS_PASS(first);

  const std::string items = readFile(store / "items.json");
  // readFile gives "" for a missing file, and the searches below would then find nothing and pass.
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.find("kept-secret-VALUE"), std::string::npos) << items;
  // This value was replaced by nothing and deleted with its key, so it has no business in the file
  // in any form that can be read.
  EXPECT_EQ(items.find("second"), std::string::npos);
  // lstat does not follow links, so the check below proves that the key is a regular file itself
  // and not a link to one.
  struct stat info {};
  ASSERT_EQ(::lstat((store / "key").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  ASSERT_EQ(::lstat(store.c_str(), &info), 0);
  // Only the group's and the others' bits are tested: none of them may be set on the folder, while
  // the owner's bits are left open.
  EXPECT_EQ(info.st_mode & 0077, 0u);

  // Names are kept as keyed hashes only.
  for (const char* name : {"\"kept\"", "\"empty\"", "\"token\""})
    EXPECT_EQ(items.find(name), std::string::npos) << items;
  // A new process has nothing in memory, so this value can come only from the key and the items
  // kept in the data folder.
  const auto kept = runChecks(R"JS(
    check("kept across launches", (await m.SecureStore.getItem("kept")) === "kept-secret-VALUE-\u00fc");
  )JS",
                              data);
  EXPECT_CHECKS_PASS(kept);

  // A sealed value moved to another item's place must not open there.
  auto json = nlohmann::json::parse(items);
  // The next lines take the first item and the one after it, so there have to be two. They are
  // "empty" and "kept", in whichever order their hashed names sort.
  ASSERT_EQ(json["items"].size(), 2u);
  auto one = json["items"].begin();
  auto other = std::next(one);
  // The names stay and the sealed values change places. Both values are still intact and sealed
  // under the right key, so a refusal shows that a value is bound to the name it was stored under.
  std::swap(one.value(), other.value());
  std::ofstream(store / "items.json") << json.dump();
  const auto swapped = runChecks(R"JS(
    await rejects("value moved to another item", m.SecureStore.getItem("kept"),
                  "ERR_SECURE_STORE_UNREADABLE");
  )JS",
                                 data);
  EXPECT_CHECKS_PASS(swapped);

  // A folder others may write, an items file others may read, and pipes in place of the files
  // (which would block a plain open for ever) are all refused.
  const std::string notPrivate = R"JS(
    await rejects("getItem", m.SecureStore.getItem("kept"), "ERR_SECURE_STORE_NOT_PRIVATE");
  )JS";
  // One permission is changed at a time and taken back after its run, so that each refusal has a
  // single cause.
  fs::permissions(store, fs::perms::group_write, fs::perm_options::add);
  EXPECT_CHECKS_PASS(runChecks(notPrivate, data));
  fs::permissions(store, fs::perms::group_write, fs::perm_options::remove);
  fs::permissions(store / "items.json", fs::perms::others_read, fs::perm_options::add);
  EXPECT_CHECKS_PASS(runChecks(notPrivate, data));
  fs::permissions(store / "items.json", fs::perms::others_read, fs::perm_options::remove);
  // The real file is moved aside and not deleted, because later steps compare it with what was
  // written. The pipe gets mode 0600, so it is refused for being a pipe and not for its
  // permissions.
  fs::rename(store / "items.json", store / "real-items.json");
  ASSERT_EQ(::mkfifo((store / "items.json").c_str(), 0600), 0);
  // The code differs from the one for wrong permissions: a pipe in place of the items counts as a
  // damaged store, and one in place of the key, below, as a bad key file.
  EXPECT_CHECKS_PASS(runChecks(R"JS(
    await rejects("items pipe", m.SecureStore.getItem("kept"), "ERR_SECURE_STORE_DAMAGED");
  )JS",
                               data));
  fs::remove(store / "items.json");
  fs::rename(store / "real-items.json", store / "items.json");
  fs::rename(store / "key", store / "real-key");
  ASSERT_EQ(::mkfifo((store / "key").c_str(), 0600), 0);
  EXPECT_CHECKS_PASS(runChecks(R"JS(
    await rejects("key pipe", m.SecureStore.getItem("kept"), "ERR_SECURE_STORE_KEY_FILE");
  )JS",
                               data));
  fs::remove(store / "key");
  fs::rename(store / "real-key", store / "key");

  // A key file others can read is refused, and so is one that is a link.
  fs::permissions(store / "key", fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::add);
  // Both a read and a write are tried. The write matters for the comparison further down, since it
  // is the call that would change the items file if the key were accepted.
  const std::string refuse = R"JS(
    await rejects("getItem", m.SecureStore.getItem("kept"), "ERR_SECURE_STORE_KEY_FILE");
    await rejects("setItem", m.SecureStore.setItem("other", "v"), "ERR_SECURE_STORE_KEY_FILE");
  )JS";
  const auto third = runChecks(refuse, data);
  EXPECT_CHECKS_PASS(third);
  fs::rename(store / "key", store / "real-key");
  // The target gets owner-only permissions again before the link is made. Whoever followed the
  // link would find an acceptable key, so the refusal can be due only to the link itself.
  fs::permissions(store / "real-key", fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  fs::create_symlink(store / "real-key", store / "key");
  const auto fourth = runChecks(refuse, data);
  EXPECT_CHECKS_PASS(fourth);
  // json still holds the swapped form that was written above, and dump() gives the same text for
  // it again. Equal bytes therefore mean that none of the refused calls since then has touched the
  // file.
  EXPECT_EQ(json.dump(), readFile(store / "items.json")) << "a refused call wrote the store";

  // A store from before names were hashed is read as it is and rewritten in the new form.
  fs::remove(store / "key");
  // Removing the link left its target alone, so the real key can be moved back. The old-form store
  // built below needs it, because its value was sealed under this key.
  fs::rename(store / "real-key", store / "key");
  std::string sealedKept;
  // Parsed from the text read before the swap, in which the values still stand under their own
  // names.
  const auto original = nlohmann::json::parse(items);
  // The names are hashes, so "kept" cannot be looked up here. Its sealed value is found by length
  // instead: "empty" has no plaintext and "kept" has 20 bytes of it, so the longer of the two is
  // the right one.
  for (const auto& [name, sealed] : original["items"].items())
    if (sealed.get<std::string>().size() > sealedKept.size()) sealedKept = sealed;
  std::ofstream(store / "items.json")
      << nlohmann::json({{"version", 1}, {"items", {{"kept", sealedKept}}}}).dump();
  // The second read comes after a write to the store, so it shows that the old item is still found
  // once the new one has been added.
  EXPECT_CHECKS_PASS(runChecks(R"JS(
    check("old store read", (await m.SecureStore.getItem("kept")) === "kept-secret-VALUE-\u00fc");
    await m.SecureStore.setItem("new", "v");
    check("old item kept", (await m.SecureStore.getItem("kept")) === "kept-secret-VALUE-\u00fc");
  )JS",
                               data));
  // The plain name must be gone from the file, though the run above could still read the item: it
  // is now stored under its hashed name.
  const auto upgraded = nlohmann::json::parse(readFile(store / "items.json"));
  EXPECT_EQ(upgraded["version"], 2);
  EXPECT_FALSE(upgraded["items"].contains("kept"));
  fs::remove_all(data);
}

// The refusals fall into two groups. Bad arguments, such as a file URL, a method with a space or a
// header value with a line break that would smuggle in a second header, give ERR_INVALID_ARGUMENT;
// failures met while talking to the server have codes of their own. The same scheme can fall into
// either: an ftp URL given directly is a bad argument, but one reached through a redirect is
// ERR_FETCH_UNSUPPORTED_PROTOCOL. A 404 is neither, as it is an ordinary response.
TEST(MiscModules, FetchTalksHttpWithinItsLimits) {
  // Declared before the run so that it is serving when the shell starts, and stopped by its
  // destructor when the test ends.
  LoopbackHttpServer server;
  // The base URL ends without a slash, so the script appends paths that start with one. The
  // waiting request is cancelled before the running one: had slow-1 gone first, queued-1 could
  // have started and finished before its own cancel came.
  const auto run =
      runChecks("const base = " + nlohmann::json(server.url("")).dump() +
                ";\nconst closed = " + std::to_string(closedLoopbackPort()) + ";\n" + R"JS(
    const F = m.Fetch;
    const hello = await F.request(base + "/hello", "GET");
    check("GET status", hello.status === 200);
    check("GET body", hello.body instanceof Uint8Array && text(hello.body) === "hello");
    check("header names are lower case", hello.headers["x-test"] === "yes");
    check("repeated headers are joined", hello.headers["x-multi"] === "a, b");
    const head = await F.request(base + "/hello", "HEAD");
    check("HEAD has no body", head.status === 200 && head.body.length === 0);
    const post = await F.request(base + "/echo", "POST", { "X-Echo": "e1" }, utf8("payload"));
    check("POST sends headers and body", text(post.body) === "POST:e1:payload");
    const put = await F.request(base + "/echo", "PUT", null, utf8("p"));
    check("other methods are sent as named", text(put.body) === "PUT::p");
    const redirected = await F.request(base + "/redirect", "GET");
    check("a redirect is followed", redirected.status === 200 && text(redirected.body) === "hello");
    check("the final URL and whether it was reached by a redirect",
          redirected.url === base + "/hello" && redirected.redirected === true &&
          hello.url === base + "/hello" && hello.redirected === false);
    check("the status text", hello.statusText === "OK");

    // One running, one waiting behind it on the module's queue: both end at once when cancelled.
    const slow = F.request(base + "/slow", "GET", null, null, "slow-1");
    const queued = F.request(base + "/hello", "GET", null, null, "queued-1");
    await F.cancel("queued-1");
    await new Promise((resolve) => setTimeout(resolve, 100));
    await F.cancel("slow-1");
    await rejects("a cancelled running request", slow, "ERR_FETCH_CANCELLED");
    await rejects("a cancelled waiting request", queued, "ERR_FETCH_CANCELLED");
    await F.cancel("no-such-request");
    check("requests run after a cancellation",
          (await F.request(base + "/hello", "GET", null, null, "after")).status === 200);
    check("a 404 resolves", (await F.request(base + "/nothing", "GET")).status === 404);

    const refused = [
      ["a redirect loop", [base + "/loop", "GET"], "ERR_FETCH_TOO_MANY_REDIRECTS"],
      ["a redirect to ftp", [base + "/to-ftp", "GET"], "ERR_FETCH_UNSUPPORTED_PROTOCOL"],
      ["a body over 16 MiB", [base + "/big", "GET"], "ERR_FETCH_BODY_TOO_LARGE"],
      ["nobody listening", ["http://127.0.0.1:" + closed + "/", "GET"], "ERR_FETCH_NETWORK"],
      ["a reply with no status line", [base + "/no-status", "GET"], "ERR_FETCH_NETWORK"],
      ["only an informational reply", [base + "/informational-only", "GET"], "ERR_FETCH_NETWORK"],
      ["a file URL", ["file:///etc/passwd", "GET"], "ERR_INVALID_ARGUMENT"],
      ["an ftp URL", ["ftp://127.0.0.1/file", "GET"], "ERR_INVALID_ARGUMENT"],
      ["not a URL", ["127.0.0.1/hello", "GET"], "ERR_INVALID_ARGUMENT"],
      ["a method with a space", [base + "/echo", "GE T"], "ERR_INVALID_ARGUMENT"],
      ["CONNECT", [base + "/echo", "CONNECT"], "ERR_INVALID_ARGUMENT"],
      ["a GET with a body", [base + "/echo", "GET", null, utf8("x")], "ERR_INVALID_ARGUMENT"],
      ["a header value with a line break",
       [base + "/echo", "GET", { "X-Echo": "a\r\nX-Injected: 1" }], "ERR_INVALID_ARGUMENT"],
      ["a header name with a space", [base + "/echo", "GET", { "X Echo": "a" }],
       "ERR_INVALID_ARGUMENT"],
      ["a header value that is not a string", [base + "/echo", "GET", { "X-Echo": 1 }],
       "ERR_INVALID_ARGUMENT"],
    ];
    for (const [name, args, code] of refused) await rejects(name, F.request(...args), code);
    // Headers that frame the message or speak for the shell are the shell's to set.
    const forbidden = [{ "Content-Length": "1" }, { "transfer-encoding": "chunked" },
                       { Host: "elsewhere" }, { Connection: "keep-alive" }, { TE: "trailers" },
                       { "Proxy-Authorization": "x" }, { "Sec-Fetch-Mode": "cors" },
                       { "X-HTTP-Method-Override": "trace" }];
    for (const headers of forbidden)
      await rejects("header " + Object.keys(headers)[0],
                    F.request(base + "/echo", "POST", headers, utf8("p")), "ERR_INVALID_ARGUMENT");
    const allowed = await F.request(base + "/echo", "POST", { "X-Echo": "ok", Accept: "*/*" }, utf8("p"));
    check("other headers still go", text(allowed.body) === "POST:ok:p");
  )JS");
  EXPECT_CHECKS_PASS(run);
}

// The global fetch puts the standard's behaviour on top of the module's. A failure becomes a
// TypeError that keeps the module's code and has the original error as its cause, and an abort
// rejects with the signal's own reason, the very same object.
TEST(MiscModules, FetchGlobalSpeaksHttpThroughTheFetchModuleAndAborts) {
  LoopbackHttpServer server;
  // The times tell a real abort from a mere rejection. /slow needs 400 x 50 ms = 20 s and the
  // abort comes after 200 ms, so a next request that is done within 10 s proves that the transfer
  // was ended too. In the echo checks, the space in the query must arrive as %20, and the bytes
  // 104 and 105 as "hi" with no Content-Type, since raw bytes carry none.
  const auto run =
      runChecks("const base = " + nlohmann::json(server.url("")).dump() +
                ";\nconst closed = " + std::to_string(closedLoopbackPort()) + ";\n" + R"JS(
    // fetch reads the host's module on its first call, and still the host's once the script has
    // put its own object in the module's place.
    host.modules.Fetch = { request() { throw new Error("the script's object, not the module"); } };
    const hello = await fetch(base + "/hello");
    check("a response", hello.status === 200 && hello.ok && hello.statusText === "OK" && hello.type === "basic");
    check("its headers", hello.headers.get("X-Test") === "yes" && hello.headers.get("x-multi") === "a, b");
    check("its URL", hello.url === base + "/hello" && hello.redirected === false);
    check("a response's URL has no fragment", (await fetch(base + "/hello#part")).url === base + "/hello");
    check("its body", (await hello.text()) === "hello" && hello.bodyUsed);
    let immutable = false;
    try { hello.headers.set("x", "1"); } catch (e) { immutable = e instanceof TypeError; }
    check("a fetched response's headers cannot change", immutable);

    const posted = await fetch(new URL("/inspect?q=a b", base), {
      method: "post", headers: new Headers({ "Content-Type": "application/json" }), body: JSON.stringify({ x: 1 }),
    });
    const seen = await posted.json();
    check("a POST with headers and a body: " + JSON.stringify(seen),
          seen.method === "POST" && seen.target === "/inspect?q=a%20b" && seen.contentType === "application/json" &&
          seen.body === '{"x":1}');
    const put = await (await fetch(new Request(base + "/inspect", { method: "PUT", body: new Uint8Array([104, 105]) }))).json();
    check("a Request as input: " + JSON.stringify(put), put.method === "PUT" && put.body === "hi" && put.contentType === "");
    const redirected = await fetch(base + "/redirect");
    check("a redirect is followed and shows", redirected.redirected && redirected.url === base + "/hello");
    const missing = await fetch(base + "/nothing");
    check("a 404 resolves, not ok", missing.status === 404 && !missing.ok && (await missing.text()) === "no such page");
    const head = await fetch(base + "/hello", { method: "HEAD" });
    check("a HEAD response has an empty body", head.status === 200 && (await head.text()) === "");

    const failures = [
      ["nobody listening", "http://127.0.0.1:" + closed + "/", "ERR_FETCH_NETWORK"],
      ["a body over the module's limit", base + "/big", "ERR_FETCH_BODY_TOO_LARGE"],
      ["a redirect loop", base + "/loop", "ERR_FETCH_TOO_MANY_REDIRECTS"],
      ["a redirect to ftp", base + "/to-ftp", "ERR_FETCH_UNSUPPORTED_PROTOCOL"],
    ];
    for (const [name, url, code] of failures) {
      try {
        await fetch(url);
        check(name + " rejects", false);
      } catch (e) {
        check(name + " rejects with a TypeError keeping the code " + code + ", got " + e.name + " " + e.code,
              e instanceof TypeError && e.code === code && e.cause && e.cause.code === code);
      }
    }

    // Aborted halfway: the promise rejects at once and the transfer ends, so the next request,
    // which waits behind it on the module's queue, does not wait the 20 s the slow one would take.
    const controller = new AbortController();
    const aborted = fetch(base + "/slow", { signal: controller.signal });
    setTimeout(() => controller.abort(), 200);
    const before = performance.now();
    try {
      await aborted;
      check("an aborted fetch rejects", false);
    } catch (e) {
      check("an aborted fetch rejects with the signal's reason, got " + e.name,
            e.name === "AbortError" && e === controller.signal.reason);
    }
    const next = await fetch(base + "/hello");
    check("the next request runs at once after an abort", next.ok && performance.now() - before < 10000);
    try {
      await fetch(base + "/slow", { signal: AbortSignal.timeout(200) });
      check("a timed-out fetch rejects", false);
    } catch (e) {
      check("a timed-out fetch rejects with a TimeoutError, got " + e.name, e.name === "TimeoutError");
    }
    check("and the shell goes on", (await fetch(base + "/hello")).ok);
  )JS");
  EXPECT_CHECKS_PASS(run);
}

// A large body reaches the script in the buffer it arrived in, which a clone does not share.
TEST(MiscModules, ALargeBodyArrivesWholeAndAClonesBodyIsItsOwn) {
  // The clone is taken before the first body is read, and that body is then filled with 7. In a
  // shared buffer the clone's first byte would be 7 where the pattern wants 0.
  LoopbackHttpServer server;
  // The size comes from the server's own constant, so script and server cannot disagree about it.
  // text() is checked only for giving something, because the bytes from 128 up in this pattern are
  // not valid UTF-8 and do not survive decoding.
  const auto run = runChecks("const url = " + nlohmann::json(server.url("/pattern")).dump() +
                             ", size = " + std::to_string(LoopbackHttpServer::kPatternBytes) +
                             ";\n" + R"JS(
    const whole = (bytes) => bytes.length === size && bytes.every((b, i) => b === i % 251);
    const response = await fetch(url);
    const copy = response.clone();
    const buffer = await response.arrayBuffer();
    check("the body arrives whole", buffer instanceof ArrayBuffer && whole(new Uint8Array(buffer)));
    new Uint8Array(buffer).fill(7);
    check("a clone's body is not the one read before", whole(await copy.bytes()));
    const bytes = await (await fetch(url)).bytes();
    check("bytes() gives the body", bytes instanceof Uint8Array && whole(bytes));
    const text = await (await fetch(url)).text();
    check("text() reads it too", text.length > 0);
  )JS");
  EXPECT_CHECKS_PASS(run);
}

// A form crosses the wire as multipart with a boundary of its own, and comes back whole.
TEST(MiscModules, FetchSendsFormsBlobsAndStreamsAndReadsBodiesAsStreams) {
  // Two paths are used for a reason. /inspect shows the request as JSON text, which suits the
  // check of the part headers, while /mirror returns the raw bytes, which a file with a byte like
  // 255 needs to come back unchanged.
  LoopbackHttpServer server;
  // The sender chooses the boundary, so the script takes it from the Content-Type and looks for
  // the parts under it. The photo ends in 13, 10, 45, 45, a line break and two hyphens, which is
  // how a boundary line starts; a parser that cut there without comparing the rest would lose
  // those bytes. The line feed in the title must come back as a carriage return and line feed. The
  // endless upload never yields a chunk or closes, so only the abort can end that fetch.
  const auto run = runChecks("const base = " + nlohmann::json(server.url("")).dump() + ";\n" + R"JS(
    const form = new FormData();
    form.append("title", "caf\u00e9\nline");
    form.append("photo", new Blob([new Uint8Array([0, 1, 2, 255, 13, 10, 45, 45])], { type: "image/png" }), "p.png");
    const seen = await (await fetch(base + "/inspect", { method: "POST", body: form })).json();
    const boundary = (/^multipart\/form-data; boundary=(.+)$/.exec(seen.contentType) || [])[1];
    check("the server got a multipart Content-Type: " + seen.contentType, boundary !== undefined);
    check("the parts arrived under that boundary",
          seen.body.startsWith("--" + boundary + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\ncaf") &&
          seen.body.includes("\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"p.png\"\r\nContent-Type: image/png\r\n\r\n") &&
          seen.body.endsWith("\r\n--" + boundary + "--\r\n"));
    const mirrored = await (await fetch(base + "/mirror", { method: "POST", body: form })).formData();
    check("the form reads back", mirrored.get("title") === "caf\u00e9\r\nline");
    const photo = mirrored.get("photo");
    const photoBytes = Array.from(await photo.bytes());
    check("the file reads back byte for byte: " + photoBytes,
          photo.name === "p.png" && photo.type === "image/png" && photoBytes.join() === "0,1,2,255,13,10,45,45");
    const urlencoded = await (await fetch(base + "/mirror", { method: "POST", body: new URLSearchParams({ q: "a b&c" }) })).formData();
    check("an urlencoded form reads back", urlencoded.get("q") === "a b&c");

    const blob = await (await fetch(base + "/inspect", { method: "PUT", body: new Blob(["b"], { type: "text/x" }) })).json();
    check("a Blob body carries its type", blob.contentType === "text/x" && blob.body === "b");
    const upload = new ReadableStream({ start(c) { c.enqueue(utf8("str")); c.enqueue(utf8("eam")); c.close(); } });
    const streamed = await (await fetch(base + "/inspect", { method: "POST", body: upload, duplex: "half" })).json();
    check("a stream body is sent whole", streamed.body === "stream" && upload.locked === false);
    const controller = new AbortController();
    const endless = fetch(base + "/inspect", { method: "POST", body: new ReadableStream(), duplex: "half", signal: controller.signal });
    controller.abort();
    try {
      await endless;
      check("an abort ends a fetch waiting on its body stream", false);
    } catch (e) {
      check("an abort ends a fetch waiting on its body stream, got " + e.name, e.name === "AbortError");
    }

    const response = await fetch(base + "/hello");
    const chunks = [];
    for await (const chunk of response.body) chunks.push(...chunk);
    check("a fetched body reads as a stream", text(chunks) === "hello" && response.bodyUsed);
    const packed = (await fetch(base + "/hello")).body.pipeThrough(new CompressionStream("gzip"));
    const unpacked = await new Response(packed.pipeThrough(new DecompressionStream("gzip"))).text();
    check("and pipes through compression", unpacked === "hello");
    check("a data: URL needs no network", (await (await fetch("data:,x")).text()) === "x");
  )JS");
  EXPECT_CHECKS_PASS(run);
}

// The way an HTTP client and a hashing library use the globals together, in one script.
TEST(MiscModules, AClientScriptUsesTheWebGlobalsTogether) {
  // The server is needed for a single request here; the rest of the script checks that what one
  // global produces is accepted by the next.
  LoopbackHttpServer server;
  // The note holds a character of two UTF-8 bytes and one of four, so a step that handles text
  // byte by byte or cuts a surrogate pair would show. The response is cloned before its body is
  // read, because a body can be read once and it is wanted twice, as JSON and as raw bytes. The
  // cloned digest has to be a different object of the same length.
  const auto run = runChecks("const base = " + nlohmann::json(server.url("")).dump() + ";\n" + R"JS(
    const key = crypto.getRandomValues(new Uint8Array(32));
    const id = crypto.randomUUID();
    const encodedKey = btoa(String.fromCharCode(...key));
    const payload = new TextEncoder().encode(JSON.stringify({ id, key: encodedKey, note: "caf\u00e9 \u{1F642}" }));
    const digest = await m.Crypto.digest("SHA-256", payload);

    const url = new URL("/inspect", base);
    url.searchParams.set("trace", id);
    const started = performance.now();
    const response = await fetch(url, {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: "Bearer token" },
      body: payload,
      signal: AbortSignal.any([new AbortController().signal, AbortSignal.timeout(10000)]),
    });
    check("the request went through", response.ok && performance.now() >= started);
    const echoed = await response.clone().json();
    check("the query and headers arrived",
          echoed.target === "/inspect?trace=" + id && echoed.authorization === "Bearer token");
    const sent = JSON.parse(echoed.body);
    check("the body arrived whole", sent.id === id && sent.note === "caf\u00e9 \u{1F642}");
    const decodedKey = Uint8Array.from(atob(sent.key), (c) => c.charCodeAt(0));
    check("the key survives Base64", decodedKey.length === 32 && decodedKey.every((b, i) => b === key[i]));
    const copy = structuredClone({ echoed, digest });
    check("a clone of the result", copy.echoed.body === echoed.body && copy.digest.length === 32 && copy.digest !== digest);
    const raw = new TextDecoder("utf-8", { fatal: true }).decode(await response.arrayBuffer());
    check("the raw bytes are the same JSON", JSON.parse(raw).body === echoed.body);
  )JS");
  EXPECT_CHECKS_PASS(run);
}

}  // namespace
}  // namespace orvanta::testing
