#pragma once
// An archive that an object could be restored from. Nothing here archives objects: the type
// exists so that the classes that refuse to be restored can say so.

#include "Foundation/NSObject.h"

class NSCoder : public NSObject {};
