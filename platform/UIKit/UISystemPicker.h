#pragma once
// A system screen that offers files for the person to choose (the document picker, the photo
// picker). The simulated user answers any of them through this one face.

#include <memory>
#include <vector>

#include "Foundation/NSURL.h"

class UISystemPicker {
 public:
  virtual ~UISystemPicker() = default;
  // The person picks these files. False (nothing happens) when the picker cannot take them now.
  virtual bool userPickFiles(std::vector<std::shared_ptr<NSURL>> urls) = 0;
  // The person taps Cancel. False when the picker cannot be answered now.
  virtual bool userCancel() = 0;
  // Whether swiping the picker's sheet down is its Cancel (the document picker reports it as
  // one) rather than a dismissal its presentation controller's delegate hears (the photo picker).
  virtual bool swipeDownIsCancel() const { return true; }
};
