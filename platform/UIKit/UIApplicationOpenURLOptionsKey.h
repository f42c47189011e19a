#pragma once
// Keys of the options dictionary that the URL-open handler receives.

#include <compare>
#include <map>
#include <memory>
#include <string>

#include "Foundation/NSObject.h"

struct UIApplicationOpenURLOptionsKey {
  std::string rawValue;
  auto operator<=>(const UIApplicationOpenURLOptionsKey&) const = default;
};

// The bundle identifier of the application that opened the URL; its value is an NSString.
extern const UIApplicationOpenURLOptionsKey UIApplicationOpenURLOptionsSourceApplicationKey;

using UIApplicationOpenURLOptions =
    std::map<UIApplicationOpenURLOptionsKey, std::shared_ptr<NSObject>>;
