/*
 * Checks PBKDF2-SHA256 key derivation at three levels: direct calls to the module's static
 * function, calls through a bridge that holds this module alone, and a script run in the whole
 * app. Bridge calls settle through a callback, so the tests run the main loop until it has fired.
 * Results are compared with known vectors or with OpenSSL, and refusals by their error code and
 * message.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <mutex>

#include "ModuleBridge/ModuleBridge.h"
#include "OrvantaCrypto/OrvantaCryptoModule.h"
#include "RunApp.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

ScriptBytes bytes(const std::string& s) {
  return ScriptBytes(s.begin(), s.end());
}

// Reads two digits at a time, so "120f" gives the bytes 18 and 15. An empty string gives no bytes,
// which the vector test relies on.
ScriptBytes fromHex(const std::string& hex) {
  ScriptBytes out;
  for (size_t i = 0; i < hex.size(); i += 2)
    out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

class CryptoOnlyProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<OrvantaCryptoModule>(), std::nullopt}};
  }
};

class OrvantaCryptoModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    bridge_ = ModuleBridge::create(std::make_shared<CryptoOnlyProvider>());
  }
  void TearDown() override { bridge_->shutdown(); }

  // Makes a bridge call look synchronous: it sends the arguments and runs the main loop until the
  // settlement arrives. `result` is filled before `done` is set, so it is complete when the wait
  // ends.
  ScriptSettlement derive(ScriptArray arguments) {
    std::atomic<bool> done{false};
    ScriptSettlement result;
    bridge_->call(0, 0, std::move(arguments), [&](ScriptSettlement s) {
      result = std::move(s);
      done = true;
    });
    EXPECT_TRUE(RunLoop::runUntil([&] { return done.load(); }, 60s));
    return result;
  }

  std::shared_ptr<ModuleBridge> bridge_;
};

TEST_F(OrvantaCryptoModuleTest, DeclaresOneFunctionAndNothingElse) {
  ASSERT_EQ(bridge_->modules().size(), 1u);
  EXPECT_EQ(bridge_->modules()[0].name, "OrvantaCrypto");
  EXPECT_EQ(bridge_->modules()[0].functions, std::vector<std::string>{"pbkdf2Sha256"});
  EXPECT_TRUE(bridge_->modules()[0].events.empty());
}

TEST_F(OrvantaCryptoModuleTest, MatchesPublishedVectorsAndOpenSsl) {
  struct Case {
    std::string password, salt;
    double iterations;
    std::string hex;  // empty: compare with OpenSSL
  };
  // The cases without a hex value cover empty input and a password of 100 bytes. That is longer
  // than SHA-256's 64-byte block, so HMAC has to hash it before using it as a key.
  const Case cases[] = {
      {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096,
       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {"", "", 3, ""},
      {"", "salt", 10, ""},
      {std::string(100, 'p'), "", 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password.size());
    ScriptBytes expected = fromHex(c.hex);
    if (c.hex.empty()) {
      // `fromHex` returned nothing for these cases, so the buffer needs its 32 bytes before
      // OpenSSL writes into it.
      expected.resize(32);
      PKCS5_PBKDF2_HMAC(c.password.data(), static_cast<int>(c.password.size()),
                        reinterpret_cast<const unsigned char*>(c.salt.data()),
                        static_cast<int>(c.salt.size()), static_cast<int>(c.iterations),
                        EVP_sha256(), 32, expected.data());
    }
    auto result = derive({bytes(c.password), bytes(c.salt), c.iterations});
    ASSERT_TRUE(result.fulfilled) << result.error.message;
    EXPECT_EQ(result.value, ScriptValue(expected));
  }
}

TEST_F(OrvantaCryptoModuleTest, RefusesIterationsOutsideTheRange) {
  // Zero and -1 lie just below the smallest allowed count. 2147483648 is 2^31, one more than a
  // signed 32-bit integer holds, and the last is -2^63, the lowest 64-bit value. All are whole
  // numbers, so the range and not the number's form is what refuses them.
  const double cases[] = {0, -1, 2147483648.0, -9223372036854775808.0};
  for (double iterations : cases) {
    SCOPED_TRACE(iterations);
    auto result = derive({ScriptBytes{1}, ScriptBytes{2}, iterations});
    EXPECT_FALSE(result.fulfilled);
    EXPECT_EQ(result.error.code, "ERR_PBKDF2");
    EXPECT_EQ(result.error.message, "Local PBKDF2-SHA256 derivation failed");
  }
  // The same lower limit without the bridge: 0 throws, while 1 is accepted and gives the full 32
  // bytes even from an empty password and salt.
  EXPECT_THROW(OrvantaCryptoModule::derive({}, {}, 0), Pbkdf2Error);
  EXPECT_EQ(OrvantaCryptoModule::derive({}, {}, 1).size(), 32u);
}

TEST_F(OrvantaCryptoModuleTest, ConcurrentCallsCompleteInOrder) {
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> done{0};
  for (int i = 0; i < 2; ++i) {
    // The first call is far slower than the second. If the two ran side by side, the second would
    // finish first and the order would be 1, 0.
    const double iterations = i == 0 ? 2000000 : 1;
    bridge_->call(0, 0, {ScriptBytes{}, ScriptBytes{}, iterations}, [&, i](ScriptSettlement s) {
      EXPECT_TRUE(s.fulfilled);
      {
        std::lock_guard lock(mutex);
        // Recorded before `done` goes up, so once the count is 2 both entries are in and the test
        // can read `order` without the lock.
        order.push_back(i);
      }
      ++done;
    });
  }
  ASSERT_TRUE(RunLoop::runUntil([&] { return done == 2; }, 60s));
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
}

TEST(OrvantaCryptoEndToEnd, DerivesAKeyFromScript) {
  // The two refusals come from different checks: 1.5 is not a whole number and fails as an invalid
  // argument, while 0 passes that check and is refused by the derivation. The codes are joined in
  // that order for the second output line.
  auto run = testing::runApp(R"(
    host.registerApplication("main", async () => {
      const enc = (s) => new Uint8Array([...s].map((c) => c.charCodeAt(0)));
      const key = await host.modules.OrvantaCrypto.pbkdf2Sha256(enc("password"), enc("salt"), 4096);
      const hex = Array.from(key, (b) => b.toString(16).padStart(2, "0")).join("");
      console.log(key instanceof Uint8Array, key.length, hex);
      let code = "";
      try { await host.modules.OrvantaCrypto.pbkdf2Sha256(enc("p"), enc("s"), 1.5); }
      catch (e) { code = e.code; }
      try { await host.modules.OrvantaCrypto.pbkdf2Sha256(enc("p"), enc("s"), 0); }
      catch (e) { code += " " + e.code + " " + e.message; }
      console.log(code);
      host.exit(0);
    });
  )");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "true 32 c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a\n"
            "ERR_INVALID_ARGUMENT ERR_PBKDF2 Local PBKDF2-SHA256 derivation failed\n");
}

}  // namespace
}  // namespace orvanta
