/*
 * Gives the source-application key its text; keys compare by that text alone.
 */
#include "UIKit/UIApplicationOpenURLOptionsKey.h"

const UIApplicationOpenURLOptionsKey UIApplicationOpenURLOptionsSourceApplicationKey{
    "UIApplicationOpenURLOptionsSourceApplicationKey"};
