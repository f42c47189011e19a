#pragma once

#include <string>

#include "ModuleBridge/Exception.h"

namespace orvanta {

// Every failure of the module, "ERR_DOCUMENT_PICKER_<what failed>". The messages name no path:
// the picked file's place says something about the person who picked it.
class DocumentPickerException : public Exception {
 public:
  DocumentPickerException(std::string what, std::string reason)
      : code_("ERR_DOCUMENT_PICKER_" + std::move(what)), reason_(std::move(reason)) {}
  std::string code() const override { return code_; }
  std::string reason() const override { return reason_; }

 private:
  std::string code_, reason_;
};

}  // namespace orvanta
