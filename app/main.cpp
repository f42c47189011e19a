#include "Dispatch/Dispatch.h"
#include "ProcessExit/ProcessExit.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationMain.h"
#include "simulator/SimulatedUser.h"

int main(int argc, char** argv) {
  // host.exit and --timeout end the process within this, whatever native work is running.
  enableProcessExitDeadline(std::chrono::seconds(2));
  // Queued before UIApplicationMain queues the launch, so the user is there when it runs. A bad
  // command line never starts the run loop, and this never runs.
  DispatchQueue::main()->async(
      [] { orvanta::SimulatedUser::startForLaunch(UIApplication::sharedApplication()); });
  return UIApplicationMain(argc, argv, nullptr, "AppDelegate");
}
