#pragma once
// What the SDK passes with most of its callbacks. The codes are whatever the carrier sent: a
// string, a number, or nothing, so readers must check their kind.

#include <memory>
#include <string>

#include "Foundation/NSObject.h"

namespace numberauth {

class NumberAuthEvent : public NSObject {
 public:
  NumberAuthEvent(std::shared_ptr<NSObject> resultCode, std::shared_ptr<NSObject> innerCode,
                  std::string message)
      : resultCode_(std::move(resultCode)),
        innerCode_(std::move(innerCode)),
        message_(std::move(message)) {}

  // Null when the carrier sent none.
  const std::shared_ptr<NSObject>& resultCode() const { return resultCode_; }
  const std::shared_ptr<NSObject>& innerCode() const { return innerCode_; }
  const std::string& message() const { return message_; }

 private:
  std::shared_ptr<NSObject> resultCode_;
  std::shared_ptr<NSObject> innerCode_;
  std::string message_;
};

}  // namespace numberauth
