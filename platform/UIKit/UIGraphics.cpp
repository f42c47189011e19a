/*
 * Keeps each thread's drawing contexts on a thread-local stack of plain pointers, so a pushed
 * context must outlive its matching pop.
 */
#include "UIKit/UIGraphics.h"

#include <vector>

namespace {

std::vector<CGContextRef>& stack() {
  thread_local std::vector<CGContextRef> contexts;
  return contexts;
}

}  // namespace

CGContextRef UIGraphicsGetCurrentContext() {
  auto& s = stack();
  return s.empty() ? nullptr : s.back();
}

void UIGraphicsPushContext(CGContextRef context) {
  if (context) stack().push_back(context);
}

void UIGraphicsPopContext() {
  auto& s = stack();
  if (!s.empty()) s.pop_back();
}
