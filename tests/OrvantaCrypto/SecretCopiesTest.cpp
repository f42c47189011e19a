// Every block freed during a derivation is searched for the password and the salt before it goes
// back to the allocator: a copy that was not wiped shows there, wherever the bridge made it.

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ModuleBridge/ModuleBridge.h"
#include "OrvantaCrypto/OrvantaCryptoModule.h"

namespace {

constexpr char kPassword[] = "freed-block-probe: password of the derivation";
constexpr char kSalt[] = "freed-block-probe: salt of the derivation";
// Long enough that nothing else in a freed block matches by chance.
constexpr std::size_t kProbeLength = 24;

std::atomic<bool> watching{false};
std::atomic<int> unwipedPasswords{0};
std::atomic<int> unwipedSalts{0};

void inspect(void* block) {
  if (!block || !watching.load(std::memory_order_relaxed)) return;
  const std::size_t size = malloc_usable_size(block);
  if (memmem(block, size, kPassword, kProbeLength)) unwipedPasswords.fetch_add(1);
  if (memmem(block, size, kSalt, kProbeLength)) unwipedSalts.fetch_add(1);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  inspect(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  inspect(block);
  std::free(block);
}

namespace orvanta {
namespace {

using namespace std::chrono_literals;

class OnlyCrypto : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<OrvantaCryptoModule>(), std::nullopt}};
  }
};

// The arguments as the script host hands them over: Uint8Array bytes, or arrays of numbers.
ScriptValue asBytes(const char* text) {
  return ScriptBytes(text, text + std::strlen(text));
}
ScriptValue asNumbers(const char* text) {
  ScriptArray numbers;
  numbers.reserve(std::strlen(text));
  for (const char* c = text; *c; ++c) numbers.emplace_back(static_cast<double>(*c));
  return numbers;
}

TEST(OrvantaCryptoSecrets, ADerivationLeavesNoUnwipedCopyOfThePasswordOrSalt) {
  RunLoop::adoptCurrentThreadAsMain();
  auto bridge = ModuleBridge::create(std::make_shared<OnlyCrypto>());
  using Make = ScriptValue (*)(const char*);
  const struct {
    const char* form;
    Make make;
    bool refused;  // a fourth argument: the call is refused before the module runs
  } forms[] = {{"Uint8Array", asBytes, false},
               {"array of numbers", asNumbers, false},
               {"refused call", asBytes, true}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    unwipedPasswords = 0;
    unwipedSalts = 0;
    ScriptArray arguments;
    arguments.reserve(4);
    arguments.push_back(form.make(kPassword));
    arguments.push_back(form.make(kSalt));
    arguments.emplace_back(1000.0);
    if (form.refused) arguments.emplace_back(nullptr);
    std::atomic<bool> done{false};
    bool fulfilled = false;
    watching = true;
    bridge->call(0, 0, std::move(arguments), [&](ScriptSettlement s) {
      fulfilled = s.fulfilled;
      done = true;
    });
    ASSERT_TRUE(RunLoop::runUntil([&] { return done.load(); }, 30s));
    watching = false;
    EXPECT_EQ(fulfilled, !form.refused);
    EXPECT_EQ(unwipedPasswords.load(), 0);
    EXPECT_EQ(unwipedSalts.load(), 0);
  }
  bridge->shutdown();
}

}  // namespace
}  // namespace orvanta
