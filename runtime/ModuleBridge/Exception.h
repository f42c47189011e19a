#pragma once
// The errors a module raises at the bridge boundary. A script sees each as an Error with a code
// and a message.

#include <string>

#include "Foundation/NSError.h"

namespace orvanta {

class Exception {
 public:
  virtual ~Exception() = default;
  // The message the script sees.
  virtual std::string reason() const { return "An unknown error occurred"; }
  // By default derived from the class name: Pbkdf2Exception gives "ERR_PBKDF2".
  virtual std::string code() const;
};

// An exception with a code and a message chosen where it is raised; modules make theirs from a
// table of cases (ModuleErrors.h).
class ModuleError : public Exception {
 public:
  ModuleError(std::string code, std::string reason)
      : code_(std::move(code)), reason_(std::move(reason)) {}
  std::string reason() const override { return reason_; }
  std::string code() const override { return code_; }

 private:
  std::string code_, reason_;
};

// A call's arguments did not convert to what the function declares.
class ArgumentException : public Exception {
 public:
  explicit ArgumentException(std::string reason) : reason_(std::move(reason)) {}
  std::string reason() const override { return reason_; }
  std::string code() const override { return "ERR_INVALID_ARGUMENT"; }

 private:
  std::string reason_;
};

// The code under which an NSError reaches the script: "<domain>:<code>".
std::string scriptErrorCode(const NSError& error);

}  // namespace orvanta
