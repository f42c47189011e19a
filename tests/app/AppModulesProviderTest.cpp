#include <gtest/gtest.h>

#include "ModuleBridge/ModulesProvider.h"

namespace orvanta {
namespace {

TEST(AppModulesProvider, IsFoundByItsClassName) {
  EXPECT_NE(createModulesProvider(), nullptr);
}

TEST(AppModulesProvider, ListsTheModulesInOrderWithoutNames) {
  // The full registry, in order. Modules that have not joined the shell yet are marked, so each
  // position is checked as soon as its module is there and a module in a wrong slot shows.
  struct Slot {
    const char* className;
    bool joined;
  };
  const Slot registry[] = {
      {"DomWebViewModule", true},    {"FetchModule", true},
      {"AssetModule", true},         {"ConstantsModule", true},
      {"CryptoModule", true},        {"AesCryptoModule", true},
      {"DeviceModule", true},        {"DocumentPickerModule", true},
      {"FileSystemModule", true},    {"FileSystemLegacyModule", true},
      {"FontLoaderModule", true},    {"FontUtilsModule", true},
      {"KeepAwakeModule", true},     {"SecureStoreModule", true},
      {"SharingModule", true},       {"SMSModule", true},
      {"SQLiteModule", true},        {"OrvantaAvatarModule", true},
      {"OrvantaCryptoModule", true}, {"OrvantaFusionAuthModule", true},
  };
  std::vector<std::string> expected;
  for (const auto& slot : registry)
    if (slot.joined) expected.push_back(slot.className);

  std::vector<std::string> actual;
  for (const auto& entry : createModulesProvider()->moduleList()) {
    actual.push_back(entry.moduleClass.name);
    EXPECT_FALSE(entry.name.has_value()) << entry.moduleClass.name;
  }
  EXPECT_EQ(actual, expected);
}

TEST(AppModulesProvider, HasOneSubscriberNoHandlersAndNoEntitlements) {
  auto provider = createModulesProvider();
  auto subscribers = provider->subscriberList();
  ASSERT_EQ(subscribers.size(), 1u);
  EXPECT_EQ(subscribers[0].name, "FileSystemBackgroundTransferHandler");
  EXPECT_TRUE(provider->scriptHostCreationHandlerList().empty());
  EXPECT_TRUE(provider->codeSigningEntitlements().values().empty());
}

}  // namespace
}  // namespace orvanta
