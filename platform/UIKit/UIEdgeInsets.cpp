/*
 * Prints insets as text with each edge labelled, in top, left, bottom, right order.
 */
#include "UIKit/UIEdgeInsets.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, const UIEdgeInsets& insets) {
  return out << "{top " << insets.top << ", left " << insets.left << ", bottom " << insets.bottom
             << ", right " << insets.right << "}";
}
