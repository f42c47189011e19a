// The simulated user's start, queued at static initialisation so that it needs no call from the
// shell: the main queue runs it on UIApplicationMain's first turn, before the application's
// launch, which UIApplicationMain queues later. The library is an object library so that this
// file is always linked in.

#include "Dispatch/Dispatch.h"
#include "simulator/SimulatedUser.h"

namespace {

[[maybe_unused]] const bool simulatedUserScheduled = [] {
  DispatchQueue::main()->async([] { orvanta::SimulatedUser::startForLaunch(); });
  return true;
}();

}  // namespace
