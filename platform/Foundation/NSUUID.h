#pragma once

#include <string>

class NSUUID {
 public:
  // A fresh random (version 4) UUID.
  NSUUID();
  // Upper-case hyphenated form, as the platform prints it.
  const std::string& UUIDString() const { return text_; }
  bool operator==(const NSUUID& other) const { return text_ == other.text_; }

 private:
  std::string text_;
};
