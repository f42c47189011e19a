#include "Dispatch/Dispatch.h"
#include "ProcessExit/ProcessExit.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationMain.h"
#include "runner/FlowSuite.h"
#include "simulator/SimulatedUser.h"

int main(int argc, char** argv) {
  // A run of many flows starts no app here: each flow gets an app process of its own.
  if (const auto status = orvanta::runFlowSuiteIfAsked({argv, argv + argc})) return *status;
  // host.exit and --timeout end the process within this, whatever native work is running.
  enableProcessExitDeadline(std::chrono::seconds(2));
  // Queued before UIApplicationMain queues the launch, so the user is there when it runs. A bad
  // command line never starts the run loop, and this never runs.
  DispatchQueue::main()->async(
      [] { orvanta::SimulatedUser::startForLaunch(UIApplication::sharedApplication()); });
  return UIApplicationMain(argc, argv, nullptr, "AppDelegate");
}
