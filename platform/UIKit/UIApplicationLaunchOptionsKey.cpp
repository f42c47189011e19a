/*
 * Defines the launch-option keys, each holding its own name as the string by which the options map
 * orders and finds it.
 */
#include "UIKit/UIApplicationLaunchOptionsKey.h"

const UIApplicationLaunchOptionsKey UIApplicationLaunchOptionsURLKey{
    "UIApplicationLaunchOptionsURLKey"};
const UIApplicationLaunchOptionsKey UIApplicationLaunchOptionsUserActivityDictionaryKey{
    "UIApplicationLaunchOptionsUserActivityDictionaryKey"};
const UIApplicationLaunchOptionsKey UIApplicationLaunchOptionsSourceApplicationKey{
    "UIApplicationLaunchOptionsSourceApplicationKey"};
