#pragma once
// Keys of the launch-options dictionary that the launch handler receives.

#include <compare>
#include <map>
#include <memory>
#include <string>

#include "Foundation/NSObject.h"

struct UIApplicationLaunchOptionsKey {
  std::string rawValue;
  auto operator<=>(const UIApplicationLaunchOptionsKey&) const = default;
};

// The URL the application was launched to open; its value is an NSURL.
extern const UIApplicationLaunchOptionsKey UIApplicationLaunchOptionsURLKey;
extern const UIApplicationLaunchOptionsKey UIApplicationLaunchOptionsUserActivityDictionaryKey;
// The bundle identifier of the application that asked for the launch; its value is an NSString.
extern const UIApplicationLaunchOptionsKey UIApplicationLaunchOptionsSourceApplicationKey;

using UIApplicationLaunchOptions =
    std::map<UIApplicationLaunchOptionsKey, std::shared_ptr<NSObject>>;
