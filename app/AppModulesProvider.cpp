/*
 * Hands the module bridge fixed lists of what this application contains: native modules,
 * application delegate subscribers, script host creation handlers and code signing entitlements.
 * Each method builds its answer anew and keeps no state, so calls may come in any order. A module
 * joins the application through an include here and an entry in the first list.
 */
#include "app/AppModulesProvider.h"

#include "OrvantaAvatar/OrvantaAvatarModule.h"
#include "OrvantaCrypto/OrvantaCryptoModule.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthModule.h"
#include "modules/AesCrypto/AesCryptoModule.h"
#include "modules/Asset/AssetModule.h"
#include "modules/Constants/ConstantsModule.h"
#include "modules/Crypto/CryptoModule.h"
#include "modules/Device/DeviceModule.h"
#include "modules/DocumentPicker/DocumentPickerModule.h"
#include "modules/DomWebView/DomWebViewModule.h"
#include "modules/Fetch/FetchModule.h"
#include "modules/FileSystem/FileSystemBackgroundTransferHandler.h"
#include "modules/FileSystem/FileSystemModule.h"
#include "modules/FileSystemLegacy/FileSystemLegacyModule.h"
#include "modules/FontLoader/FontLoaderModule.h"
#include "modules/FontUtils/FontUtilsModule.h"
#include "modules/KeepAwake/KeepAwakeModule.h"
#include "modules/SMS/SMSModule.h"
#include "modules/SQLite/SQLiteModule.h"
#include "modules/SecureStore/SecureStoreModule.h"
#include "modules/Sharing/SharingModule.h"

namespace orvanta {

// The bridge looks the class up by name, so renaming it changes the name it is found under.
NS_REGISTER_CLASS(AppModulesProvider);

std::vector<ModuleEntry> AppModulesProvider::moduleList() {
  // Every entry names a class, not an instance, and leaves the optional second field empty.
  return {
      {moduleClass<DomWebViewModule>(), std::nullopt},
      {moduleClass<FetchModule>(), std::nullopt},
      {moduleClass<AssetModule>(), std::nullopt},
      {moduleClass<ConstantsModule>(), std::nullopt},
      {moduleClass<CryptoModule>(), std::nullopt},
      {moduleClass<AesCryptoModule>(), std::nullopt},
      {moduleClass<DeviceModule>(), std::nullopt},
      {moduleClass<DocumentPickerModule>(), std::nullopt},
      {moduleClass<FileSystemModule>(), std::nullopt},
      {moduleClass<FileSystemLegacyModule>(), std::nullopt},
      {moduleClass<FontLoaderModule>(), std::nullopt},
      {moduleClass<FontUtilsModule>(), std::nullopt},
      {moduleClass<KeepAwakeModule>(), std::nullopt},
      {moduleClass<SecureStoreModule>(), std::nullopt},
      {moduleClass<SharingModule>(), std::nullopt},
      {moduleClass<SMSModule>(), std::nullopt},
      {moduleClass<SQLiteModule>(), std::nullopt},
      {moduleClass<OrvantaAvatarModule>(), std::nullopt},
      {moduleClass<OrvantaCryptoModule>(), std::nullopt},
      {moduleClass<OrvantaFusionAuthModule>(), std::nullopt},
  };
}

// The one subscriber is listed apart from FileSystemModule, so taking file system support out
// means editing both lists.
std::vector<AppDelegateSubscriberClass> AppModulesProvider::subscriberList() {
  return {appDelegateSubscriberClass<FileSystemBackgroundTransferHandler>()};
}

std::vector<ScriptHostCreationHandlerClass> AppModulesProvider::scriptHostCreationHandlerList() {
  return {};
}

// An empty JSON object, so no entitlement is declared here.
AppCodeSignEntitlements AppModulesProvider::codeSigningEntitlements() {
  return AppCodeSignEntitlements::fromJSON("{}");
}

}  // namespace orvanta
