/*
 * Builds a bar item, taking over the title and action it is given.
 */
#include "UIKit/UIBarButtonItem.h"

UIBarButtonItem::UIBarButtonItem(std::string title, std::function<void()> action)
    : title_(std::move(title)), action_(std::move(action)) {}
