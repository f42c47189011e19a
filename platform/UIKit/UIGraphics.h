#pragma once
// The current drawing context of the calling thread: what UIKit's drawing calls (a colour's
// setFill, a path's fill, an image's drawInRect) draw into. Image renderers and screenshots push
// theirs while they draw; each thread has its own stack, so renderers may run on any thread.

#include "CoreGraphics/CGContext.h"

// The innermost pushed context, or null when none is.
CGContextRef UIGraphicsGetCurrentContext();
// Pushing null is ignored; popping an empty stack does nothing.
void UIGraphicsPushContext(CGContextRef context);
void UIGraphicsPopContext();
